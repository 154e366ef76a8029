// The board page in a real headless Chromium, against the real engine: the
// test starts its own board server (a free port on 127.0.0.1), opens the
// page and plays, analyses, stops, undoes, sets up a position, saves and
// loads games in each format, browses and branches, switches the notation,
// draws the score graph, opens games by swap2, balances positions and kills
// the engine, looking only at what the page shows.
// Screenshots go to build/board-test/ (BOARD_SCREENSHOTS to change it).
//
// Needs Debian's chromium (CHROMIUM, default /usr/bin/chromium), the built
// engine (PEBBLON_ENGINE, default build/pbrain-pebblon) and playwright-core
// (npm ci in tools/board).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { launchChromium, root, startBoardServer } from "./browser_support.mjs";

const shots = process.env.BOARD_SCREENSHOTS || path.join(root, "build", "board-test");
const WAIT = 20000;   // ms for anything the engine has to do

let server;
let baseUrl;
let browser;
const requested = [];

before(async () => {
  mkdirSync(shots, { recursive: true });
  // Each test opens a page of its own; a closed page's session lingers a few seconds.
  server = await startBoardServer(["--linger", "5", "--max-sessions", "8"]);
  baseUrl = server.url;
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.stop();
  // Nothing the page loaded came from anywhere but the board server.
  assert.ok(requested.length > 0);
  for (const url of requested) assert.ok(url.startsWith(baseUrl), "the page fetched " + url);
});

async function openPage() {
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 }, acceptDownloads: true });
  const page = await context.newPage();
  page.on("request", (request) => requested.push(request.url()));
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(baseUrl);
  await page.waitForSelector("body[data-moves='0']");
  return { page, context, errors };
}

const cell = (page, x, y) => page.locator(`rect.cell[data-x="${x}"][data-y="${y}"]`);
// n stones shown and no request of the page under way (a click before its
// answer would be refused as a flood).
const moves = (page, n) => page.waitForSelector(`body[data-moves='${n}'][data-pending='0']`, { timeout: WAIT });
const message = (page, text) => page.locator("#messages li", { hasText: text }).first().waitFor({ timeout: WAIT });

async function newGame(page, { engineBlack = false, engineWhite = true, time = "300", rule = "2", opening = "normal" } = {}) {
  await page.selectOption("#opening", opening);
  await page.selectOption("#rule", rule);
  await page.selectOption("#time", time);
  await page.setChecked("#engine-black", engineBlack);
  await page.setChecked("#engine-white", engineWhite);
  await page.click("#new");
  await page.waitForSelector("body[data-pending='0']");
  // An engine that opens by swap2 places three stones at once.
  await moves(page, engineBlack ? (opening === "swap2" ? 3 : 1) : 0);
}

test("a game against the engine: a move, its reply with its line, a refused click, undo", async () => {
  const { page, context, errors } = await openPage();
  await newGame(page);
  await cell(page, 7, 7).click();
  await moves(page, 2);                                  // the engine has answered
  assert.equal(await page.locator("circle.stone.black").count(), 1);
  assert.equal(await page.locator("circle.stone.white").count(), 1);
  assert.equal(await page.locator("#last-move").count(), 1);
  const line = page.locator("#lines tbody.line").first();
  assert.match(await line.locator("td.depth").textContent(), /^\d+-\d+$/);    // depth-seldepth
  assert.match(await line.locator("td.pv").textContent(), /^[a-o]\d+/);     // the players' notation
  assert.match(await page.textContent("#search-title"), /Its move 2 \(white to play\): done/);

  await cell(page, 7, 7).click();                        // taken: refused with a message
  await message(page, "h8 is already taken");
  assert.equal(await page.getAttribute("body", "data-moves"), "2");

  await page.click("#undo");                             // the reply and the move go
  await moves(page, 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test("analysis: live lines, best moves, stop, and the engine restarted after it dies", async () => {
  const { page, context, errors } = await openPage();
  await newGame(page, { engineWhite: false });
  for (const [x, y, n] of [[7, 7, 1], [8, 8, 2], [8, 6, 3]]) {
    await cell(page, x, y).click();
    await moves(page, n);
  }
  await page.fill("#nbest", "3");
  await page.dispatchEvent("#nbest", "change");
  await page.click("#analyse");
  await page.waitForSelector("body[data-thinking='analysis']");
  await page.waitForFunction(() => document.querySelectorAll("#lines tbody.line").length === 3, null, { timeout: WAIT });
  // The depth shown grows while the engine thinks.
  const first = Number((await page.locator("#lines td.depth").first().textContent()).split("-")[0]);
  await page.waitForFunction((d) => Number(document.querySelector("#lines td.depth").textContent.split("-")[0]) > d,
                             first, { timeout: WAIT });
  assert.equal(await page.locator("text.hint-label").count(), 3);
  await page.screenshot({ path: path.join(shots, "board-analysis.png") });
  await page.click("#stop");
  await page.waitForSelector("body[data-thinking='']", { timeout: WAIT });
  assert.match(await page.textContent("#search-title"), /Analysis 4 \(white to play\): done; best [a-o]\d+$/);
  assert.equal(await page.getAttribute("body", "data-moves"), "3");   // an analysis plays nothing

  // Kill the engine (the board server's child) and see the page say so.
  // Kill this page's engine: the board server's newest child.
  const pid = execFileSync("pgrep", ["-n", "-P", String(server.process.pid)]).toString().trim();
  process.kill(Number(pid), "SIGKILL");
  await message(page, "The engine failed (crashed (exit status -9))");
  await message(page, "The engine is running again");
  await page.click("#analyse");
  await page.waitForSelector("body[data-thinking='analysis']");
  await page.click("#stop");
  await page.waitForSelector("body[data-thinking='']", { timeout: WAIT });
  assert.deepEqual(errors, []);
  await context.close();
});

test("a set-up position shows black's forbidden point, and playing it ends the game", async () => {
  const { page, context, errors } = await openPage();
  await newGame(page, { engineWhite: false });
  await page.click("#setup");
  for (const [x, y] of [[5, 7], [6, 7], [7, 5], [7, 6]]) await cell(page, x, y).click();
  await page.check("input[name=setup-colour][value=white]");
  for (const [x, y] of [[0, 0], [0, 2], [0, 4], [14, 14]]) await cell(page, x, y).click();
  await page.click("#setup-done");
  await moves(page, 8);
  await page.waitForSelector("body[data-thinking='analysis']");   // the engine analyses it at once
  await page.waitForSelector("line.forbid", { timeout: WAIT });    // the double three at h8
  await page.screenshot({ path: path.join(shots, "board-setup.png") });
  assert.equal(await page.locator("line.forbid").count(), 2);      // one cross: two strokes
  await cell(page, 7, 7).click();                                  // stops the analysis if it still runs
  await page.waitForFunction(() => document.getElementById("status").textContent.includes("double three"));
  assert.equal(await page.textContent("#status"), "White wins: black played a forbidden double three at h8");
  await page.screenshot({ path: path.join(shots, "board-forbidden.png") });
  await cell(page, 9, 9).click();
  await message(page, "the game is over");
  assert.deepEqual(errors, []);
  await context.close();
});

test("a game saved as a move list loads again, and a reloaded page keeps its game", async () => {
  const { page, context, errors } = await openPage();
  await newGame(page, { engineBlack: true, engineWhite: false, time: "100" });
  await cell(page, 2, 12).click();
  await moves(page, 3);
  await page.screenshot({ path: path.join(shots, "board-game.png") });
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save")]);
  const saved = await download.path();
  const text = readFileSync(saved, "utf-8");
  assert.match(text, /^size 15$/m);
  assert.match(text, /^rule 2$/m);
  const shown = await page.evaluate(() => [...document.querySelectorAll("circle.stone")].map((s) => s.dataset.stone));

  await newGame(page, { engineWhite: false });   // nobody answers the loaded game: it stays as saved
  await page.setInputFiles("#load", saved);
  await moves(page, 3);
  const loaded = await page.evaluate(() => [...document.querySelectorAll("circle.stone")].map((s) => s.dataset.stone));
  assert.deepEqual(loaded, shown);
  await page.reload();                             // the page comes back to its session
  await moves(page, 3);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll("circle.stone")].map((s) => s.dataset.stone)),
                   shown);
  await page.setInputFiles("#load", { name: "bad.txt", mimeType: "text/plain", buffer: Buffer.from("7,7 7,7\n") });
  await message(page, "line 1: 7,7 is already taken");
  assert.equal(await page.getAttribute("body", "data-moves"), "3");
  assert.deepEqual(errors, []);
  await context.close();
});

const stonesShown = (page) => page.evaluate(() => [...document.querySelectorAll("circle.stone")].map((s) => s.dataset.stone));
const view = (page, n) => page.waitForSelector(`body[data-view='${n}'][data-pending='0']`, { timeout: WAIT });

async function saved(page, format) {
  await page.selectOption("#save-format", format);
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save")]);
  return { file: await download.path(), name: download.suggestedFilename() };
}

test("the notation switch: labels, move list and messages in h8 or 7,7, remembered", async () => {
  const { page, context, errors } = await openPage();
  await newGame(page, { engineWhite: false });
  for (const [x, y, n] of [[7, 7, 1], [8, 6, 2]]) {
    await cell(page, x, y).click();
    await moves(page, n);
  }
  const labels = () => page.evaluate(() => ["column", "row"].map((kind) =>
    // Each label stands on both sides: every other one, once round.
    [...document.querySelectorAll(`text.label.${kind}`)].filter((_, i) => i % 2 === 0).map((t) => t.textContent).join(" ")));
  const list = () => page.evaluate(() => [...document.querySelectorAll("#move-list li:not(.start) button")].map((b) => b.textContent));
  assert.deepEqual(await labels(), ["a b c d e f g h i j k l m n o", "15 14 13 12 11 10 9 8 7 6 5 4 3 2 1"]);
  assert.deepEqual(await list(), ["h8", "i9"]);
  await cell(page, 8, 6).click();
  await message(page, "i9 is already taken");

  await page.selectOption("#notation", "numbers");
  assert.deepEqual(await labels(), ["0 1 2 3 4 5 6 7 8 9 10 11 12 13 14", "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14"]);
  assert.deepEqual(await list(), ["7,7", "8,6"]);
  assert.equal(await page.locator("#messages li").first().textContent(), "8,6 is already taken");
  await page.reload();                                   // the choice is remembered
  await moves(page, 2);
  assert.equal(await page.inputValue("#notation"), "numbers");
  assert.deepEqual(await list(), ["7,7", "8,6"]);
  await page.selectOption("#notation", "letters");
  assert.deepEqual(await list(), ["h8", "i9"]);
  assert.deepEqual(errors, []);
  await context.close();
});

test("engine against engine: the score graph, a point clicked, the game saved as .psq and a move string", async () => {
  const { page, context, errors } = await openPage();
  await page.selectOption("#level", "3");
  await page.selectOption("#time", "100");
  await page.setChecked("#engine-black", true);         // the engine starts at once: its moves come fast
  await page.setChecked("#engine-white", true);
  await page.click("#new");
  await page.waitForFunction(() => Number(document.body.dataset.moves) >= 5, null, { timeout: WAIT });
  await page.setChecked("#engine-black", false);
  await page.setChecked("#engine-white", false);
  await page.waitForSelector("body[data-thinking=''][data-pending='0']", { timeout: WAIT });
  const count = Number(await page.getAttribute("body", "data-moves"));
  // A point for each move the engine searched: the positions after 0 .. count-1 moves, and the last
  // position too when the engine was already thinking about it as the sides were taken over.
  const points = await page.evaluate(() => [...document.querySelectorAll("#graph circle.point")].map((c) => Number(c.dataset.index)));
  const searched = [...Array(count).keys()];
  assert.ok([JSON.stringify(searched), JSON.stringify([...searched, count])].includes(JSON.stringify(points)),
            `points at ${points} after ${count} moves`);
  await page.screenshot({ path: path.join(shots, "board-graph.png") });
  await page.locator("#graph rect.graph-hit[data-index='2']").click();
  await view(page, 2);
  assert.equal(await page.locator("circle.stone").count(), 2);
  assert.equal(await page.locator("#move-list button.current").textContent(), await page.locator("#move-list li:not(.start) button").nth(1).textContent());
  assert.equal(await page.locator("#graph circle.point.current").count(), 1);
  const shown = await page.evaluate(() => [...document.querySelectorAll("#move-list li:not(.start) button")].map((b) => b.textContent));

  const psq = await saved(page, "psq");
  assert.equal(psq.name, "pebblon-game.psq");
  const psqText = readFileSync(psq.file, "utf-8");
  assert.match(psqText, /^Piskvorky 15x15, 11:11, 0\n(\d+,\d+,0\n){5,}$/);
  const string = await saved(page, "moves");
  const stringText = readFileSync(string.file, "utf-8");
  assert.equal(stringText, shown.join("") + "\n");

  for (const [file, name] of [[psq.file, "game.psq"], [string.file, "moves.txt"]]) {
    await newGame(page, { engineWhite: false });
    await page.setInputFiles("#load", { name, mimeType: "text/plain", buffer: readFileSync(file) });
    await moves(page, count);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll("#move-list li:not(.start) button")].map((b) => b.textContent)), shown);
  }
  await newGame(page, { engineWhite: false });           // the paste box reads a move string too
  await page.fill("#paste", shown.join(" "));
  await page.click("#paste-load");
  await moves(page, count);
  assert.equal(await page.inputValue("#paste"), "");
  assert.deepEqual(errors, []);
  await context.close();
});

test("browsing with the keys, then playing on from an earlier move after the confirmation", async () => {
  const { page, context, errors } = await openPage();
  await newGame(page, { engineWhite: false });
  await page.fill("#paste", "h8 i9 h9 h10 g8");
  await page.click("#paste-load");
  await moves(page, 5);
  await view(page, 5);
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  await view(page, 3);
  assert.deepEqual(await stonesShown(page), ["7,7", "8,6", "7,6"]);
  assert.match(await page.textContent("#status"), /^Move 3 of 5: White to move/);
  await page.keyboard.press("Home");
  await view(page, 0);
  await page.keyboard.press("End");
  await view(page, 5);
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowRight");
  await view(page, 4);

  let asked = null;
  page.once("dialog", (dialog) => { asked = dialog.message(); dialog.dismiss(); });
  await cell(page, 3, 3).click();                      // declined: nothing changes
  assert.equal(asked, "Play here and throw away the 1 later move?");
  await view(page, 4);
  await page.keyboard.press("ArrowLeft");
  await view(page, 3);
  page.once("dialog", (dialog) => { asked = dialog.message(); dialog.accept(); });
  await cell(page, 3, 3).click();
  await moves(page, 4);
  assert.equal(asked, "Play here and throw away the 2 later moves?");
  await view(page, 4);
  assert.deepEqual(await stonesShown(page), ["7,7", "8,6", "7,6", "3,3"]);
  assert.match(await page.textContent("#status"), /^Black to move \(you\)/);

  // A bad file: its message names the line, and the game stays.
  await page.setInputFiles("#load", { name: "bad.psq", mimeType: "text/plain",
                                       buffer: Buffer.from("Piskvorky 15x15, 11:11, 0\n8,8,0\n8,8,0\n-1\n") });
  await message(page, "line 3: 8,8 is already taken");
  assert.equal(await page.getAttribute("body", "data-moves"), "4");
  assert.deepEqual(await stonesShown(page), ["7,7", "8,6", "7,6", "3,3"]);
  await page.screenshot({ path: path.join(shots, "board-branch.png") });
  assert.deepEqual(errors, []);
  await context.close();
});

const status = (page) => page.textContent("#status");
const shownButtons = (page) => page.evaluate(() =>
  [...document.querySelectorAll("#swap2-choices button")].filter((b) => b.offsetParent !== null).map((b) => b.textContent));

// Once the opening is over and it is the person's move: a move far from the
// opening, and the engine's reply.
async function playOn(page) {
  await page.waitForFunction(() => document.body.dataset.swap2 === "" && document.body.dataset.thinking === "" &&
                             document.body.dataset.pending === "0", null, { timeout: WAIT });
  assert.match(await status(page), /^(Black|White) to move \(you\)$/);
  assert.equal(await page.isHidden("#swap2-choices"), true);
  const count = Number(await page.getAttribute("body", "data-moves"));
  await cell(page, 2, 12).click();
  await moves(page, count + 2);
}

test("swap2: the person opens, the engine chooses, and the game goes on by its choice", async () => {
  const { page, context, errors } = await openPage();
  await newGame(page, { opening: "swap2", time: "100" });
  assert.equal(await status(page), "Swap2, opener (you): place the three opening stones: black, white, black (0 of 3 placed)");
  for (const [x, y, n] of [[7, 7, 1], [8, 8, 2], [6, 6, 3]]) {
    await cell(page, x, y).click();
    await moves(page, n);
  }
  // The engine takes black, stays white with the fourth stone, or places two more for the person to choose.
  await page.waitForFunction(() => document.body.dataset.thinking === "" &&
                             ["", "final person"].includes(document.body.dataset.swap2), null, { timeout: WAIT });
  const title = await page.textContent("#search-title");
  const count = Number(await page.getAttribute("body", "data-moves"));
  if (count === 5) {
    assert.match(title, /^Swap2 with 3 stones: done; it places [a-o]\d+ [a-o]\d+ \(\d+ weighed\)$/);
    assert.equal(await status(page), "Swap2, opener (you): take black, or take white and play the sixth stone");
    assert.deepEqual(await shownButtons(page), ["Take black", "Take white and play the sixth stone"]);
    await page.click("#swap2-black");                  // the engine, white, plays the sixth stone
    await moves(page, 6);
    await message(page, "Swap2: black for you, white for the engine; white plays the sixth stone.");
  } else if (count === 4) {
    assert.match(title, /^Swap2 with 3 stones: done; it places [a-o]\d+ \(\d+ weighed\)$/);
    await message(page, "Swap2: black for you, white for the engine; white plays the fourth stone.");
  } else {
    assert.equal(count, 3);
    assert.match(title, /^Swap2 with 3 stones: done; it takes black \(\d+ weighed\)$/);
    await message(page, "Swap2: black for the engine, white for you; white plays the fourth stone.");
  }
  assert.ok(await page.locator("#weighings tbody tr").count() >= 1);
  await playOn(page);
  assert.deepEqual(errors, []);
  await context.close();
});

test("swap2: the engine opens and the person's choices are buttons", async () => {
  const { page, context, errors } = await openPage();
  await newGame(page, { opening: "swap2", engineBlack: true, engineWhite: false, time: "100" });
  await page.waitForSelector("body[data-swap2='choose person'][data-pending='0']", { timeout: WAIT });
  assert.equal(await status(page), "Swap2, second player (you): take black, take white and play the fourth stone, " +
                                   "or place two more stones");
  assert.deepEqual(await shownButtons(page),
                   ["Take black", "Take white and play the fourth stone", "Place two more stones"]);
  await page.screenshot({ path: path.join(shots, "board-swap2.png") });
  const opening = await stonesShown(page);
  assert.equal((await page.textContent("#search-title")).startsWith("Swap2 with 0 stones: done; it places"), true);
  await cell(page, 0, 0).click();                      // a stone before the choice: refused
  await message(page, "choose first (swap2)");
  await page.click("#swap2-two");
  await page.waitForSelector("body[data-swap2='two person'][data-pending='0']");
  assert.deepEqual(await shownButtons(page), []);
  assert.equal(await status(page), "Swap2, second player (you): place two more stones: white, then black (0 of 2 placed)");
  await cell(page, 0, 14).click();
  await moves(page, 4);
  await cell(page, 14, 0).click();
  await moves(page, 5);
  // The engine takes black (the person plays the sixth stone) or white and the sixth stone.
  await message(page, "Swap2: black for");
  assert.deepEqual((await stonesShown(page)).slice(0, 5), [...opening, "0,14", "14,0"]);
  await playOn(page);

  await newGame(page, { opening: "swap2", engineBlack: true, engineWhite: false, time: "100" });
  await page.waitForSelector("body[data-swap2='choose person'][data-pending='0']", { timeout: WAIT });
  await page.click("#swap2-black");                    // the engine, white, plays the fourth stone
  await moves(page, 4);
  await message(page, "Swap2: black for you, white for the engine; white plays the fourth stone.");
  assert.equal(await status(page), "Black to move (you)");
  assert.deepEqual(errors, []);
  await context.close();
});

test("balance: one move or a pair marked on the board, with the candidates closest to level", async () => {
  const { page, context, errors } = await openPage();
  await newGame(page, { engineWhite: false, time: "300" });
  for (const [x, y, n] of [[7, 7, 1], [8, 6, 2]]) {
    await cell(page, x, y).click();
    await moves(page, n);
  }
  const marks = (page) => page.evaluate(() => [...document.querySelectorAll("circle.balance")].map((c) => c.dataset.cell));
  // (what to balance with, the marks' labels: black is to move, so it plays the first)
  const cases = [["2", ["B", "W"], "a pair of moves"], ["1", ["B"], "one move"]];
  for (const [count, labels, what] of cases) {
    await page.selectOption("#balance-count", count);
    await page.click("#balance");
    await page.waitForFunction((n) => document.querySelectorAll("circle.balance").length === n &&
                               document.body.dataset.thinking === "", labels.length, { timeout: WAIT });
    const marked = await marks(page);
    assert.equal(new Set(marked).size, labels.length);
    for (const stone of await stonesShown(page)) assert.ok(!marked.includes(stone), `${stone} is marked`);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll("text.balance-label")].map((t) => t.textContent)),
                     labels);
    assert.match(await page.textContent("#search-title"),
                 new RegExp(`^Balance with ${what}, move 3 \\(black to play\\): done; level after [a-o]\\d+( [a-o]\\d+)? \\(\\d+ weighed\\)$`));
    assert.equal(await page.isVisible("#weighings"), true);
    assert.equal(await page.isHidden("#lines"), true);
    assert.ok(await page.locator("#weighings tbody tr").count() >= 1);
    assert.match(await page.locator("#weighings td.score").first().textContent(), /^([+-]?\d+|[+-]M\d+)$/);
    if (count === "2") await page.screenshot({ path: path.join(shots, "board-balance.png") });
  }
  assert.equal(await page.getAttribute("body", "data-moves"), "2");     // balancing plays nothing
  await cell(page, 2, 2).click();                       // a move: the marks go with the position
  await moves(page, 3);
  assert.deepEqual(await marks(page), []);
  assert.equal(await page.isVisible("#lines"), true);
  assert.deepEqual(errors, []);
  await context.close();
});
