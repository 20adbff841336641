// What the page gets from the server that sent it: its services, the level pictures, the downloadable
// packs, a shared level's link, and the review queue a level built in the page goes to.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { base, launch, openPage, waitForScene } from "./browser.mjs";

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const ask = (page, fn, arg) =>
  page.evaluate((f, a) => Module.ccall(f, "string", a === undefined ? [] : ["string"], a === undefined ? [] : [a]),
                fn, arg);
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
// Frames a screen takes to uncover: its cover takes the clicks until then.
const settle = 60;

// A player's click on a shown widget (by path) or on a shown text, once it is there.
async function clickAt(page, fn, arg, timeout = 30000) {
  let at = "";
  const deadline = Date.now() + timeout;
  while (!(at = await ask(page, fn, arg)) && Date.now() < deadline) await pause(100);
  assert.notEqual(at, "", `nothing to click at ${arg}`);
  const n = at.split(" ").map(Number);
  const [x, y] = n.length === 4 ? [n[0] + n[2] / 2, n[1] + n[3] / 2] : n;
  const ratio = await page.evaluate(() => window.devicePixelRatio);
  await page.mouse.click(x / ratio, y / ratio);
  await pause(300);
}
const clickWidget = (page, path, timeout) => clickAt(page, "SkyhopWidgetRect", path, timeout);
const clickText = (page, text, timeout) => clickAt(page, "SkyhopTextCenter", text, timeout);

async function waitFor(page, what, fn, arg, pred, timeout = 60000) {
  const deadline = Date.now() + timeout;
  let last = "";
  while (Date.now() < deadline) {
    last = await ask(page, fn, arg);
    if (pred(last)) return last;
    await pause(100);
  }
  assert.fail(`${what}: still ${JSON.stringify(last)} after ${timeout} ms`);
}
const shown = (page, path, timeout) => waitFor(page, `${path} shown`, "SkyhopWidgetRect", path, (r) => r !== "", timeout);
const levelItems = async (page) => (await ask(page, "SkyhopLevelItems")).split(" ").filter(Boolean);

// Saved data reaches the browser's store a frame after a write; a reload before that would lose it.
async function reloadWhenSaved(page, query = "") {
  await page.waitForFunction(() => !Module.skyhopSyncing, { polling: 50 });
  await pause(500);
  await page.goto(base + "/play/" + query, { waitUntil: "load" });
}

test("the page asks its own server for the configuration and the cross-promotion list, and nothing else", async () => {
  const context = await browser.createBrowserContext();
  const page = await openPage(context);
  const asked = [];
  page.on("request", (r) => asked.push(r.url()));
  await page.goto(base + "/play/", { waitUntil: "load" });
  await waitForScene(page, "MainScene", 30);
  await pause(1000);
  assert.ok(asked.includes(base + "/remote-config.json"), `no configuration asked for: ${asked.join(" ")}`);
  assert.ok(asked.includes(base + "/ad/ads/compatibility/sky_hop.txt"),
            `no cross-promotion list asked for: ${asked.join(" ")}`);
  const elsewhere = asked.filter((u) => /^https?:/.test(u) && !u.startsWith(base + "/"));
  assert.deepEqual(elsewhere, []);
  await context.close();
});

test("a link to a locked level shows it locked in its group's list; an open one plays at once", async () => {
  const context = await browser.createBrowserContext();
  const page = await openPage(context);
  await page.goto(base + "/play/?level=2018_5", { waitUntil: "load" });
  await waitForScene(page, "Levels2018Scene", settle);
  assert.equal(await ask(page, "SkyhopLevelState"), "", "a locked level was opened");
  await waitFor(page, "the locked-level offer", "SkyhopTextCenter",
                "This level is locked. Watch a short video to unlock it?", (c) => c !== "");
  const items = await levelItems(page);
  assert.ok(items.some((i) => i.startsWith("2018_5:")), `2018_5 is not in the list shown: ${items.join(" ")}`);

  // The first level is open from the start.
  await page.goto(base + "/play/?level=2018_1", { waitUntil: "load" });
  await waitForScene(page, "LevelScene", 10);
  await page.waitForFunction(() => Module.ccall("SkyhopLevelState", "string", [], []) === "GamePlay",
                             { polling: 100, timeout: 60000 });
  await context.close();
});

test("a level list's pictures are fetched one by one from the page's folder when the list shows", async () => {
  const context = await browser.createBrowserContext();
  const page = await openPage(context);
  // The pictures are held back until the list has been seen without them.
  await page.setRequestInterception(true);
  const held = [];
  let holding = true;
  page.on("request", (r) => {
    if (holding && r.url().includes("/Levels/Logos/")) held.push(r);
    else r.continue();
  });
  await page.goto(base + "/play/", { waitUntil: "load" });
  await waitForScene(page, "MainScene", settle);
  assert.deepEqual(held.map((r) => r.url()), [], "the menu asked for level pictures");

  await clickWidget(page, "LevelsButton");
  await waitForScene(page, "Levels2018Scene", settle);
  await clickWidget(page, "Levels_1_Group_Button");
  await waitFor(page, "the list's items", "SkyhopLevelItems", undefined, (s) => s.startsWith("2018_1:0"));
  await page.waitForFunction((n) => Module.skyhopFrames >= n, { polling: 50 },
                             (await page.evaluate(() => Module.skyhopFrames)) + 10);
  const logo = "Levels_1_List/Levels/Viewport/Content/LevelItem/Picture/LogoImage";
  const rect = (await ask(page, "SkyhopWidgetRect", logo)).split(" ").map(Number);
  assert.equal(rect.length, 4, `no picture frame at ${logo}`);
  const region = () => page.evaluate(([x, y, w, h]) => {
    // The middle half of the picture's frame: the picture keeps its aspect inside it.
    const src = document.getElementById("canvas");
    const c = document.createElement("canvas");
    c.width = Math.round(w / 2);
    c.height = Math.round(h / 2);
    c.getContext("2d").drawImage(src, x + w / 4, y + h / 4, w / 2, h / 2, 0, 0, c.width, c.height);
    const px = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    const mean = [0, 0, 0];
    for (let i = 0; i < px.length; i += 4) for (let k = 0; k < 3; ++k) mean[k] += px[i + k];
    return mean.map((m) => m / (px.length / 4));
  }, rect);
  const standIn = await region();

  const urls = held.map((r) => r.url());
  assert.ok(urls.includes(base + "/play/assets/Levels/Logos/2018_1.png"), `pictures asked for: ${urls.join(" ")}`);
  assert.equal(new Set(urls).size, urls.length, "a picture was asked for twice");
  assert.ok(urls.every((u) => u.endsWith(".png")), "the pictures came as a package");
  holding = false;
  for (const r of held) r.continue();
  await waitFor(page, "2018_1's picture", "SkyhopLevelItems", undefined, (s) => s.startsWith("2018_1:1"));
  await page.waitForFunction((n) => Module.skyhopFrames >= n, { polling: 50 },
                             (await page.evaluate(() => Module.skyhopFrames)) + 10);
  const drawn = await region();
  // The picture itself, decoded by the browser, has the colours the frame now shows.
  const picture = await page.evaluate(async (url) => {
    const image = await createImageBitmap(await (await fetch(url)).blob());
    const c = document.createElement("canvas");
    c.width = Math.round(image.width / 2);
    c.height = Math.round(image.height / 2);
    c.getContext("2d").drawImage(image, image.width / 4, image.height / 4, image.width / 2, image.height / 2,
                                 0, 0, c.width, c.height);
    const px = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    const mean = [0, 0, 0];
    for (let i = 0; i < px.length; i += 4) for (let k = 0; k < 3; ++k) mean[k] += px[i + k];
    return mean.map((m) => m / (px.length / 4));
  }, base + "/play/assets/Levels/Logos/2018_1.png");
  const distance = (a, b) => Math.max(...a.map((v, i) => Math.abs(v - b[i])));
  assert.ok(distance(drawn, picture) < 24,
            `the frame shows ${drawn.map(Math.round)}, the picture is ${picture.map(Math.round)}`);
  assert.ok(distance(standIn, drawn) > 8, `the frame looked the same before the picture came (${standIn.map(Math.round)})`);
  await context.close();
});

const packPanel = "Canvas/SafeArea/DetailLevelPack/Panel/";
// The main menu's way to the downloadable packs, and the detail of the sample root's "Sky Ridge".
async function openSkyRidge(page) {
  await waitForScene(page, "MainScene", settle);
  await clickWidget(page, "Menu/CommunityLevelsButton");
  await clickWidget(page, "LevelsAlert/Panel/ExternalLevelsButton");
  await waitForScene(page, "ExternalCommunityLevelsManagerScene", settle);
  await clickText(page, "Sky Ridge");
}

test("a downloadable pack comes from the page's server and is still stored after a reload", async () => {
  const context = await browser.createBrowserContext();
  const page = await openPage(context);
  const asked = [];
  page.on("request", (r) => asked.push(r.url()));
  await page.goto(base + "/play/", { waitUntil: "load" });
  await openSkyRidge(page);
  await shown(page, packPanel + "DownloadPackButton");
  await clickWidget(page, packPanel + "DownloadPackButton");
  await shown(page, packPanel + "PlayButton");
  assert.ok(asked.includes(base + "/packs/skyridge-1.zip"), "the archive was not fetched from the page's server");

  asked.length = 0;
  await reloadWhenSaved(page);
  await openSkyRidge(page);
  await shown(page, packPanel + "PlayButton");
  assert.equal(await ask(page, "SkyhopWidgetRect", packPanel + "DownloadPackButton"), "", "offered for download again");
  assert.ok(!asked.some((u) => u.endsWith(".zip")), "the stored pack was fetched again");
  await context.close();
});

test("a downloaded pack's levels are listed and play", async () => {
  const context = await browser.createBrowserContext();
  const page = await openPage(context);
  await page.goto(base + "/play/", { waitUntil: "load" });
  await openSkyRidge(page);
  await clickWidget(page, packPanel + "DownloadPackButton");
  await shown(page, packPanel + "PlayButton");
  await clickWidget(page, packPanel + "PlayButton");
  await pause(2000);
  assert.deepEqual(page.skyhopConsole.filter((l) => l.startsWith("[pageerror]")), []);
  await waitForScene(page, "CommunityLevelsScene", settle, 15000);
  const items = await waitFor(page, "the pack's levels", "SkyhopLevelItems", undefined, (s) => s !== "");
  assert.ok(items.split(" ")[0].startsWith("skyridge_1:"), `levels listed: ${items}`);
  await clickText(page, "Level 1");
  await clickWidget(page, "Canvas/SafeArea/DetailCommunityLevel/Panel/PlayButton");
  await waitForScene(page, "LevelScene", 10);
  await page.waitForFunction(() => Module.ccall("SkyhopLevelState", "string", [], []) === "GamePlay",
                             { polling: 100, timeout: 60000 });
  await context.close();
});

// The builder's script builds what a player builds by hand: a tower of blocks flown up beside the start
// (big enough for review), a finish on top, then the save.
function towerScript(presses) {
  const lines = ["at 0.000 look -90", "at 0.000 hold right", "at 0.170 release right", "at 0.300 hold run",
                 "at 0.300 hold up"];
  let t = 0.4;
  for (let i = 0; i < presses; ++i, t += 0.05) lines.push(`at ${t.toFixed(3)} press place`);
  lines.push(`at ${t.toFixed(3)} release up`, `at ${t.toFixed(3)} release run`);
  t += 0.3;
  for (const [dt, command] of [[0, "click CurrentBlockButton"], [0.2, "click BlockItem21"], [0.4, "press place"],
                               [0.6, "click PauseButton"], [0.8, "click ExitAndSaveButton"],
                               [1.0, "click YesButton"], [2.5, "end"]])
    lines.push(`at ${(t + dt).toFixed(3)} ${command}`);
  return lines.join("\n");
}

test("a level built in the page is sent for review with the keyboard and the mouse, and the review queue holds it", async () => {
  const context = await browser.createBrowserContext();
  const page = await openPage(context);
  const asked = [];
  page.on("request", (r) => asked.push(r.method() + " " + r.url()));
  // After "#": a script this long would not fit in the request line a server takes.
  await page.goto(base + "/play/?build=new#script=" + encodeURIComponent(towerScript(380)), { waitUntil: "load" });
  await page.waitForFunction(() => typeof Module !== "undefined" && Module.skyhopScriptDone === true,
                             { polling: 100, timeout: 180000 });
  assert.equal(await page.evaluate(() => Module.skyhopScriptProblems), "");

  await reloadWhenSaved(page);
  await waitForScene(page, "MainScene", settle);
  await clickWidget(page, "BuildingGameButton");
  await waitForScene(page, "BuildingGameMyLevelsScene", settle);
  await clickText(page, "My level 1");
  await clickWidget(page, "Canvas/SafeArea/LevelActions/UploadToServerButton");
  const form = "Canvas/SafeArea/UploadLevelPanel/Panel/";
  await shown(page, form + "LevelNameInputField");
  // A name of this run's own, whatever else the queue holds.
  const name = `Sky tower ${process.pid}`;
  for (const [field, text] of [["LevelNameInputField", name], ["YourNameInputField", "Ann"],
                               ["ShortDescriptionInputField", "Up and up"]]) {
    await clickWidget(page, form + field);
    await page.keyboard.type(text, { delay: 30 });
    await pause(200);
  }
  await clickWidget(page, form + "TermsOfUseButton");
  await shown(page, "TermsOfUsePanel");
  await clickWidget(page, "TermsOfUsePanel/Panel/BackButton");
  await clickWidget(page, form + "UploadButton");
  await waitFor(page, "the thanks for the upload", "SkyhopTextCenter",
                "Your level has been sent for review. Thank you!", (c) => c !== "", 60000);
  assert.ok(asked.includes("POST " + base + "/api/uploads"), `no upload to the page's server: ${asked.join(" ")}`);

  const { stdout } = await promisify(execFile)(process.env.SKYHOP_WEB_SERVER,
    ["review", "list", "--root", process.env.SKYHOP_WEB_ROOT, "--db", process.env.SKYHOP_WEB_DB]);
  const rows = stdout.split("\n").filter((l) => l.endsWith("\t" + name));
  assert.equal(rows.length, 1, `review list:\n${stdout}`);
  assert.match(rows[0], /\tpending\t.*\tAnn\t/);
  await context.close();
});
