#include "engine/prefs/pref_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/data_dir.h"
#include "engine/platform/saved_files.h"

namespace ax {
namespace {

constexpr const char* kFileName = "prefs.sqlite";
// Files SQLite keeps beside a database; they belong to it and move with it.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};
constexpr const char* kInMemoryWarning =
    "Preferences are kept in memory only: progress made in this session will not be saved";
constexpr const char* kReadOnlyWarning =
    ": the progress saved in it is loaded, but progress made in this session will not be saved";
// The prefs table exactly as this game creates it, in the form normalisedSql gives. Its declared
// types decide how SQLite stores a value (a value column declared TEXT turns every integer into
// text), and a constraint or a collation of its own could refuse or merge the game's rows: a table
// declared any other way is not a store of this game.
constexpr const char* kPrefsTable = "create table prefs(key text primary key,type text not null,value)";

using Clock = std::chrono::steady_clock;
// How long a statement may wait for a lock another program holds (the sqlite3 shell, a backup).
// A save runs inside a frame, so it waits at most a quarter of a 60 Hz frame; its changes then
// stay pending and are tried again kRetryAfter later. The boot's open and the last save at exit
// are not inside a frame and may wait longer.
constexpr auto kSaveLockWait = std::chrono::milliseconds(4);
constexpr auto kOpenLockWait = std::chrono::milliseconds(1000);
constexpr auto kCloseLockWait = std::chrono::milliseconds(2000);
constexpr auto kRetryAfter = std::chrono::milliseconds(250);
// A lock held longer than this is reported as saves not working (see saveTrouble).
constexpr auto kLockPatience = std::chrono::seconds(2);

using Value = std::variant<int64_t, double, std::string>;

bool exists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

std::string utcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// Makes new names in a directory durable (a created database, a file moved aside): SQLite syncs
// the files it writes, not the directory that names the database itself.
void syncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Moves a database file and its companions to "<file>.<tag>-<UTC time>" (plus the same companion
// suffixes, so the sqlite3 shell still pairs them). Returns the new name of the main file, or ""
// with the reason in `why` when it could not be moved.
std::string moveAside(const std::string& file, const std::string& tag, std::string& why) {
  std::string base = file + "." + tag + "-" + utcStamp();
  std::string target = base;
  for (int n = 2;; ++n) {
    bool taken = exists(target);
    for (const char* c : kCompanions) taken = taken || exists(target + c);
    if (!taken) break;
    target = base + "-" + std::to_string(n);
  }
  bool mainExists = exists(file);
  if (mainExists && !renameNoReplace(file, target, &why)) return {};
  // A stale log left under the live name would be replayed into the next fresh database.
  std::string companionTrouble;
  for (const char* c : kCompanions) {
    std::string from = file + c;
    std::string err;
    if (exists(from) && !renameNoReplace(from, target + c, &err))
      companionTrouble += (companionTrouble.empty() ? "" : ", ") + from + ": " + err;
  }
  syncDirectory(file.substr(0, file.find_last_of('/')));
  if (!companionTrouble.empty()) {
    why = "could not move " + companionTrouble;
    return {};
  }
  return target;
}

// True when the file is empty or starts like an SQLite database. Checked before SQLite sees the
// file, so a stray text file is rejected without SQLite creating or touching anything beside it.
bool looksLikeSqlite(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;  // let SQLite report why it cannot be opened
  static const char magic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  char head[16];
  ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  if (n < 0) return true;
  return n == 0 || (n == 16 && std::memcmp(head, magic, 16) == 0);
}

// True when this process may change the file and create files beside it (root included: an
// immutable file or a read-only mount refuses it too).
bool writable(const std::string& file, const std::string& dir) {
  return ::access(file.c_str(), W_OK) == 0 && ::access(dir.c_str(), W_OK) == 0;
}

// A file: URI for SQLite, with everything but plain path characters percent-encoded.
std::string fileUri(const std::string& path, const char* query) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri + "?" + query;
}

const char* storageName(int storage) {
  switch (storage) {
    case SQLITE_INTEGER:
      return "integer";
    case SQLITE_FLOAT:
      return "float";
    case SQLITE_TEXT:
      return "text";
    case SQLITE_BLOB:
      return "blob";
    default:
      return "null";
  }
}

// Errors of the machine (locks, memory, the disk, permissions) and of this code say nothing about
// the file; any other error met while reading a store ("file is not a database", "database disk
// image is malformed", "unsupported file format", a constraint its rows break) means the file is
// not a store this game can use.
bool isBadFileCode(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_PERM:
    case SQLITE_ABORT:
    case SQLITE_AUTH:
    case SQLITE_NOLFS:
    case SQLITE_MISUSE:
    case SQLITE_RANGE:
      return false;
    default:
      return true;
  }
}

bool isLockCode(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// A CREATE statement in one spelling: lower case, single spaces, none beside brackets and commas.
std::string normalisedSql(const std::string& sql) {
  std::string out;
  bool space = false;
  for (unsigned char c : sql) {
    if (std::isspace(c)) {
      space = true;
      continue;
    }
    bool tight = c == '(' || c == ')' || c == ',';
    if (space && !out.empty() && !tight && out.back() != '(' && out.back() != ',') out += ' ';
    space = false;
    out += static_cast<char>(std::tolower(c));
  }
  return out;
}

std::string columnText(sqlite3_stmt* st, int col) {
  const unsigned char* p = sqlite3_column_text(st, col);
  int n = sqlite3_column_bytes(st, col);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

enum class OpenResult { Ok, ReadOnly, Unusable, BadFile };

struct OpenError {
  OpenResult kind = OpenResult::Ok;
  std::string why;
};

}  // namespace

struct PrefStore::Impl {
  std::map<std::string, Value, std::less<>> values;
  // Rows of the file that could not be read, as they are there; forgotten once the key is written.
  std::map<std::string, UnreadableValue, std::less<>> unreadable;
  // Writes not yet on disk: true stores the current value, false deletes the key.
  std::map<std::string, bool, std::less<>> pending;
  bool clearAll = false;

  sqlite3* db = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase = nullptr;
  sqlite3_stmt* eraseAll = nullptr;
  std::string dir;
  std::string file;
  // Saves that failed: reported once until saving works again, and tried again from retryAt on.
  bool flushFailing = false;
  bool lockWaiting = false;
  Clock::time_point troubleSince{}, retryAt{};
  // Why saves do not reach the file (see PrefStore::saveTrouble).
  std::string trouble;
  // Until when a statement may wait for another program's lock.
  Clock::time_point lockDeadline{};

  ~Impl() { closeDb(); }

  void closeDb() {
    for (sqlite3_stmt** st : {&begin, &commit, &upsert, &erase, &eraseAll}) {
      sqlite3_finalize(*st);
      *st = nullptr;
    }
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }

  std::string dbError() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

  // SQLite's busy handler: waits a millisecond at a time while the current deadline allows.
  static int onBusy(void* self, int) {
    if (Clock::now() >= static_cast<Impl*>(self)->lockDeadline) return 0;
    sqlite3_sleep(1);
    return 1;
  }
  void waitForLocks(Clock::duration d) { lockDeadline = Clock::now() + d; }
  void setUpConnection() {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_handler(db, onBusy, this);
    // A save file is data: its schema must not call functions with side effects.
    run("PRAGMA trusted_schema = OFF");
  }

  // Why the file or one of SQLite's companions beside it cannot be opened as a file at all (a FIFO
  // would hang the open, a folder or a device is no store); empty when they can.
  std::string oddFileKind() const {
    if (std::string odd = notARegularFile(file); !odd.empty()) return odd;
    for (const char* c : kCompanions)
      if (std::string odd = notARegularFile(file + c); !odd.empty()) return "beside it, " + file + c + ": " + odd;
    return {};
  }

  OpenError fail(int rc, const std::string& what) const {
    return {isBadFileCode(rc) ? OpenResult::BadFile : OpenResult::Unusable, what + ": " + dbError()};
  }

  // Runs a fixed statement that returns at most one interesting row; its first column goes to *out.
  int run(const char* sql, std::string* out = nullptr) const {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    bool first = true;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      if (out && first) *out = columnText(st, 0);
      first = false;
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  OpenError checkSchema(bool& havePrefs) const {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_schema", -1, &st, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot read it");
    std::string foreign, declared;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      std::string type = columnText(st, 0), name = columnText(st, 1);
      if (name.rfind("sqlite_", 0) == 0) continue;  // SQLite's own bookkeeping (the key's index among it)
      if (type == "table" && name == "prefs") {
        havePrefs = true;
        declared = columnText(st, 2);
      } else if (foreign.empty()) {
        // An index of someone else's (a unique one could refuse the game's rows), a trigger, a view.
        foreign = type + " '" + name + "'";
      }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail(rc, "cannot read it");
    if (!foreign.empty()) return {OpenResult::BadFile, "it holds a foreign " + foreign};
    if (havePrefs && normalisedSql(declared) != kPrefsTable)
      return {OpenResult::BadFile, "its prefs table is declared as '" + declared +
                                       "', not as (key TEXT PRIMARY KEY, type TEXT NOT NULL, value)"};
    return {};
  }

  // Runs SQLite's full check, which also compares the key's index with the rows (quick_check does
  // not: a damaged index passes it, and the next save of a key it has lost adds a second row). An
  // index out of step with rows that are sound is rebuilt from them; anything else is damage.
  OpenError checkIntegrity() {
    std::string verdict;
    int rc = run("PRAGMA integrity_check", &verdict);
    if (rc != SQLITE_OK) return fail(rc, "cannot check it");
    if (verdict == "ok") return {};
    std::string rows;
    if ((rc = run("PRAGMA quick_check", &rows)) != SQLITE_OK) return fail(rc, "cannot check it");
    if (rows != "ok") return {OpenResult::BadFile, "damaged (" + verdict + ")"};
    rc = run("REINDEX prefs");
    if (rc != SQLITE_OK) {
      // Rows that break the key's uniqueness cannot be indexed again: the store is damaged.
      if (isBadFileCode(rc)) return {OpenResult::BadFile, "damaged (" + verdict + "; " + dbError() + ")"};
      return fail(rc, "cannot rebuild its index");
    }
    std::string again;
    if ((rc = run("PRAGMA integrity_check", &again)) != SQLITE_OK) return fail(rc, "cannot check it");
    if (again != "ok") return {OpenResult::BadFile, "damaged (" + again + ")"};
    log::warning("Preferences: the index of " + file + " was out of step with its rows (" + verdict +
                 "); it was rebuilt from them");
    return {};
  }

  OpenError loadRows() {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot read it");
    int skipped = 0;
    std::string firstSkipped;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      bool keyOk = sqlite3_column_type(st, 0) == SQLITE_TEXT;
      std::string key = columnText(st, 0), type = columnText(st, 1);
      int storage = sqlite3_column_type(st, 2);
      if (keyOk && type == "int" && storage == SQLITE_INTEGER) {
        values[key] = static_cast<int64_t>(sqlite3_column_int64(st, 2));
      } else if (keyOk && type == "float" && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
        values[key] = sqlite3_column_double(st, 2);
      } else if (keyOk && type == "string" && storage == SQLITE_TEXT) {
        values[key] = columnText(st, 2);
      } else {
        if (skipped++ == 0) firstSkipped = key;
        if (keyOk) {
          const void* bytes = sqlite3_column_blob(st, 2);
          int n = sqlite3_column_bytes(st, 2);
          unreadable[key] = {
              type, storageName(storage),
              bytes ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(n)) : std::string()};
        }
      }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail(rc, "cannot read it");
    if (skipped > 0)
      log::warning("Preferences: ignored " + std::to_string(skipped) + " row(s) of " + file +
                   " with an unknown type or a value of the wrong kind (first key '" + firstSkipped +
                   "'); they stay in the file until the game writes their keys");
    return {};
  }

  OpenError prepareWrites() {
    struct {
      sqlite3_stmt** st;
      const char* sql;
    } statements[] = {
        {&begin, "BEGIN IMMEDIATE"},
        {&commit, "COMMIT"},
        {&upsert, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES (?1, ?2, ?3)"},
        {&erase, "DELETE FROM prefs WHERE key = ?1"},
        {&eraseAll, "DELETE FROM prefs"},
    };
    for (auto& s : statements) {
      int rc = sqlite3_prepare_v2(db, s.sql, -1, s.st, nullptr);
      if (rc != SQLITE_OK) return fail(rc, "cannot prepare writes");
    }
    return {};
  }

  OpenError openFile() {
    bool existed = exists(file);
    if (existed && !looksLikeSqlite(file)) return {OpenResult::BadFile, "it is not an SQLite database"};
    waitForLocks(kOpenLockWait);
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot open it");
    // Until the file is known to be ours, closing must not checkpoint a foreign log into it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (sqlite3_db_readonly(db, "main") == 1) return {OpenResult::Unusable, "the file is read-only"};
    setUpConnection();

    bool havePrefs = false;
    if (OpenError e = checkSchema(havePrefs); e.kind != OpenResult::Ok) return e;
    if (OpenError e = checkIntegrity(); e.kind != OpenResult::Ok) return e;
    std::string verdict;

    // Durability. Write-ahead logging: a commit appends to prefs.sqlite-wal and the database file
    // is only changed by checkpoints, so a kill at any instant leaves either the old or the new
    // state, and readers (the sqlite3 shell) never see half a flush. synchronous = FULL fsyncs the
    // log at every commit, so a flushed value also survives a power cut (NORMAL would sync only at
    // checkpoints and could lose the last flushes). One fsync per flush keeps a save well under a
    // millisecond on an SSD, where the rollback journal needs several.
    if ((rc = run("PRAGMA journal_mode = WAL", &verdict)) != SQLITE_OK)
      return fail(rc, "cannot switch to write-ahead logging");
    if (verdict != "wal") return {OpenResult::Unusable, "cannot switch to write-ahead logging"};
    if ((rc = run("PRAGMA synchronous = FULL")) != SQLITE_OK) return fail(rc, "cannot set synchronous");

    if (!havePrefs) {
      rc = run("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)");
      if (rc != SQLITE_OK) return fail(rc, "cannot create the prefs table");
    }
    if (!existed) syncDirectory(dir);
    if (OpenError e = loadRows(); e.kind != OpenResult::Ok) return e;
    if (OpenError e = prepareWrites(); e.kind != OpenResult::Ok) return e;
    // Ours now: a clean close may checkpoint and remove the log, leaving one plain file.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return {};
  }

  // Reads a store this process may not write: its values are loaded and the file is let go at once,
  // so the session plays on in memory with the progress saved so far.
  OpenError loadReadOnly() {
    if (!looksLikeSqlite(file)) return {OpenResult::BadFile, "it is not an SQLite database"};
    OpenError result;
    // A store in write-ahead mode needs its -shm file to be read in place; where that cannot be
    // made, the file is read as it stands (what the last checkpoint put in it).
    for (const char* query : {"mode=ro", "immutable=1"}) {
      closeDb();
      values.clear();
      unreadable.clear();
      int rc = sqlite3_open_v2(fileUri(file, query).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
      if (rc != SQLITE_OK) {
        result = fail(rc, "cannot open it");
        continue;
      }
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      waitForLocks(kOpenLockWait);
      setUpConnection();
      bool havePrefs = false;
      // Nothing is written to a store read this way, so an index out of step with the rows (which
      // only integrity_check sees) can do no harm: quick_check is enough.
      result = checkSchema(havePrefs);
      if (result.kind == OpenResult::Ok) {
        std::string verdict;
        if ((rc = run("PRAGMA quick_check", &verdict)) != SQLITE_OK) result = fail(rc, "cannot check it");
        else if (verdict != "ok") result = {OpenResult::BadFile, "damaged (" + verdict + ")"};
      }
      if (result.kind == OpenResult::Ok && havePrefs) result = loadRows();
      if (result.kind != OpenResult::Unusable) break;  // read, or plainly not a store
    }
    closeDb();
    if (result.kind == OpenResult::Ok) result.kind = OpenResult::ReadOnly;
    return result;
  }

  void open(const std::string& dataDir) {
    dir = dataDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    file = dir + "/" + kFileName;
    trouble.clear();
    OpenError result;
    std::string why;
    if (dir.empty()) {
      result = {OpenResult::Unusable, "no data directory"};
    } else if (!ensureDir(dir, &why)) {
      result = {OpenResult::Unusable, why};
    } else if (std::string odd = oddFileKind(); !odd.empty()) {
      // Not a store, and not one to move aside either: nothing of it is opened or touched.
      result = {OpenResult::Unusable, odd};
    } else {
      if (!exists(file)) moveOrphans();
      const bool existed = exists(file);
      if (existed && !writable(file, dir)) {
        result = loadReadOnly();
        if (result.kind == OpenResult::ReadOnly) result.why = "is read-only";
      } else {
        result = openFile();
        // A store that is there but cannot be written now (a full disk cannot even hold the index
        // SQLite shares between readers) still holds the player's progress: it is read.
        if (result.kind == OpenResult::Unusable && existed) {
          closeDb();
          values.clear();
          unreadable.clear();
          OpenError read = loadReadOnly();
          if (read.kind == OpenResult::ReadOnly) read.why = "cannot be written (" + result.why + ")";
          if (read.kind != OpenResult::Unusable) result = read;
        }
      }
    }
    if (result.kind == OpenResult::Ok) return;
    if (result.kind == OpenResult::ReadOnly) {
      log::warning("Preferences: " + file + " " + result.why + kReadOnlyWarning);
      trouble = file + " " + result.why;
      dir.clear();
      file.clear();
      return;
    }

    closeDb();
    values.clear();
    unreadable.clear();
    if (result.kind == OpenResult::BadFile) {
      std::string moveWhy;
      std::string moved = moveAside(file, "corrupt", moveWhy);
      if (!moved.empty()) {
        // What the player earns from now on goes into a fresh store under the usual name.
        OpenError fresh = openFile();
        log::error("Preferences: " + file + " is not a readable preference store (" + result.why +
                   "); it was moved aside to " + moved +
                   (fresh.kind == OpenResult::Ok ? "; a fresh store takes its place" : ""));
        if (fresh.kind == OpenResult::Ok) return;
        closeDb();
        values.clear();
        unreadable.clear();
        log::error("Preferences: cannot start a fresh store in " + file + ": " + fresh.why);
        trouble = "cannot start a fresh store in " + file + ": " + fresh.why;
      } else {
        log::error("Preferences: " + file + " is not a readable preference store (" + result.why +
                   "); it could not be moved aside (" + moveWhy + ") and is left untouched");
        trouble = file + " is not a readable preference store";
      }
    } else {
      log::error("Preferences: cannot use " + file + ": " + result.why);
      trouble = "cannot use " + file + ": " + result.why;
    }
    log::warning(kInMemoryWarning);
    dir.clear();
    file.clear();
  }

  // Log files with no database beside them belong to a store that is gone; SQLite would replay
  // them into the new one.
  void moveOrphans() {
    bool any = false;
    for (const char* c : kCompanions) any = any || exists(file + c);
    if (!any) return;
    std::string why;
    std::string moved = moveAside(file, "orphan", why);
    if (!moved.empty()) log::warning("Preferences: moved log files without their database aside to " + moved + "-*");
    else log::warning("Preferences: log files without their database could not be moved aside: " + why);
  }

  int bindAndStep(sqlite3_stmt* st, const std::string& key, const Value* v) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    sqlite3_bind_text64(st, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (v) {
      if (auto* i = std::get_if<int64_t>(v)) {
        sqlite3_bind_text(st, 2, "int", -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 3, *i);
      } else if (auto* f = std::get_if<double>(v)) {
        sqlite3_bind_text(st, 2, "float", -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 3, *f);
      } else {
        const std::string& s = std::get<std::string>(*v);
        sqlite3_bind_text(st, 2, "string", -1, SQLITE_STATIC);
        sqlite3_bind_text64(st, 3, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
      }
    }
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc;
  }

  static int stepOnce(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_ROW ? SQLITE_DONE : rc;
  }

  bool hasPending() const { return db && (!pending.empty() || clearAll); }

  // What the file now holds is kept where a synced file alone is not (the browser, whose data folder
  // lives in memory and is copied whole into the page's storage: the log is folded into the
  // database first, so the copy stays small).
  void keep() {
    if (!db) return;
#ifdef __EMSCRIPTEN__
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
#endif
    persistFolder(dir);
  }

  // Commits the pending writes in one transaction, waiting at most lockWait for another program's
  // lock. Unless `now` is set, a retry is not tried before it is due.
  bool flush(Clock::duration lockWait, bool now) {
    if (!hasPending()) return true;
    const Clock::time_point start = Clock::now();
    if ((flushFailing || lockWaiting) && !now && start < retryAt) return false;
    waitForLocks(lockWait);
    int rc = stepOnce(begin);
    if (rc == SQLITE_DONE && clearAll) rc = stepOnce(eraseAll);
    for (auto it = pending.begin(); rc == SQLITE_DONE && it != pending.end(); ++it) {
      if (it->second) {
        auto v = values.find(it->first);
        rc = v == values.end() ? SQLITE_MISUSE : bindAndStep(upsert, it->first, &v->second);
      } else {
        rc = bindAndStep(erase, it->first, nullptr);
      }
    }
    if (rc == SQLITE_DONE) rc = stepOnce(commit);
    if (rc != SQLITE_DONE) {
      std::string why = dbError();
      if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      failed(rc, why, start);
      return false;
    }
    pending.clear();
    clearAll = false;
    keep();
    if (flushFailing || lockWaiting) log::info("Preferences: saving to " + file + " works again");
    flushFailing = lockWaiting = false;
    trouble.clear();
    return true;
  }

  // A flush that did not commit: the changes stay pending and are tried again later. Saves come
  // several a second, so each kind of trouble is told once until saving works again.
  void failed(int rc, const std::string& why, Clock::time_point at) {
    retryAt = at + kRetryAfter;
    if (isLockCode(rc) && !flushFailing) {
      if (!lockWaiting) {
        log::warning("Preferences: " + file + " is locked by another program (" + why +
                     "); the changes are kept and saved once it lets go");
        lockWaiting = true;
        troubleSince = at;
      } else if (trouble.empty() && at - troubleSince >= kLockPatience) {
        trouble = file + " is locked by another program";
      }
      return;
    }
    if (!flushFailing)
      log::error("Preferences: could not save to " + file + ": " + why +
                 "; the changes are kept and retried at the next save");
    flushFailing = true;
    lockWaiting = false;
    trouble = "could not save to " + file + ": " + why;
  }

  void forgetUnreadable(std::string_view key) {
    if (auto u = unreadable.find(key); u != unreadable.end()) unreadable.erase(u);
  }

  void set(std::string_view key, Value v) {
    forgetUnreadable(key);
    auto it = values.find(key);
    if (it == values.end()) it = values.emplace(std::string(key), Value{}).first;
    it->second = std::move(v);
    if (!db) return;
    auto p = pending.find(key);
    if (p == pending.end()) pending.emplace(std::string(key), true);
    else p->second = true;
  }
};

PrefStore::PrefStore() : impl_(std::make_unique<Impl>()) {}

PrefStore::PrefStore(const std::string& dataDir) : PrefStore() { open(dataDir); }

PrefStore::~PrefStore() { close(); }

bool PrefStore::open(const std::string& dataDir) {
  close();
  impl_->values.clear();
  impl_->unreadable.clear();
  impl_->open(dataDir);
  impl_->keep();  // a fresh file, or a damaged one moved aside
  return isPersistent();
}

void PrefStore::close() {
  Impl& m = *impl_;
  // The last chance for what is pending: not inside a frame, so a lock may be waited for longer.
  if (m.hasPending() && !m.flush(kCloseLockWait, true))
    log::error("Preferences: the last changes could not be saved to " + m.file + " before it was closed (" +
               m.dbError() + "); they are lost");
  const bool open = m.db != nullptr;
  m.closeDb();
  if (open) persistFolder(m.dir);  // the last connection folded its log into the file
  m.pending.clear();
  m.clearAll = false;
  m.flushFailing = m.lockWaiting = false;
  m.dir.clear();
  m.file.clear();
}

bool PrefStore::flush() { return impl_->flush(kSaveLockWait, false); }

bool PrefStore::flushIfDue() {
  Impl& m = *impl_;
  if (!m.hasPending()) return true;
  if (!m.flushFailing && !m.lockWaiting) return false;  // not a retry: it waits for the next save
  return m.flush(kSaveLockWait, false);
}

bool PrefStore::hasPendingWrites() const { return impl_->hasPending(); }

std::string PrefStore::saveTrouble() const { return impl_->trouble; }

int PrefStore::getInt(std::string_view key, int defaultValue) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return defaultValue;
  auto* i = std::get_if<int64_t>(&it->second);
  if (!i || *i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max()) return defaultValue;
  return static_cast<int>(*i);
}

float PrefStore::getFloat(std::string_view key, float defaultValue) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return defaultValue;
  auto* f = std::get_if<double>(&it->second);
  // A hand-edited file can hold doubles no float can represent.
  if (!f || !(std::fabs(*f) <= std::numeric_limits<float>::max())) return defaultValue;
  return static_cast<float>(*f);
}

std::string PrefStore::getString(std::string_view key, std::string_view defaultValue) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return std::string(defaultValue);
  auto* s = std::get_if<std::string>(&it->second);
  return s ? *s : std::string(defaultValue);
}

bool PrefStore::hasKey(std::string_view key) const { return impl_->values.count(key) != 0; }

PrefStore::Kind PrefStore::kindOf(std::string_view key) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return Kind::None;
  if (std::holds_alternative<int64_t>(it->second)) return Kind::Integer;
  if (std::holds_alternative<double>(it->second)) return Kind::Float;
  return Kind::String;
}

int64_t PrefStore::getInt64(std::string_view key, int64_t defaultValue) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return defaultValue;
  auto* i = std::get_if<int64_t>(&it->second);
  return i ? *i : defaultValue;
}

std::string PrefStore::valueText(std::string_view key) const {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return {};
  if (auto* i = std::get_if<int64_t>(&it->second)) return std::to_string(*i);
  if (auto* f = std::get_if<double>(&it->second)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", *f);
    return buf;
  }
  return std::get<std::string>(it->second);
}

std::optional<PrefStore::UnreadableValue> PrefStore::unreadableValue(std::string_view key) const {
  auto it = impl_->unreadable.find(key);
  if (it == impl_->unreadable.end()) return std::nullopt;
  return it->second;
}

void PrefStore::setInt(std::string_view key, int value) { impl_->set(key, static_cast<int64_t>(value)); }

void PrefStore::setFloat(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    log::warning("Preferences: refused a non-finite float for key '" + std::string(key) + "'");
    return;
  }
  impl_->set(key, static_cast<double>(value));
}

void PrefStore::setString(std::string_view key, std::string_view value) { impl_->set(key, std::string(value)); }

void PrefStore::deleteKey(std::string_view key) {
  impl_->forgetUnreadable(key);
  auto it = impl_->values.find(key);
  if (it != impl_->values.end()) impl_->values.erase(it);
  if (!impl_->db) return;
  auto p = impl_->pending.find(key);
  if (p == impl_->pending.end()) impl_->pending.emplace(std::string(key), false);
  else p->second = false;
}

void PrefStore::deleteAll() {
  impl_->values.clear();
  impl_->unreadable.clear();
  impl_->pending.clear();
  if (impl_->db) impl_->clearAll = true;
}

bool PrefStore::isPersistent() const { return impl_->db != nullptr; }

std::string PrefStore::path() const { return impl_->db ? impl_->file : std::string(); }

std::string PrefStore::directory() const { return impl_->db ? impl_->dir : std::string(); }

bool PrefStore::integrityCheck() {
  if (!impl_->db) return true;
  std::string verdict;
  int rc = impl_->run("PRAGMA integrity_check", &verdict);
  if (rc != SQLITE_OK || verdict != "ok") {
    log::error("Preferences: integrity check of " + impl_->file +
               " failed: " + (rc != SQLITE_OK ? impl_->dbError() : verdict));
    return false;
  }
  return true;
}

PrefStore& PrefStore::main() {
  // The store flushes from its destructor at exit and may log then: make the log's own statics
  // older than the store so they are destroyed after it.
  static bool logReady = [] {
    LogCapture touch;
    return true;
  }();
  (void)logReady;
  static PrefStore store;
  return store;
}

bool PrefStore::openMain(const std::string& dataDir) { return main().open(dataDir); }

void PrefStore::closeMain() { main().close(); }

}  // namespace ax
