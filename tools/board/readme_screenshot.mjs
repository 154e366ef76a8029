// Takes the README's picture of the board: the engine plays both sides of a
// renju game for 14 moves at 0.3 s a move (so the score graph has a point
// for each), then analyses the position with three best moves for three
// seconds; cells in the players' notation, the move list beside the board.
//   node tools/board/readme_screenshot.mjs docs/board.png
import { launchChromium, startBoardServer } from "./browser_support.mjs";

const out = process.argv[2] || "board.png";
const MOVES = 14;

const server = await startBoardServer();
const browser = await launchChromium();
try {
  const page = await (await browser.newContext({ viewport: { width: 1000, height: 860 } })).newPage();
  await page.goto(server.url);
  await page.waitForSelector("body[data-moves='0']");
  await page.selectOption("#time", "300");
  await page.setChecked("#engine-black", true);
  await page.setChecked("#engine-white", true);
  await page.click("#new");
  await page.waitForFunction((n) => Number(document.body.dataset.moves) >= n, MOVES, { timeout: 60000 });
  await page.setChecked("#engine-black", false);
  await page.setChecked("#engine-white", false);
  await page.waitForSelector("body[data-thinking=''][data-pending='0']");
  await page.fill("#nbest", "3");
  await page.dispatchEvent("#nbest", "change");
  await page.waitForSelector("body[data-pending='0']");
  await page.click("#analyse");
  await page.waitForTimeout(3000);
  await page.screenshot({ path: out });
  await page.click("#stop");
} finally {
  await browser.close();
  await server.stop();
}
