// The game in a real browser: the page served by skyhop-server at /play/, in headless Chromium.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { base, canvasStats, launch, openPage, waitForScene } from "./browser.mjs";

let browser;
// skyhop-server isolates the page, so it runs its threaded program; ?threads=0 runs the other, whose
// pool works on the main thread between frames. Both must play.
const variants = [
  { name: "threaded", threaded: true, query: (q) => (q ? "?" + q : "") },
  { name: "without threads", threaded: false, query: (q) => "?threads=0" + (q ? "&" + q : "") },
];
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

for (const variant of variants) {
test(`${variant.name}: the main menu is drawn, with no error on the way`, async () => {
  const context = await browser.createBrowserContext();
  const page = await openPage(context);
  await page.goto(base + "/play/" + variant.query(), { waitUntil: "load" });
  await waitForScene(page, "MainScene", 30);
  assert.equal(await page.evaluate(() => Module.skyhopThreaded), variant.threaded);
  const stats = await canvasStats(page);
  assert.ok(stats.width >= 1000 && stats.height >= 500, `canvas ${stats.width}x${stats.height}`);
  // A blank or one-colour canvas has a handful of colours; the menu world and its buttons have thousands.
  assert.ok(stats.colours > 500, `only ${stats.colours} colours on the canvas`);
  assert.ok(stats.mostShare < 0.5, `one colour covers ${(stats.mostShare * 100).toFixed(0)}% of the canvas`);
  const errors = page.skyhopConsole.filter((l) => l.includes("[error]") || l.includes("[pageerror]"));
  assert.deepEqual(errors, []);

  // The first download: everything the page fetched before its first frame, as sent, compressed. The
  // page's budget is 12 MB.
  const firstDownload = await page.evaluate(() => {
    const first = Module.skyhopFirstFrameMs;
    const entries = [...performance.getEntriesByType("navigation"), ...performance.getEntriesByType("resource")];
    return entries.filter((e) => e.startTime <= first).reduce((sum, e) => sum + (e.transferSize || 0), 0);
  });
  assert.ok(firstDownload > 1e6, `only ${firstDownload} bytes counted: the program and resources are missing`);
  assert.ok(firstDownload <= 12e6, `the first download is ${(firstDownload / 1e6).toFixed(2)} MB, past 12 MB`);
  // The level pictures wait until a screen shows one; the menu shows none.
  const pictures = await page.evaluate(() =>
    performance.getEntriesByType("resource").filter((e) => e.name.includes("/Levels/Logos/")).map((e) => e.name));
  assert.deepEqual(pictures, []);

  // The closing note's figures: time to the first frame, and frames per second on the menu.
  const first = await page.evaluate(() => Module.skyhopFirstFrameMs);
  const f0 = await page.evaluate(() => Module.skyhopFrames);
  const t0 = Date.now();
  await new Promise((r) => setTimeout(r, 3000));
  const f1 = await page.evaluate(() => Module.skyhopFrames);
  const fps = ((f1 - f0) * 1000) / (Date.now() - t0);
  console.log(`web (${variant.name}): first download ${(firstDownload / 1e6).toFixed(2)} MB compressed, first frame ${first} ms ` +
              `after the page was asked for, ${fps.toFixed(1)} fps on the main menu`);
  await context.close();
});
}

test("what the game saved is there after a reload", async () => {
  const page = await openPage(browser);
  await page.goto(base + "/play/", { waitUntil: "load" });
  await waitForScene(page, "MainScene", 10);
  // The first start writes the player's progress; the frame after a write saves the data folder.
  await page.waitForFunction(() => !Module.skyhopSyncing, { polling: 50 });
  await new Promise((r) => setTimeout(r, 500));
  await page.reload({ waitUntil: "load" });
  await waitForScene(page, "MainScene", 5);
  const saved = await page.evaluate(() => Module.skyhopSavedFiles);
  assert.ok(saved.length > 0, "nothing was found saved after the reload");
  await page.close();
});

for (const variant of variants) {
test(`${variant.name}: the autopilot plays 2018_1 to Finish in the page, and the level is still passed after a reload`, async () => {
  // A browser profile of its own: nothing passed before.
  const context = await browser.createBrowserContext();
  const page = await openPage(context);
  await page.goto(base + "/play/" + variant.query("autopilot=2018_1"), { waitUntil: "load" });
  await waitForScene(page, "LevelScene", 5);
  const states = new Set();
  const framesAtStart = await page.evaluate(() => Module.skyhopFrames);
  const startedAt = Date.now();
  const deadline = Date.now() + 120000;
  while (Date.now() < deadline) {
    const state = await page.evaluate(() => Module.skyhopLevelState || "");
    states.add(state);
    if (state === "Finish") break;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.ok(states.has("Finish"), `the level went through ${[...states].join(", ")} and never reached Finish`);
  const levelFps = ((await page.evaluate(() => Module.skyhopFrames)) - framesAtStart) * 1000 / (Date.now() - startedAt);
  const best = await page.evaluate(() => Module.ccall("SkyhopBestTime", "number", ["string"], ["2018_1"]));
  assert.ok(best > 0, `no best time after the finish (${best})`);
  console.log(`web (${variant.name}): the autopilot finished 2018_1 in ${best.toFixed(2)} s of play at ${levelFps.toFixed(1)} fps`);
  // The level's sounds went to the page's Web Audio: real voices on a running audio context.
  assert.equal(await page.evaluate(() => Module.ccall("SkyhopAudioDriver", "string", [], [])), "webaudio");
  const audio = await page.evaluate(() => ({
    state: AL.currentCtx && AL.currentCtx.audioCtx.state,
    sources: AL.currentCtx ? Object.keys(AL.currentCtx.sources).length : 0,
    buffers: AL.buffers ? Object.values(AL.buffers).filter((b) => b && b.length > 0).length : 0,
  }));
  assert.equal(audio.state, "running");
  assert.ok(audio.sources > 0 && audio.buffers > 0, `no voice sounded: ${JSON.stringify(audio)}`);

  await page.waitForFunction(() => !Module.skyhopSyncing, { polling: 50 });
  await new Promise((r) => setTimeout(r, 500));
  await page.goto(base + "/play/" + variant.query(), { waitUntil: "load" });
  await waitForScene(page, "MainScene", 5);
  const after = await page.evaluate(() => Module.ccall("SkyhopBestTime", "number", ["string"], ["2018_1"]));
  assert.equal(after, best);
  await context.close();
});
}

test("on a phone-sized touch screen the touch kit shows and a tap on the jump button jumps", async () => {
  const page = await openPage(browser, { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true,
                                         hasTouch: true });
  await page.goto(base + "/play/?level=2018_1", { waitUntil: "load" });
  await waitForScene(page, "LevelScene", 5);
  const ask = (fn, arg) => page.evaluate((f, a) => Module.ccall(f, a === undefined ? "string" : "number",
                                                              a === undefined ? [] : ["string"],
                                                              a === undefined ? [] : [a]), fn, arg);
  await page.waitForFunction(() => Module.ccall("SkyhopLevelState", "string", [], []) === "GamePlay",
                             { polling: 100, timeout: 60000 });
  const centre = await page.evaluate(() => Module.ccall("SkyhopWidgetCenter", "string", ["string"], ["JumpButton"]));
  assert.notEqual(centre, "", "no jump button on a touch screen");
  const [x, y] = centre.split(" ").map(Number);
  const ratio = await page.evaluate(() => window.devicePixelRatio);
  if (process.env.SKYHOP_WEB_SHOTS) await page.screenshot({ path: process.env.SKYHOP_WEB_SHOTS + "/phone.png" });
  // The level holds the player still for a moment after its load; a press then is rightly ignored, so
  // the tap is tried again a few times, each from standing.
  let before = NaN, highest = NaN;
  for (let attempt = 0; attempt < 10 && !(highest - before > 0.5); ++attempt) {
    await new Promise((r) => setTimeout(r, 500));
    before = await ask("SkyhopObjectHeight", "Player");
    // A thumb's press: down, held a moment, up.
    await page.touchscreen.touchStart(x / ratio, y / ratio);
    await new Promise((r) => setTimeout(r, 150));
    await page.touchscreen.touchEnd();
    highest = before;
    for (let i = 0; i < 10; ++i) {
      highest = Math.max(highest, await ask("SkyhopObjectHeight", "Player"));
      await new Promise((r) => setTimeout(r, 30));
    }
  }
  // A jump's apex is 1.41 blocks up; a tap that missed leaves the player where it stood.
  assert.ok(highest - before > 0.5, `the player rose ${(highest - before).toFixed(2)} after the tap`);
  await page.close();
});

test("the game keeps its UI inside the page's safe area", async () => {
  const page = await openPage(browser, { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true,
                                         hasTouch: true });
  await page.goto(base + "/play/", { waitUntil: "load" });
  await waitForScene(page, "MainScene", 2);
  const area = () => page.evaluate(() => Module.ccall("SkyhopSafeArea", "string", [], []).split(" ").map(Number));
  assert.deepEqual(await area(), [0, 0, 1688, 780]);
  // A notch on the left and a home bar below, as a phone held sideways reports them (44 and 21 CSS px).
  await page.evaluate(() => {
    document.documentElement.style.setProperty("--sal", "44px");
    document.documentElement.style.setProperty("--sab", "21px");
  });
  await page.waitForFunction(() => Module.ccall("SkyhopSafeArea", "string", [], []).startsWith("88"),
                             { polling: 50, timeout: 10000 }).catch(() => {});
  assert.deepEqual(await area(), [88, 42, 1688 - 88, 780 - 42]);
  await page.close();
});

test("the builder's tour runs in the page and saves the level, its preview and its info", async () => {
  const { readFile } = await import("node:fs/promises");
  const script = await readFile(new URL("../../docs/builder.script", import.meta.url), "utf8");
  const page = await openPage(browser);
  await page.goto(base + "/play/?build=new&script=" + encodeURIComponent(script), { waitUntil: "load" });
  await page.waitForFunction(() => typeof Module !== "undefined" && Module.skyhopScriptDone === true,
                             { polling: 100, timeout: 120000 });
  const run = await page.evaluate(() => ({ problems: Module.skyhopScriptProblems, files: Module.skyhopScriptFiles }));
  assert.equal(run.problems, "");
  const files = run.files.split("\n");
  assert.equal(files.length, 3, `files written: ${run.files}`);
  assert.ok(files.some((f) => f.endsWith(".map")) && files.some((f) => f.endsWith(".jpg")),
            `no map or no preview among ${run.files}`);
  const errors = page.skyhopConsole.filter((l) => l.includes("[error]") || l.includes("[pageerror]"));
  assert.deepEqual(errors, []);
  await page.close();
});

test("a share from a level links to it, and the link opens it", async () => {
  const page = await openPage(browser);
  const link = () => page.evaluate(() => Module.ccall("SkyhopShareLink", "string", [], []));
  await page.goto(base + "/play/", { waitUntil: "load" });
  await waitForScene(page, "MainScene", 2);
  assert.equal(await link(), base + "/play/");
  // The first level is open from the start, so its link opens it.
  await page.goto(base + "/play/?level=2018_1", { waitUntil: "load" });
  await waitForScene(page, "LevelScene", 2);
  const shared = await link();
  assert.equal(shared, base + "/play/?level=2018_1");
  await page.goto(shared, { waitUntil: "load" });
  await waitForScene(page, "LevelScene", 2);
  assert.equal(await link(), shared);
  await page.close();
});

test("every menu button's click is heard, not just the first one's", async () => {
  const page = await openPage(browser);
  await page.goto(base + "/play/?threads=0", { waitUntil: "load" });
  // A second of frames: until the menu has uncovered, its cover takes the clicks.
  await waitForScene(page, "MainScene", 60);
  // Each button loads its click when first pressed: the second load must not fail on what the first
  // play left behind.
  for (const button of ["CommunityLevelsButton", "ExternalLevelsButton"]) {
    const centre = await page.evaluate((b) => Module.ccall("SkyhopWidgetCenter", "string", ["string"], [b]),
                                       button);
    assert.notEqual(centre, "", `no ${button}`);
    const [x, y] = centre.split(" ").map(Number);
    await page.mouse.click(x, y);
    await new Promise((r) => setTimeout(r, 1000));
  }
  const silent = page.skyhopConsole.filter((l) => l.includes("stays silent"));
  assert.deepEqual(silent, []);
  assert.ok(await page.evaluate(() => AL.currentCtx && Object.keys(AL.currentCtx.sources).length > 0),
            "the clicks sounded on no voice");
  await page.close();
});
