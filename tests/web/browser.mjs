// A headless Debian Chromium with software WebGL (SwiftShader), driven by puppeteer-core, and helpers
// that read the game's state from its page.
import { createRequire } from "node:module";
import path from "node:path";

// The driver lives in the build tree (scripts/web-test installs it there), not beside the tests.
const require = createRequire(path.resolve(process.env.SKYHOP_WEB_DRIVER || "build/web-test") + "/");
const puppeteer = require("puppeteer-core");

export const base = process.env.SKYHOP_WEB_BASE; // e.g. http://127.0.0.1:41234, set by scripts/web-test

export async function launch() {
  // The small /dev/shm of a container would crash it: its shared memory goes to /tmp instead.
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--window-size=1280,720",
                "--autoplay-policy=no-user-gesture-required", "--disable-dev-shm-usage"];
  // Chromium refuses to start its sandbox as root; only then is it switched off.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({
    executablePath: process.env.SKYHOP_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args,
    defaultViewport: { width: 1280, height: 720 },
  });
}

// A page whose console lines are kept (the game's log goes there).
// `target` is the browser or one of its contexts (a profile of its own).
export async function openPage(target, viewport) {
  const page = await target.newPage();
  if (viewport) await page.setViewport(viewport);
  page.skyhopConsole = [];
  page.on("console", (m) => page.skyhopConsole.push(m.text()));
  page.on("pageerror", (e) => page.skyhopConsole.push("[pageerror] " + e.message));
  return page;
}

// Waits until the game shows `scene` and has drawn `frames` frames there.
export async function waitForScene(page, scene, frames = 10, timeout = 60000) {
  await page.waitForFunction(
    (s) => typeof Module !== "undefined" && Module.skyhopScene === s, { timeout, polling: 50 }, scene);
  const at = await page.evaluate(() => Module.skyhopFrames);
  await page.waitForFunction((n) => Module.skyhopFrames >= n, { timeout, polling: 50 }, at + frames);
}

// What the canvas shows now: how many distinct colours, and the share of the most common one.
export async function canvasStats(page) {
  return page.evaluate(() => {
    const src = document.getElementById("canvas");
    const c = document.createElement("canvas");
    c.width = src.width;
    c.height = src.height;
    const g = c.getContext("2d");
    g.drawImage(src, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const counts = new Map();
    for (let i = 0; i < px.length; i += 4) {
      const key = (px[i] << 16) | (px[i + 1] << 8) | px[i + 2];
      counts.set(key, (counts.get(key) || 0) + 1);
    }
    let most = 0;
    for (const n of counts.values()) most = Math.max(most, n);
    return { width: c.width, height: c.height, colours: counts.size, mostShare: most / (px.length / 4) };
  });
}
