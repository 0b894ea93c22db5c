// The browser build played in headless Chromium as a player on a phone would: the boot and the
// menu, a won level 1 with its coin fly, the level and the money kept across a reload, a reload in
// the middle of the coin fly that neither loses nor doubles the payout, the back navigation and
// Escape as the back key, a hidden page pausing the run, a landscape screen letterboxed in device
// pixels, a second tab on the same saves waiting for the first, the page installable and played
// offline from its service worker's cache, a new build taken at the next start and never during
// a run, two phones with a notch played by touch, and the menu
// and a run sampled where their parts must be, as the desktop's windowed screenshot tests sample
// them.
//
//   node tests/web/browser_check.js URL        (scripts/web-check.sh serves the build and runs it)
//
// Every wait is on what the game shows: its console's state lines (the play script's "state"
// steps), the page's own notices; each has a bound that fails the check, never a fixed delay.
// CHROMIUM names the browser (default: chromium on PATH); AX_WEB_CHECK_ONLY=landscapeScreen runs
// the one scenario of that name; playwright-core comes from the folder
// scripts/web-check.sh installs it into (NODE_PATH).
"use strict";

const { chromium } = require("playwright-core");
const { execFileSync } = require("child_process");

const url = process.argv[2];
if (!url) {
  console.error("usage: browser_check.js URL");
  process.exit(2);
}
const seed = "--seed 1";
const bound = 240000; // ms: a wait that takes longer has failed, on however busy a machine

let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) failures++;
  return ok;
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();
}

// The flags this machine's Chromium needs headless: software WebGL through SwiftShader, and no
// background connections (the network here is closed). Playwright adds --no-sandbox itself.
const chromiumArgs = [
  "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic",
  "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
];

// One page of the game: its console lines as they come, waits on them, the play script's state
// lines parsed.
class GamePage {
  constructor(page, name) {
    this.page = page;
    this.name = name;
    this.lines = [];
    this.waiters = [];
    this.ended = null;
    page.on("console", (m) => this.take(m.type(), m.text()));
    page.on("pageerror", (e) => this.take("error", "page error: " + e.message));
  }

  take(type, text) {
    this.lines.push({ type, text });
    if (/^axeway: --script /.test(text) || /^Axeway stopped/.test(text)) this.ended = text;
    for (const w of this.waiters.slice()) w.test();
  }

  // The state lines printed so far, parsed.
  states() {
    return this.lines.filter((l) => l.text.startsWith('{"frame":')).map((l) => JSON.parse(l.text));
  }

  // Resolves with the first state line past `count` of them; fails when the script fails or the
  // bound passes.
  nthState(n, what) {
    return this.waitFor(() => this.states()[n], what);
  }

  waitFor(found, what) {
    return new Promise((resolve, reject) => {
      const waiter = {
        test: () => {
          const got = found();
          if (got !== undefined && got !== null && got !== false) {
            done();
            resolve(got);
          } else if (this.ended) {
            done();
            reject(new Error(`${this.name}: ${what}: the game stopped: ${this.ended}`));
          }
        },
      };
      const timer = setTimeout(() => {
        done();
        const tail = this.lines.slice(-8).map((l) => "    " + l.text.slice(0, 300)).join("\n");
        reject(new Error(`${this.name}: ${what}: not within ${bound / 1000} s; the last lines:\n${tail}`));
      }, bound);
      const done = () => {
        clearTimeout(timer);
        this.waiters = this.waiters.filter((w) => w !== waiter);
      };
      this.waiters.push(waiter);
      waiter.test();
    });
  }

  async open(steps, extra = "") {
    this.lines = [];
    this.ended = null;
    const q = new URLSearchParams({ script: steps.join(";"), args: [seed, extra].join(" ").trim() });
    await this.page.goto(url + "?" + q.toString());
  }

  // Pixels of a picture the game's screenshot step wrote, read in the page: fn(x, y) -> [r, g, b]
  // in 0..1 at reference points (540 across), as the desktop's Sampler reads them.
  async sampler(file, points) {
    const got = await this.page.evaluate(
      async ({ file, points }) => {
        const bytes = FS.readFile(file);
        const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const ctx = canvas.getContext("2d");
        ctx.drawImage(bitmap, 0, 0);
        const k = bitmap.width / 540;
        const px = points.map(([x, y]) => Array.from(ctx.getImageData(Math.floor(x * k), Math.floor(y * k), 1, 1).data));
        return { width: bitmap.width, height: bitmap.height, px };
      },
      { file, points }
    );
    return got;
  }
}

// The colours the desktop's screenshot tests look for (tests/game/app/screens_screenshot_test.cpp).
const Green = (c) => c.g > c.r + 0.2 && c.g > c.b + 0.2;
const Teal = (c) => c.b > c.r + 0.3 && c.g > c.r + 0.3;
const Orange = (c) => c.r > 0.85 && c.g > 0.4 && c.g < 0.75 && c.b < 0.35;
const Gold = (c) => c.r > 0.8 && c.g > 0.55 && c.b < 0.65 && c.r > c.b + 0.3;
const White = (c) => c.r > 0.92 && c.g > 0.92 && c.b > 0.92;
const Lum = (c) => 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
const Track = (c) => c.r > 0.9 && c.g > 0.8 && c.b < 0.8;
const Dark = (c) => Lum(c) < 0.45;
const rgb = (c) => `(${[c.r, c.g, c.b].map((v) => Math.round(v * 255)).join(", ")})`;

async function sampleChecks(game, file, checks, rows) {
  const points = checks.map((c) => [c.x, c.y]);
  for (const r of rows) for (let x = r.x0; x < r.x1; x++) points.push([x, r.y]);
  const s = await game.sampler(file, points);
  const colour = (i) => ({ r: s.px[i][0] / 255, g: s.px[i][1] / 255, b: s.px[i][2] / 255 });
  checks.forEach((c, i) => check(c.test(colour(i)), `${c.what} at ${c.x}, ${c.y}: ${rgb(colour(i))}`));
  let i = checks.length;
  for (const r of rows) {
    let n = 0;
    for (let x = r.x0; x < r.x1; x++, i++) n += r.test(colour(i)) ? 1 : 0;
    check(n / (r.x1 - r.x0) > r.share, `${r.what}: ${Math.round((100 * n) / (r.x1 - r.x0))}% of the row`);
  }
  return s;
}

const money = (st) => st.profile.money;
const level = (st) => st.profile.level;

// The boot, the menu, a won level 1 and its coin fly, then a reload on the same saves.
async function wonLevelAndReload(browser) {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const game = new GamePage(await context.newPage(), "won level 1");
  await game.open([
    "wait until UIMenu.play interactable timeout 120", "wait idle", "screenshot /tmp/menu.png", "state",
    "tap UIMenu.play", "wait state INGAME", "wait 1.5", "screenshot /tmp/run.png", "state",
    "wait state WIN timeout 120", "wait until UIWin.cont interactable", "state",
    "tap UIWin.cont", "wait state PROGRESS_SKIN", "wait idle", "state",
  ]);
  const menu = await game.nthState(0, "the menu takes touches");
  check(menu.state === "MENU" && level(menu) === 1 && money(menu) === 100, "a new player's menu: level 1, 100 coins");
  const boot = game.lines.find((l) => l.text.includes("boot: the menu takes touches"));
  check(!!boot, "the boot says when the menu took touches: " + (boot ? boot.text : "nothing"));
  const shot = await sampleChecks(
    game, "/tmp/menu.png",
    [
      { test: Green, x: 160, y: 885, what: "menu: play" }, { test: Orange, x: 32, y: 851, what: "menu: shop" },
      { test: Teal, x: 415, y: 851, what: "menu: houses" }, { test: Teal, x: 40, y: 75, what: "menu: settings" },
      { test: Gold, x: 383, y: 61, what: "menu: the coin" }, { test: Dark, x: 190, y: 61, what: "menu: the level pill" },
      { test: Track, x: 150, y: 560, what: "menu: the track around the runner" },
    ],
    [{ test: White, x0: 190, x1: 300, y: 61, share: 0.08, what: "menu: the level pill's white caption" }]
  );
  check(shot.width === 540 && shot.height === 960, `the picture is the canvas, ${shot.width}x${shot.height}`);

  const run = await game.nthState(1, "a second into the run");
  check(run.state === "INGAME" && run.run.IsGameplay, "the run is on");
  await sampleChecks(
    game, "/tmp/run.png",
    [
      { test: Teal, x: 470, y: 75, what: "run: pause" }, { test: Dark, x: 380, y: 126, what: "run: the track still to run" },
      { test: Gold, x: 98, y: 126, what: "run: the start of the progress" }, { test: Dark, x: 190, y: 61, what: "run: the level pill" },
      { test: (c) => !(Gold(c) || Orange(c)), x: 77, y: 820, what: "run: the menu is gone" },
    ],
    []
  );

  const win = await game.nthState(2, "the win screen");
  const pay = win.run.TempMoney;
  check(win.state === "WIN" && pay >= 200 && pay < 500 && money(win) === 100, `level 1 is won for ${pay} coins`);
  const paid = await game.nthState(3, "the coin fly");
  check(paid.state === "PROGRESS_SKIN" && money(paid) === 100 + pay, `the coin fly paid ${money(paid) - 100} coins`);
  // The run's analytics events, on the console and in the saves folder alike.
  const events = (lines) => lines.map((l) => JSON.parse(l).name).join(" ");
  const onConsole = events(game.lines.filter((l) => l.text.startsWith("analytics {")).map((l) => l.text.slice(10)));
  const inFile = events((await game.page.evaluate(() => FS.readFile("/saves/axeway/analytics.jsonl", { encoding: "utf8" })))
    .split("\n").filter((l) => l.length > 0));
  check(/level_start.*level_end/.test(onConsole) && onConsole === inFile,
    `the analytics events on the console (${onConsole}) are those in the saves folder (${inFile})`);

  // A reload at once: the saves are in IndexedDB as soon as they are made.
  await game.open(["wait until UIMenu.play interactable timeout 120", "state", "read UIMenu.money"]);
  const again = await game.nthState(0, "the menu after the reload");
  check(level(again) === 2 && money(again) === 100 + pay, `after a reload: level ${level(again)}, ${money(again)} coins`);
  const label = await game.waitFor(() => game.lines.find((l) => l.text.startsWith('{"target":"UIMenu.money"')), "the money label");
  check(JSON.parse(label.text).text.includes(String(100 + pay)), "the menu shows the balance: " + label.text);
  await context.close();
}

// A reload in the middle of the coin fly: the game is stopped the moment it has said how far the
// fly got, and the page goes away then.
async function reloadDuringTheCoinFly(browser) {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const page = await context.newPage();
  // The state line of the fly's middle stops the game where it prints it.
  await page.addInitScript(() => {
    const log = console.log.bind(console);
    let seen = 0;
    console.log = (text, ...rest) => {
      if (typeof text === "string" && text.startsWith('{"frame":') && ++seen === 2 && window.__axStopAtTheSecond)
        window.Module.pauseMainLoop();
      log(text, ...rest);
    };
    window.__axStopAtTheSecond = new URLSearchParams(location.search).get("script").includes("wait 0.75");
  });
  const game = new GamePage(page, "reload during the coin fly");
  await game.open([
    "wait until UIMenu.play interactable timeout 120", "tap UIMenu.play", "wait state WIN timeout 120",
    "wait until UIWin.cont interactable", "state", "tap UIWin.cont", "wait 0.75", "state",
  ]);
  const win = await game.nthState(0, "the win screen");
  const pay = win.run.TempMoney;
  const mid = await game.nthState(1, "the middle of the coin fly");
  check(mid.state === "WIN" && money(mid) > 100 && money(mid) < 100 + pay,
    `stopped with ${money(mid) - 100} of the ${pay} coins landed`);
  await game.open(["wait until UIMenu.play interactable timeout 120", "state"]);
  const after = await game.nthState(0, "the menu after the reload");
  check(money(after) === 100 + pay && level(after) === 2,
    `after the reload: ${money(after)} coins (${100 + pay} due), level ${level(after)}`);
  await context.close();
}

// The browser's back navigation and Escape are the back key; a hidden page pauses the run.
async function pageControls(browser) {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const game = new GamePage(await context.newPage(), "page controls");
  await game.open([
    "wait until UIMenu.play interactable timeout 120", "wait idle", "state",
    "wait state LEAVE timeout 120", "wait idle", "state",
    "wait state MENU timeout 120", "wait idle", "state",
    "tap UIMenu.play", "wait state INGAME", "wait 0.5", "state",
    "wait state PAUSE timeout 120", "state",
  ]);
  await game.nthState(0, "the menu");
  // A touch on the title first, as a player's: browsers skip history entries of untouched pages.
  await game.page.mouse.click(270, 330);
  await game.page.goBack();
  const leave = await game.nthState(1, "the leave prompt after the back navigation");
  check(leave.state === "LEAVE", "the browser's back opens the leave prompt");
  check(game.page.url().includes("script="), "and the page stays");
  await game.page.keyboard.press("Escape");
  const menu = await game.nthState(2, "the menu after Escape");
  check(menu.state === "MENU", "Escape closes the prompt");
  await game.nthState(3, "the run");
  await game.page.evaluate(() => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  const paused = await game.nthState(4, "the pause panel");
  check(paused.state === "PAUSE" && paused.timeScale === 0, "a hidden page pauses the run");
  await context.close();
}

// A landscape screen of a phone with two device pixels to the CSS pixel: the portrait picture in
// the middle, black on either side, drawn in device pixels.
async function landscapeScreen(browser) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: 2 });
  const game = new GamePage(await context.newPage(), "landscape screen");
  await game.open(["wait until UIMenu.play interactable timeout 120", "wait idle", "screenshot /tmp/menu.png", "state"]);
  const menu = await game.nthState(0, "the menu on a landscape screen");
  check(menu.state === "MENU", "the menu comes up on a landscape screen");
  const box = await game.page.evaluate(() => {
    const c = document.getElementById("canvas");
    const r = c.getBoundingClientRect();
    return { width: c.width, height: c.height, left: r.left, right: r.right, top: r.top, bottom: r.bottom };
  });
  check(box.width === 810 && box.height === 1440, `the canvas has the device's pixels: ${box.width}x${box.height}`);
  check(Math.abs(box.left - (1280 - 405) / 2) <= 1 && Math.abs(1280 - box.right - box.left) <= 1 && box.top === 0 &&
    box.bottom === 720, `it stands in the middle, the screen's height: ${JSON.stringify(box)}`);
  // The game lays its interface out for those pixels: the play button where it is at 540 across.
  await sampleChecks(game, "/tmp/menu.png", [{ test: Green, x: 160, y: 885, what: "landscape menu: play" }], []);
  const page = await game.page.screenshot();
  const side = await game.page.evaluate(async (png) => {
    const bitmap = await createImageBitmap(new Blob([new Uint8Array(png)], { type: "image/png" }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext("2d");
    ctx.drawImage(bitmap, 0, 0);
    return [Array.from(ctx.getImageData(40, 700, 1, 1).data), Array.from(ctx.getImageData(bitmap.width - 40, 700, 1, 1).data)];
  }, Array.from(page));
  check(side.every((p) => p[0] < 16 && p[1] < 16 && p[2] < 16), `black on either side: ${JSON.stringify(side)}`);
  await context.close();
}

// A second tab on the same saves waits, saying so, and starts once the first is closed.
async function secondTab(browser) {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const first = new GamePage(await context.newPage(), "first tab");
  await first.open(["wait until UIMenu.play interactable timeout 120", "state"]);
  await first.nthState(0, "the first tab's menu");
  const second = new GamePage(await context.newPage(), "second tab");
  await second.open(["wait until UIMenu.play interactable timeout 120", "state"]);
  await second.page.waitForFunction(() => document.getElementById("status").textContent.includes("another tab"),
    null, { timeout: bound });
  check(second.states().length === 0 && !second.lines.some((l) => l.text.includes("[info] seed")),
    "a second tab says the game is open in another and does not start it");
  await first.page.close();
  const menu = await second.nthState(0, "the second tab's menu once the first is closed");
  check(menu.state === "MENU", "it starts once the first tab is closed");
  await context.close();
}

// The page as a phone's browser installs it: the manifest and its icons, the service worker
// registered and in control with this build in its cache; then, with the network gone, the page
// reloaded starts, plays a level to its win, keeps the payout and shows it after another reload.
async function installedAndOffline(browser) {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const game = new GamePage(await context.newPage(), "installed and offline");
  await game.open(["wait until UIMenu.play interactable timeout 120", "state"]);
  await game.nthState(0, "the menu online");
  const manifest = await game.page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    if (!link) return null;
    const response = await fetch(link.href);
    return { type: response.headers.get("content-type"), body: await response.json() };
  });
  check(!!manifest && manifest.type.startsWith("application/manifest+json"),
    "the page links its manifest, served as one: " + (manifest && manifest.type));
  if (manifest) {
    const m = manifest.body;
    const icons = m.icons || [];
    const sizes = icons.map((i) => `${i.sizes} ${i.purpose || "any"}`).join(", ");
    check(m.name === "Axeway" && !!m.short_name && m.display === "standalone" && m.orientation === "portrait" &&
      /^#[0-9A-Fa-f]{6}$/.test(m.theme_color || "") && /^#[0-9A-Fa-f]{6}$/.test(m.background_color || ""),
    `the manifest: ${m.name}, ${m.display}, ${m.orientation}, ${m.theme_color} on ${m.background_color}`);
    check(["192x192 any", "512x512 any", "512x512 maskable"].every((s) => sizes.includes(s)),
      "icons at 192 and 512 and a maskable one: " + sizes);
    const loaded = await game.page.evaluate(async (srcs) => Promise.all(srcs.map(async (src) => {
      const r = await fetch(src);
      const bitmap = await createImageBitmap(await r.blob());
      return `${bitmap.width}x${bitmap.height}`;
    })), icons.map((i) => i.src));
    check(loaded.every((size, i) => size === icons[i].sizes), "each icon is a picture of its size: " + loaded.join(", "));
  }
  // The worker takes the page over once it has kept the build.
  const worker = await game.page.evaluate(() => new Promise((resolve) => {
    const report = async () => {
      const reg = await navigator.serviceWorker.getRegistration();
      const names = await caches.keys();
      const kept = names.length ? (await (await caches.open(names[0])).keys()).map((r) => new URL(r.url).pathname) : [];
      resolve({ scope: reg && reg.scope, state: reg && reg.active && reg.active.state, names, kept });
    };
    if (navigator.serviceWorker.controller) report();
    else navigator.serviceWorker.addEventListener("controllerchange", report);
  }));
  check(worker.state === "activated" && worker.names.length === 1 && /^axeway-[0-9a-f]{16}$/.test(worker.names[0]),
    `the service worker is registered and in control, keeping ${worker.names.join(", ")}`);
  check(["/", "/axeway.js", "/axeway.wasm", "/axeway.data", "/page.js"].every((f) => worker.kept.includes(f)),
    "it keeps the page, the module and the assets: " + worker.kept.join(" "));

  await context.setOffline(true);
  check(!(await game.page.evaluate(() => navigator.onLine)), "the network is gone");
  await game.open([
    "wait until UIMenu.play interactable timeout 120", "state", "tap UIMenu.play", "wait state INGAME", "wait 1", "state",
    "wait state WIN timeout 120", "wait until UIWin.cont interactable", "state",
    "tap UIWin.cont", "wait state PROGRESS_SKIN", "wait idle", "state",
  ]);
  const menu = await game.nthState(0, "the menu offline");
  check(menu.state === "MENU" && level(menu) === 1, "offline, the reloaded page starts to its menu");
  const run = await game.nthState(1, "the run offline");
  check(run.state === "INGAME" && run.run.IsGameplay, "and a tap on play starts a run");
  const win = await game.nthState(2, "the win offline");
  const paid = await game.nthState(3, "the coin fly offline");
  check(money(paid) === 100 + win.run.TempMoney, `the win pays ${win.run.TempMoney} coins offline`);
  await game.open(["wait until UIMenu.play interactable timeout 120", "state"]);
  const again = await game.nthState(0, "the menu after an offline reload");
  check(level(again) === 2 && money(again) === money(paid), `still offline, the save holds: level ${level(again)}, ${money(again)} coins`);
  await context.close();
}

// Phones held upright, emulated as Chromium does it (touch, three device pixels to the CSS pixel,
// a notch and a home bar reported as safe-area insets): the canvas has the screen's pixels, the
// menu's top bar sits below the notch by just the notch's height, the bottom row above the home
// bar, and a run is played by touch alone.
async function phones(browser) {
  const screens = [
    { name: "1080x2340", css: { width: 360, height: 780 }, insets: { top: 47, bottom: 34, left: 0, right: 0 } },
    { name: "1179x2556", css: { width: 393, height: 852 }, insets: { top: 59, bottom: 34, left: 8, right: 8 } },
  ];
  for (const phone of screens) {
    const context = await browser.newContext({
      viewport: phone.css, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
    });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send("Emulation.setSafeAreaInsetsOverride", { insets: phone.insets });
    const game = new GamePage(page, "phone " + phone.name);
    await game.open(["wait until UIMenu.play interactable timeout 120", "wait idle", "screenshot /tmp/menu.png", "state",
      "wait state INGAME timeout 120", "wait 1", "state"]);
    await game.nthState(0, "the menu on the phone");
    const canvas = await page.evaluate(() => ({ w: document.getElementById("canvas").width, h: document.getElementById("canvas").height,
      scrollable: document.scrollingElement.scrollHeight > window.innerHeight }));
    check(canvas.w === phone.css.width * 3 && canvas.h === phone.css.height * 3 && !canvas.scrollable,
      `${phone.name}: the canvas has the screen's pixels (${canvas.w}x${canvas.h}) and nothing scrolls`);
    // At 540 across the settings button's middle is 75 from the top and play's 885; on the phone
    // every point is k device pixels a unit, the top bar moved down by the notch, play up by the bar.
    const k = (phone.css.width * 3 - 3 * (phone.insets.left + phone.insets.right)) / 540;
    const top = 3 * phone.insets.top, bottom = 3 * phone.insets.bottom;
    const s = await game.sampler("/tmp/menu.png", []);
    const shot = await page.evaluate(async ({ points }) => {
      const bitmap = await createImageBitmap(new Blob([FS.readFile("/tmp/menu.png")], { type: "image/png" }));
      const c = new OffscreenCanvas(bitmap.width, bitmap.height);
      const ctx = c.getContext("2d");
      ctx.drawImage(bitmap, 0, 0);
      return points.map(([x, y]) => Array.from(ctx.getImageData(Math.round(x), Math.round(y), 1, 1).data));
    }, { points: [[3 * phone.insets.left + 40 * k, top + 75 * k], [3 * phone.insets.left + 160 * k, s.height - bottom - (960 - 885) * k]] });
    const colour = (p) => ({ r: p[0] / 255, g: p[1] / 255, b: p[2] / 255 });
    check(Teal(colour(shot[0])), `${phone.name}: the settings button below the notch: ${rgb(colour(shot[0]))}`);
    check(Green(colour(shot[1])), `${phone.name}: play above the home bar: ${rgb(colour(shot[1]))}`);
    // A touch on play, as a finger: the centre of the button on the page.
    const at = { x: (phone.insets.left * 3 + 160 * k) / 3, y: (s.height - bottom - (960 - 885) * k) / 3 };
    await page.touchscreen.tap(at.x, at.y);
    const run = await game.nthState(1, "the run started by touch");
    check(run.state === "INGAME" && run.run.IsGameplay, `${phone.name}: a tap on play starts the run`);
    await context.close();
  }
}

// A new build on the server while a run is on: the page's worker fetches it in the background and
// keeps it waiting, the run goes on on the build it started with, and the next start takes the
// new build. AX_WEB_SITE names the folder served, where a new build is made by changing the
// worker's version as a rebuild does.
async function newBuildAtTheNextStart(browser) {
  const site = process.env.AX_WEB_SITE;
  if (!site) {
    console.log("skip a new build at the next start: AX_WEB_SITE does not name the folder served");
    return;
  }
  const fs = require("fs");
  const path = require("path");
  const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
  const game = new GamePage(await context.newPage(), "a new build");
  const kept = () => game.page.evaluate(() => caches.keys());
  const inControl = () => game.page.evaluate(() => new Promise((resolve) => {
    if (navigator.serviceWorker.controller) resolve(true);
    else navigator.serviceWorker.addEventListener("controllerchange", () => resolve(true));
  }));
  await game.open(["wait until UIMenu.play interactable timeout 120", "state"]);
  await game.nthState(0, "the first build's menu");
  await inControl();
  const before = await kept();
  await game.open(["wait until UIMenu.play interactable timeout 120", "tap UIMenu.play", "wait state INGAME", "state",
    "wait 3", "state"]);
  await game.nthState(0, "the run on the first build");
  // The server now has another build; the page's worker looks for one, as browsers do now and then.
  const worker = path.join(site, "sw.js");
  const old = fs.readFileSync(worker, "utf8");
  const version = /const version = "([0-9a-f]+)"/.exec(old);
  check(!!version, "the served worker carries its build's version");
  fs.writeFileSync(worker, old.replace(version[0], `const version = "${"f".repeat(version[1].length - 4)}0001"`));
  try {
    const waiting = await game.page.evaluate(async () => {
      const reg = await navigator.serviceWorker.getRegistration();
      await reg.update();
      const w = reg.installing || reg.waiting;
      if (w && w.state !== "installed")
        await new Promise((resolve) => w.addEventListener("statechange", () => w.state === "installed" && resolve()));
      return { waiting: !!reg.waiting, caches: await caches.keys() };
    });
    check(waiting.waiting && waiting.caches.length === 2,
      `the new build is fetched in the background and waits: ${waiting.caches.join(", ")}`);
    const during = await game.nthState(1, "the run goes on");
    check(during.state === "INGAME" && JSON.stringify(await game.page.evaluate(() => caches.keys())).includes(before[0]),
      "the run goes on on the build it started with");
    await game.open(["wait until UIMenu.play interactable timeout 120", "state"]);
    await game.nthState(0, "the menu of the next start");
    const after = await kept();
    check(after.length === 1 && after[0] !== before[0] && after[0].endsWith("0001"),
      `the next start runs the new build: ${before[0]} then ${after.join(", ")}`);
  } finally {
    fs.writeFileSync(worker, old);
  }
  await context.close();
}

(async () => {
  const browser = await chromium.launch({ executablePath: chromiumPath(), args: chromiumArgs, headless: true });
  try {
    const scenarios = [
      wonLevelAndReload, reloadDuringTheCoinFly, pageControls, landscapeScreen, secondTab, installedAndOffline, newBuildAtTheNextStart,
      phones,
    ];
    const only = process.env.AX_WEB_CHECK_ONLY;
    for (const scenario of scenarios.filter((s) => !only || s.name === only)) {
      try {
        await scenario(browser);
      } catch (e) {
        check(false, e.message);
      }
    }
  } finally {
    await browser.close();
  }
  console.log(failures ? `browser check: ${failures} failed` : "browser check: all passed");
  process.exit(failures ? 1 : 0);
})();
