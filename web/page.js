// Axeway's page: starts the game's module on a portrait canvas in the screen's own pixels, keeps
// the player's saves in IndexedDB, turns the browser's back navigation into the phone's back key,
// and puts the game's output on the console.
//
// The address may carry:
//   ?script=wait until UIMenu.play interactable;tap UIMenu.play;state   a play script, its steps
//       separated by ";", run as the desktop runs --script; its state and read lines go to the
//       console exactly as the desktop prints them
//   ?args=--seed 7 --ads none   more of the game's options (spaces separate them)
"use strict";

(function () {
  const canvas = document.getElementById("canvas");
  const status = document.getElementById("status");
  const progress = document.getElementById("progress");
  const closed = document.getElementById("closed");
  const params = new URLSearchParams(window.location.search);

  // The saves folder (the game's data folder is a folder inside it), kept in IndexedDB.
  const savesRoot = "/saves";
  // Only one tab may play on the saves at a time: two would each write their own copy over the other's.
  const savesLock = "axeway-saves";
  let running = false;  // from the module's start to the game's end

  // --- the canvas: a portrait screen is filled, a landscape one gets the 9:16 picture in the
  // middle; the canvas has one pixel per device pixel, at most 8192 on a side as the game allows.
  // The visual viewport is what the player sees (the layout viewport can be larger while the
  // browser's bars slide away).
  const safeProbe = document.getElementById("safe");
  function viewport() {
    const v = window.visualViewport;
    return v ? { width: Math.round(v.width), height: Math.round(v.height) } : { width: window.innerWidth, height: window.innerHeight };
  }
  function layout() {
    const { width: vw, height: vh } = viewport();
    let w = vw, h = vh;
    if (vw > vh) w = Math.floor((vh * 9) / 16);
    const ratio = window.devicePixelRatio || 1;
    const fit = Math.min(1, 8192 / (Math.max(w, h) * ratio));
    const l = {
      cssWidth: w, cssHeight: h,
      width: Math.max(1, Math.floor(w * ratio * fit)), height: Math.max(1, Math.floor(h * ratio * fit)),
    };
    // What the notch, corners and bars cover of the canvas, in its pixels: the screen's insets
    // less the black margins of a letterboxed picture.
    const css = getComputedStyle(safeProbe);
    const px = (v) => parseFloat(v) || 0;
    const margin = (vw - w) / 2;
    const k = l.width / w;
    l.insets = [
      Math.max(0, px(css.paddingLeft) - margin) * k, px(css.paddingTop) * k,
      Math.max(0, px(css.paddingRight) - margin) * k, px(css.paddingBottom) * k,
    ].map((v) => Math.round(v));
    return l;
  }
  function place(l) {
    canvas.style.width = l.cssWidth + "px";
    canvas.style.height = l.cssHeight + "px";
  }
  function tellInsets(l) {
    if (Module._axeway_safe_insets) Module._axeway_safe_insets(...l.insets);
  }
  let size = layout();
  place(size);
  let relayout = 0;
  function onResize() {
    if (relayout) return;
    relayout = window.requestAnimationFrame(() => {
      relayout = 0;
      const l = layout();
      place(l);
      if (running && (l.width !== size.width || l.height !== size.height)) Module._axeway_canvas_size(l.width, l.height);
      if (running && l.insets.join() !== size.insets.join()) tellInsets(l);
      size = l;
    });
  }
  window.addEventListener("resize", onResize);
  window.addEventListener("orientationchange", onResize);
  if (window.visualViewport) window.visualViewport.addEventListener("resize", onResize);
  // Safari pinches and pulls regardless of touch-action on the page itself.
  document.addEventListener("touchmove", (e) => e.preventDefault(), { passive: false });
  document.addEventListener("gesturestart", (e) => e.preventDefault());
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());

  function showStatus(text, done) {
    status.hidden = !text;
    status.firstChild.textContent = text || "";
    progress.hidden = done === undefined;
    if (done !== undefined) progress.style.setProperty("--done", Math.round(done * 100) + "%");
  }

  // --- the game's arguments: the canvas size first, so ?args= may still ask for another.
  const args = ["--window", size.width + "x" + size.height];
  const script = params.get("script");
  if (script) args.push("--script", "/tmp/play-script.txt");
  args.push(...(params.get("args") || "").split(" ").filter((a) => a.length > 0));

  // The log's levels as the console's.
  function printErr(text) {
    if (text.startsWith("[error]")) console.error(text);
    else if (text.startsWith("[warning]")) console.warn(text);
    else console.info(text);
  }

  window.Module = {
    canvas: canvas,
    arguments: args,
    print: (text) => console.log(text),
    printErr: printErr,
    setStatus: (text) => {
      // "Downloading data... (done/total)" while the assets come, then nothing.
      const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || "");
      if (m) showStatus("Loading…", Number(m[1]) / Math.max(1, Number(m[2])));
      else if (!text) showStatus("");
    },
    preRun: [
      function () {
        if (script) FS.writeFile("/tmp/play-script.txt", script.split(";").map((l) => l.trim()).join("\n") + "\n");
        ENV.XDG_DATA_HOME = savesRoot;
        FS.mkdirTree(savesRoot);
        FS.mount(IDBFS, {}, savesRoot);
        addRunDependency("saves");
        FS.syncfs(true, (err) => {
          if (err) console.error("axeway: the saved progress could not be read from the browser's storage: " + err);
          removeRunDependency("saves");
        });
      },
    ],
    onRuntimeInitialized: () => {
      running = true;
      // Kept until the game makes its window, which lays its interface out clear of them.
      tellInsets(size);
      showStatus("");
      guardBack();
    },
    onGameEnd: (code) => {
      running = false;
      canvas.hidden = true;
      closed.hidden = false;
      if (code === 3) closed.firstChild.textContent = "The play script failed (the console says why).";
      closed.addEventListener("click", () => window.location.reload());
    },
    onAbort: (what) => {
      running = false;
      showStatus("Axeway stopped: " + what);
    },
  };

  // --- the back key: the browser's back navigation while the game runs. An entry of our own
  // stays on top of the history; going back from it comes here instead of leaving the page.
  function guardBack() {
    if (!(history.state && history.state.axeway)) history.pushState({ axeway: true }, "");
  }
  window.addEventListener("popstate", () => {
    if (!running) return;
    guardBack();
    Module._axeway_back_key();
  });

  // --- sound starts with the first touch, click or key (browsers keep it suspended until then);
  // a later touch resumes it again should the browser have suspended it.
  function resumeAudio() {
    const sdl = window.Module && Module.SDL2;
    const context = sdl && sdl.audioContext;
    if (context && context.state === "suspended") context.resume();
    // Browsers skip history entries made before the player touched the page.
    if (running) guardBack();
  }
  for (const type of ["pointerdown", "pointerup", "touchend", "keydown", "click"])
    document.addEventListener(type, resumeAudio, { capture: true, passive: true });

  // --- saves: each save is written to IndexedDB as it happens; whatever else changed (the
  // analytics log) goes when the page is hidden or left.
  function persist() {
    if (running && Module.persistSaves) Module.persistSaves();
  }
  window.addEventListener("pagehide", persist);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") persist();
  });

  function start() {
    showStatus("Loading…", 0);
    const module = document.createElement("script");
    module.src = "axeway.js";
    module.async = true;
    module.onerror = () => showStatus("Axeway could not be loaded.");
    document.body.appendChild(module);
  }

  // --- offline: a service worker keeps this build for the next visit. A newer build it finds is
  // fetched in the background and waits; it takes over here, at a start, never during a run.
  const worker = "serviceWorker" in navigator && window.isSecureContext ? navigator.serviceWorker : null;
  function register() {
    if (!worker) return;
    worker.register("sw.js").catch((e) => console.warn("axeway: the game cannot be kept for offline play: " + e));
  }
  // Resolves true when the page reloads to take the waiting build, false to start this one.
  function takeWaitingBuild() {
    if (!worker || !worker.controller) return Promise.resolve(false);
    return worker.getRegistration().then((reg) => {
      if (!reg || !reg.waiting) return false;
      return new Promise((resolve) => {
        // Should the new build not take over at once, this one starts after a moment.
        const fallback = window.setTimeout(() => resolve(false), 3000);
        worker.addEventListener("controllerchange", () => {
          window.clearTimeout(fallback);
          window.location.reload();
          resolve(true);
        });
        reg.waiting.postMessage("axeway-take-over");
      });
    }, () => false);
  }
  function startCurrentBuild() {
    takeWaitingBuild().then((reloading) => {
      if (reloading) return;
      start();
      register();
    });
  }

  // The game starts once this tab holds the saves; another tab holding them is said after a
  // moment (a reload lets go of its own an instant later), and the game starts when it lets go.
  if (navigator.locks && navigator.locks.request) {
    let held = false;
    const notice = window.setTimeout(() => {
      if (!held) showStatus("Axeway is already open in another tab. It starts here once that tab is closed.");
    }, 500);
    navigator.locks.request(savesLock, () => {
      held = true;
      window.clearTimeout(notice);
      startCurrentBuild();
      return new Promise(() => {});  // held for as long as the page lives
    });
  } else {
    console.warn("axeway: this browser cannot tell whether another tab plays on the same saves");
    startCurrentBuild();
  }
})();
