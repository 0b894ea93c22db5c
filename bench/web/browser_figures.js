// The browser build's figures beside the desktop's, measured in one go (a report, not a test):
// what the page costs to download compressed as served (gzip and brotli), when the menu takes
// touches, and a stage-1 run's frame rate and frame interval at 540x960 and 1080x1920, in headless
// Chromium and in the desktop build's window (SDL's offscreen driver), one after the other.
//
//   node bench/web/browser_figures.js URL BUILD_WEB_DIR NATIVE_AXEWAY   (scripts/web-figures.sh)
//
// The run's figures come from the game's own --stats report: the frames from the first
// interactive one on, which is the menu's last fraction of a second and then the run.
"use strict";

const { chromium } = require("playwright-core");
const { execFileSync, spawnSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");

const [url, webDir, nativeExe] = process.argv.slice(2);
if (!url || !webDir || !nativeExe) {
  console.error("usage: browser_figures.js URL BUILD_WEB_DIR NATIVE_AXEWAY");
  process.exit(2);
}
const runSeconds = 12;
const steps = ["wait until UIMenu.play interactable timeout 120", "tap UIMenu.play", "wait state INGAME",
  `wait ${runSeconds}`, "quit"];
const bound = 300000;

const mb = (n) => (n / 1e6).toFixed(2) + " MB";

function transferSizes() {
  const files = ["index.html", "page.js", "axeway.js", "axeway.wasm", "axeway.data"];
  const rows = [];
  let raw = 0, gz = 0, br = 0;
  for (const f of files) {
    const bytes = fs.readFileSync(path.join(webDir, f));
    const g = zlib.gzipSync(bytes, { level: 9 }).length;
    const b = zlib.brotliCompressSync(bytes, {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    }).length;
    rows.push(`  ${f.padEnd(12)} ${mb(bytes.length).padStart(9)} ${mb(g).padStart(9)} ${mb(b).padStart(9)}`);
    raw += bytes.length;
    gz += g;
    br += b;
  }
  console.log("transfer size            raw      gzip    brotli");
  rows.forEach((r) => console.log(r));
  console.log(`  ${"all".padEnd(12)} ${mb(raw).padStart(9)} ${mb(gz).padStart(9)} ${mb(br).padStart(9)}`);
}

// The figures of a --stats report and the boot line.
function parse(lines) {
  const text = lines.join("\n");
  const num = (re) => {
    const m = re.exec(text);
    return m ? Number(m[1]) : NaN;
  };
  const total = num(/frame statistics: \d+ frames in ([\d.]+) s/);
  const interactiveFrames = num(/, (\d+) from the first interactive frame on/);
  const firstInteractive = num(/first interactive frame ([\d.]+) s/);
  const p95 = num(/interval, interactive\s+\d+\s+[\d.]+\s+([\d.]+)/);
  const p50 = num(/interval, interactive\s+\d+\s+([\d.]+)/);
  const bootAt = num(/boot: the menu takes touches ([\d.]+) s after the process started/);
  const bootClock = num(/boot: the menu takes touches [\d.]+ s after the process started \(([\d.]+) s of game clock\)/);
  return {
    fps: interactiveFrames / (total - firstInteractive), p50, p95, bootAt, bootClock,
    peak: num(/peak memory ([\d.]+) MB/),
  };
}

function row(where, size, f, extra = "") {
  console.log(
    `  ${where.padEnd(8)} ${size.padEnd(10)} menu ${f.bootAt.toFixed(2)} s (boot's waits ${f.bootClock.toFixed(2)} s, ` +
    `+${(f.bootAt - f.bootClock).toFixed(2)} s)${extra}; run ${f.fps.toFixed(1)} fps, interval p50 ${f.p50.toFixed(2)} ms, ` +
    `p95 ${f.p95.toFixed(2)} ms; peak memory ${f.peak.toFixed(0)} MB`
  );
}

async function browserRun(browser, width, height) {
  const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  // When the boot line reaches the page, in the page's time since its navigation began.
  await page.addInitScript(() => {
    const info = console.info.bind(console);
    console.info = (text, ...rest) => {
      if (typeof text === "string" && text.includes("boot: the menu takes touches")) window.__axBootAt = performance.now();
      info(text, ...rest);
    };
  });
  const lines = [];
  const done = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${width}x${height}: no report within ${bound / 1000} s`)), bound);
    page.on("console", (m) => {
      lines.push(m.text());
      if (/^\s*peak memory/.test(m.text())) {
        clearTimeout(timer);
        resolve();
      }
      if (/^axeway: --script/.test(m.text())) reject(new Error(m.text()));
    });
  });
  const q = new URLSearchParams({ script: steps.join(";"), args: "--seed 1 --stats" });
  await page.goto(url + "?" + q.toString());
  await done;
  const fromNavigation = (await page.evaluate(() => window.__axBootAt)) / 1000;
  await context.close();
  return { figures: parse(lines), fromNavigation };
}

function nativeRun(width, height) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "axeway-figures-"));
  try {
    const script = path.join(dir, "play.txt");
    fs.writeFileSync(script, steps.join("\n") + "\n");
    const r = spawnSync(nativeExe, ["--window", `${width}x${height}`, "--seed", "1", "--stats", "--data-dir",
      path.join(dir, "data"), "--script", script], {
      env: { ...process.env, SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy" },
      timeout: bound,
    });
    if (r.status !== 0) throw new Error(`the desktop run at ${width}x${height} failed: ${r.stderr}`);
    return parse(r.stderr.toString().split("\n"));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

(async () => {
  transferSizes();
  const chromiumPath = process.env.CHROMIUM || execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
  const browser = await chromium.launch({
    executablePath: chromiumPath, headless: true,
    args: ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-background-networking",
      "--disable-component-update", "--no-first-run", "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding"],
  });
  console.log(`a stage-1 run of ${runSeconds} s after the menu (seed 1), from its first interactive frame:`);
  try {
    for (const [w, h] of [[540, 960], [1080, 1920]]) {
      const b = await browserRun(browser, w, h);
      row("browser", `${w}x${h}`, b.figures, `, ${b.fromNavigation.toFixed(2)} s after the navigation`);
      row("desktop", `${w}x${h}`, nativeRun(w, h));
    }
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error("browser figures: " + e.message);
  process.exit(1);
});
