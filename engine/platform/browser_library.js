// The engine's platform layer on the browser's side: what the C++ of engine/platform calls in
// the page (emscripten links this file with --js-library into every module of the engine).
//
// Saves: the game's data folder lives in an IndexedDB-backed folder (emscripten's IDBFS, mounted
// by the page). IDBFS itself copies a folder only when asked (FS.syncfs), by comparing times, and
// reads the files some time after it was asked; a save made in between could then be stored half
// old, half new. Here every save takes a snapshot of the whole mount at once, synchronously, right
// after the store committed, and writes it in one IndexedDB transaction, in the format IDBFS reads
// back at the next start. IndexedDB runs the transactions one after the other in the order they
// were made, and each is whole or not at all, so what is stored is always one complete save.

mergeInto(LibraryManager.library, {
  $AxSaves__deps: ['$FS', '$IDBFS', '$PATH', '$MEMFS'],
  $AxSaves__postset: 'Module["persistSaves"] = function() { AxSaves.persistAll(); };' +
                     'Module["savesSettled"] = function() { return AxSaves.settled(); };',
  $AxSaves: {
    waiting: {},     // mount point -> the latest snapshot while its database opens
    inFlight: 0,     // transactions made and not yet complete
    idle: [],        // resolvers of savesSettled() promises
    warned: false,

    // Every folder and file under the mount point, as IDBFS stores them.
    snapshot: function(mount) {
      var entries = {};
      var walk = function(dir) {
        FS.readdir(dir).forEach(function(name) {
          if (name === '.' || name === '..') return;
          var path = PATH.join2(dir, name);
          var stat = FS.stat(path);
          if (FS.isDir(stat.mode)) {
            entries[path] = {'timestamp': stat.mtime, 'mode': stat.mode};
            walk(path);
          } else if (FS.isFile(stat.mode)) {
            var node = FS.lookupPath(path).node;
            entries[path] = {'timestamp': stat.mtime, 'mode': stat.mode,
                             'contents': MEMFS.getFileDataAsTypedArray(node).slice()};
          }
        });
      };
      walk(mount.mountpoint);
      return entries;
    },

    done: function(error) {
      if (error && !AxSaves.warned) {
        AxSaves.warned = true;
        err('axeway: the saves could not be written to the browser\'s storage: ' + error);
      }
      if (--AxSaves.inFlight > 0 || Object.keys(AxSaves.waiting).length) return;
      var idle = AxSaves.idle;
      AxSaves.idle = [];
      idle.forEach(function(resolve) { resolve(); });
    },

    // One transaction: the snapshot's entries stored, every other key of the mount removed.
    write: function(db, entries) {
      var tx;
      try {
        tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      } catch (e) {
        AxSaves.done(e);
        return;
      }
      var store = tx.objectStore(IDBFS.DB_STORE_NAME);
      Object.keys(entries).forEach(function(path) { store.put(entries[path], path); });
      var keys = store.getAllKeys();
      keys.onsuccess = function() {
        keys.result.forEach(function(key) { if (!(key in entries)) store.delete(key); });
      };
      tx.oncomplete = function() { AxSaves.done(null); };
      tx.onabort = function() { AxSaves.done(tx.error || 'the transaction was aborted'); };
    },

    persist: function(mount) {
      var name = mount.mountpoint, entries = AxSaves.snapshot(mount);
      AxSaves.inFlight++;
      var db = IDBFS.dbs[name];
      if (db) {
        AxSaves.write(db, entries);
        return;
      }
      // The database opens once, asynchronously; saves made meanwhile keep only the latest.
      if (name in AxSaves.waiting) {
        AxSaves.waiting[name] = entries;
        AxSaves.done(null);
        return;
      }
      AxSaves.waiting[name] = entries;
      IDBFS.getDB(name, function(error, opened) {
        var latest = AxSaves.waiting[name];
        delete AxSaves.waiting[name];
        if (error) AxSaves.done(error);
        else AxSaves.write(opened, latest);
      });
    },

    persistAll: function() {
      FS.getMounts(FS.root.mount).forEach(function(mount) {
        if (mount.type === IDBFS) AxSaves.persist(mount);
      });
    },

    // Resolves once every save made so far is in IndexedDB.
    settled: function() {
      return new Promise(function(resolve) {
        if (AxSaves.inFlight === 0 && !Object.keys(AxSaves.waiting).length) resolve();
        else AxSaves.idle.push(resolve);
      });
    },
  },

  axeway_persist_folder__deps: ['$AxSaves'],
  axeway_persist_folder: function(dir) {
    var node;
    try {
      node = FS.lookupPath(UTF8ToString(dir)).node;
    } catch (e) {
      return;  // not on emscripten's own file system (node's, in the tests): already on disk
    }
    if (node && node.mount && node.mount.type === IDBFS) AxSaves.persist(node.mount);
  },

  axeway_has_page: function() {
    return typeof document !== 'undefined' && document.getElementById('canvas') ? 1 : 0;
  },

  axeway_game_ended: function(status) {
    if (Module['onGameEnd']) Module['onGameEnd'](status);
  },

  // A page's console only: under node the console is the terminal, whose output is the play
  // script's, as on the desktop.
  axeway_console_line: function(line) {
    if (typeof document !== 'undefined') console.info(UTF8ToString(line));
  },

  axeway_vibrate: function(ms) {
    if (typeof navigator !== 'undefined' && navigator.vibrate) navigator.vibrate(ms);
  },
});
