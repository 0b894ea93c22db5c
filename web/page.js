// Starts the game's module on this page: a portrait canvas as large as the screen allows, the
// save folder in IndexedDB, the game's output on the console.
"use strict";

(function () {
  const canvas = document.getElementById("canvas");
  const status = document.getElementById("status");

  // The largest 9:16 rectangle that fits the viewport, in CSS pixels.
  function portraitSize() {
    const w = window.innerWidth, h = window.innerHeight;
    const height = Math.min(h, Math.floor(w * 16 / 9));
    return { width: Math.floor(height * 9 / 16), height: height };
  }
  const size = portraitSize();
  canvas.style.width = size.width + "px";
  canvas.style.height = size.height + "px";

  // Extra arguments for the game: ?args=--seed%201 (spaces separate them).
  const params = new URLSearchParams(window.location.search);
  const extra = (params.get("args") || "").split(" ").filter((a) => a.length > 0);

  // A play script in the address: ?script=wait%202;state (steps separated by ";"), run as the
  // desktop runs --script, its "state" and "read" lines on the console.
  const script = params.get("script");
  if (script) extra.push("--script", "/tmp/play-script.txt");

  // Where the game keeps the player's files (its default data folder under emscripten's home).
  const saves = "/home/web_user/.local/share/axeway";

  window.Module = {
    canvas: canvas,
    arguments: ["--window", size.width + "x" + size.height].concat(extra),
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus: (text) => { status.textContent = text; status.hidden = !text; },
    preRun: [function () {
      if (script) FS.writeFile("/tmp/play-script.txt", script.split(";").map((l) => l.trim()).join("\n") + "\n");
      // The save folder lives in IndexedDB: read in before the game starts.
      FS.mkdirTree(saves);
      FS.mount(IDBFS, {}, saves);
      addRunDependency("saves");
      FS.syncfs(true, (err) => {
        if (err) console.warn("axeway: the saved data could not be read: " + err);
        removeRunDependency("saves");
      });
    }],
    onAbort: (what) => { status.hidden = false; status.textContent = "Axeway stopped: " + what; },
  };

  // What the game wrote goes back to IndexedDB when the page goes away.
  window.addEventListener("pagehide", () => {
    if (window.FS) FS.syncfs(false, (err) => { if (err) console.warn("axeway: saving failed: " + err); });
  });
})();
