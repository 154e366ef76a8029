// The board page. The server keeps the game and the engine; this page shows
// the state the server sends on its event stream and sends one request at a
// time, in order (a click on the board while one is under way is refused
// here, so a flood of clicks never reaches the server). The server's
// coordinates are the protocol's: x the column from the left, y the row from
// the top, both from 0; its messages write a cell as {x,y}. The page shows
// cells in the person's notation: the players' (a column letter, a row
// number from the bottom: h8 is 7,7 on 15x15) or the protocol's x,y.
//
// The page may show an earlier position of the game (browsing): the state's
// `view` counts the moves shown; a move there starts a new branch once the
// person agrees to lose the later moves.
//
// A game may open by swap2: the state's `swap2` says whose step it is and,
// when it is the person's, the choices offered, which the page shows as
// buttons. Balance asks the engine for the move (or pair of moves) after
// which the position shown is level: the answer is marked on the board and
// the candidates it found closest to level are listed with their scores.
"use strict";

const SVG = "http://www.w3.org/2000/svg";
const CELL = 36;           // board units between two lines
const MARGIN = 34;         // room for the coordinates around the grid
const SESSION_KEY = "pebblon-board-session";
const NOTATION_KEY = "pebblon-board-notation";
const LETTERS = "abcdefghijklmnopqrstuvwxyz";
const GRAPH = { width: 600, height: 150, pad: 22, scale: 400 };   // scale: a score that reaches 76% of the height
const SAVE_NAMES = { list: "pebblon-game.txt", psq: "pebblon-game.psq", moves: "pebblon-game-moves.txt" };

const page = {
  session: null,
  state: null,
  events: null,
  pending: 0,              // requests sent or waiting to be sent
  chain: Promise.resolve(),
  setup: null,             // while setting up: {black: [[x,y]...], white: [...]}
  noticesShown: new Set(),
  notation: localStorage.getItem(NOTATION_KEY) === "numbers" ? "numbers" : "letters",
  browsing: null,          // the position the last browse asked for
};

const $ = (id) => document.getElementById(id);

// -- talking to the server ----------------------------------------------------

async function post(path, body) {
  const response = await fetch(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  let reply;
  try {
    reply = await response.json();
  } catch (error) {
    reply = { ok: false, error: "the server answered " + response.status };
  }
  return reply;
}

async function openSession(resume) {
  const reply = await post("/api/session", resume ? { resume } : {});
  if (!reply.ok) {
    say("error", reply.error);
    $("status").textContent = reply.error;
    return;
  }
  if (resume && reply.session !== resume) say("warn", "The earlier board session had ended; this is a new one.");
  page.session = reply.session;
  sessionStorage.setItem(SESSION_KEY, page.session);
  saveLink();
  show(reply.state);
  listen();
}

function listen() {
  if (page.events) page.events.close();
  const events = new EventSource("/api/events?session=" + encodeURIComponent(page.session));
  page.events = events;
  events.addEventListener("state", (event) => show(JSON.parse(event.data)));
  events.addEventListener("closed", () => {
    events.close();
    say("warn", "The board session ended.");
  });
  events.onerror = () => {
    // The browser retries a dropped stream by itself; a stream refused for
    // good (the session is gone) needs a new session.
    if (events.readyState === EventSource.CONNECTING) {
      $("status").textContent = "The board server does not answer; trying again…";
    }
    if (events.readyState === EventSource.CLOSED && page.events === events) {
      page.events = null;
      setTimeout(() => openSession(page.session).catch(() => say("error", "The board server does not answer.")), 1000);
    }
  };
}

// Requests go out one after the other, in the order the person made them.
// A click on the board while requests are still under way is refused here:
// it would be judged against a position the person has not seen yet.
function send(action, fields = {}) {
  if (!page.session) return Promise.resolve({ ok: false });
  if (action === "move" && page.pending > 0) {
    say("warn", "Wait a moment: the last request is still being handled.");
    return Promise.resolve({ ok: false });
  }
  page.pending += 1;
  document.body.dataset.pending = page.pending;
  const result = page.chain.then(async () => {
    try {
      const reply = await post("/api/action", { session: page.session, action, ...fields });
      if (reply.state) show(reply.state);
      if (!reply.ok) say("error", reply.error);
      return reply;
    } catch (error) {
      say("error", "The board server does not answer (" + error.message + ").");
      return { ok: false };
    } finally {
      page.pending -= 1;
      document.body.dataset.pending = page.pending;
    }
  });
  page.chain = result;
  return result;
}

// -- messages -------------------------------------------------------------------

// The server's text with its cells ({x,y}) in the person's notation.
function cellText(text) {
  const size = page.state ? page.state.size : 15;
  return String(text).replace(/\{(\d+),(\d+)\}/g, (_, x, y) => cellName(Number(x), Number(y), size));
}

function cellName(x, y, size) {
  return page.notation === "letters" ? LETTERS[x] + (size - y) : `${x},${y}`;
}

function say(level, text) {
  const item = document.createElement("li");
  item.className = level;
  item.dataset.text = text;
  item.textContent = cellText(text);
  const list = $("messages");
  list.prepend(item);
  while (list.children.length > 8) list.lastChild.remove();
}

// -- drawing --------------------------------------------------------------------

function node(parent, name, attributes, text) {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (text !== undefined) element.textContent = text;
  parent.appendChild(element);
  return element;
}

const at = (i) => MARGIN + CELL / 2 + i * CELL;

function starPoints(size) {
  if (size < 9) return [];
  const edge = size >= 13 ? 3 : 2;
  const far = size - 1 - edge;
  const points = [[edge, edge], [far, edge], [edge, far], [far, far]];
  if (size % 2 === 1) points.push([(size - 1) / 2, (size - 1) / 2]);
  return points;
}

function drawBoard(state) {
  const size = state.size;
  const svg = $("board");
  const span = 2 * MARGIN + size * CELL;
  svg.setAttribute("viewBox", `0 0 ${span} ${span}`);
  svg.replaceChildren();
  node(svg, "rect", { class: "wood", x: 0, y: 0, width: span, height: span, rx: 6 });
  for (let i = 0; i < size; i++) {
    node(svg, "line", { class: "grid", x1: at(0), y1: at(i), x2: at(size - 1), y2: at(i) });
    node(svg, "line", { class: "grid", x1: at(i), y1: at(0), x2: at(i), y2: at(size - 1) });
    // Columns along the top and bottom, rows down both sides.
    const column = page.notation === "letters" ? LETTERS[i] : i;
    const row = page.notation === "letters" ? size - i : i;
    for (const x of [MARGIN / 2, span - MARGIN / 2]) node(svg, "text", { class: "label row", x, y: at(i) }, row);
    for (const y of [MARGIN / 2, span - MARGIN / 2]) node(svg, "text", { class: "label column", x: at(i), y }, column);
  }
  for (const [x, y] of starPoints(size)) node(svg, "circle", { class: "star", cx: at(x), cy: at(y), r: 3 });

  const shown = state.moves.slice(0, state.view);
  const atEnd = state.view === state.moves.length;
  const stones = page.setup ? setupMoves() : shown.map(([x, y], i) => ({
    x, y, colour: i % 2 === 0 ? "black" : "white", number: i >= state.setup ? i - state.setup + 1 : null,
  }));
  if (!page.setup && (state.result === null || !atEnd)) {
    for (const [x, y] of state.forbidden) {
      const d = CELL * 0.2;
      node(svg, "line", { class: "forbid", x1: at(x) - d, y1: at(y) - d, x2: at(x) + d, y2: at(y) + d });
      node(svg, "line", { class: "forbid", x1: at(x) - d, y1: at(y) + d, x2: at(x) + d, y2: at(y) - d });
    }
  }
  for (const stone of stones) {
    node(svg, "circle", { class: "stone " + stone.colour, cx: at(stone.x), cy: at(stone.y), r: CELL * 0.46,
                          "data-stone": `${stone.x},${stone.y}` });
    if (stone.number !== null) {
      node(svg, "text", { class: "number " + stone.colour, x: at(stone.x), y: at(stone.y) }, stone.number);
    }
  }
  if (!page.setup && shown.length > state.setup) {
    const [x, y] = shown[shown.length - 1];
    node(svg, "circle", { class: "last", cx: at(x), cy: at(y), r: CELL * 0.5, id: "last-move" });
  }
  if (!page.setup && atEnd && state.result && state.result.cell) {
    const [x, y] = state.result.cell;
    node(svg, "rect", { class: "end", x: at(x) - CELL / 2, y: at(y) - CELL / 2, width: CELL, height: CELL });
  }
  if (!page.setup && state.analysis) {
    for (const line of state.analysis.lines) {
      if (!line.pv.length) continue;
      const [x, y] = line.pv[0];
      if (shown.some(([mx, my]) => mx === x && my === y)) continue;
      node(svg, "circle", { class: "hint", cx: at(x), cy: at(y), r: CELL * 0.36 });
      node(svg, "text", { class: "hint-label", x: at(x), y: at(y) }, line.multipv);
    }
  }
  const analysis = state.analysis;
  if (!page.setup && analysis && analysis.purpose === "balance" && Array.isArray(analysis.answer)) {
    // The side to move plays the first cell, the other side the second.
    const colours = analysis.colour === "black" ? ["B", "W"] : ["W", "B"];
    analysis.answer.forEach(([x, y], i) => {
      node(svg, "circle", { class: "balance", cx: at(x), cy: at(y), r: CELL * 0.36, "data-cell": `${x},${y}` });
      node(svg, "text", { class: "balance-label", x: at(x), y: at(y) }, colours[i]);
    });
  }
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const cell = node(svg, "rect", { class: "cell", x: at(x) - CELL / 2, y: at(y) - CELL / 2,
                                       width: CELL, height: CELL, "data-x": x, "data-y": y });
      cell.addEventListener("click", () => clicked(x, y));
    }
  }
}

// -- the engine's lines -----------------------------------------------------------

function scoreText(score, colour) {
  if (!score) return "";
  if (score.kind === "win") return `${colour} wins in ${score.in}`;
  if (score.kind === "loss") return `${colour} loses in ${score.in}`;
  return (score.value > 0 ? "+" : "") + score.value;
}

function countText(n) {
  if (n === undefined || n === null) return "";
  if (n >= 1e9) return (n / 1e9).toFixed(1) + " G";
  if (n >= 1e6) return (n / 1e6).toFixed(1) + " M";
  if (n >= 1e3) return (n / 1e3).toFixed(0) + " k";
  return String(n);
}

// One tbody a line: its figures, then its moves on a row of their own. A
// swap2 or balance search shows what it weighed instead.
function showLines(state) {
  const analysis = state.analysis;
  const table = $("lines");
  for (const body of [...table.tBodies]) body.remove();
  const thinking = state.thinking;
  const weighing = analysis !== null && (analysis.purpose === "swap2" || analysis.purpose === "balance");
  table.hidden = weighing;
  $("weighings").hidden = !weighing;
  if (!analysis) {
    $("search-title").textContent = "";
    return;
  }
  const how = analysis.running ? (thinking && thinking.stopping ? "stopping…" : "thinking…") : "done";
  if (weighing) {
    showWeighings(state, how);
    return;
  }
  const what = analysis.purpose === "move" ? "Its move" : "Analysis";
  let title = `${what} ${analysis.move_number} (${analysis.colour} to play): ${how}`;
  if (!analysis.running && analysis.best) title += `; best ${cellName(...analysis.best, state.size)}`;
  $("search-title").textContent = title;
  for (const line of analysis.lines) {
    const body = table.createTBody();
    body.className = "line";
    const figures = body.insertRow();
    const bound = line.bound ? (line.bound === "lower" ? " ≥" : " ≤") : "";
    const cells = [
      ["multipv", line.multipv], ["depth", `${line.depth}-${line.seldepth}`],
      ["score", scoreText(line.score, analysis.colour) + bound], ["nodes", countText(line.nodes)],
      ["speed", line.nodes_per_ms === undefined ? "" : countText(line.nodes_per_ms * 1000) + "/s"],
      ["time", line.time_ms === undefined ? "" : (line.time_ms / 1000).toFixed(1) + " s"],
    ];
    for (const [name, text] of cells) {
      const cell = figures.insertCell();
      cell.className = name;
      cell.textContent = text;
    }
    const moves = body.insertRow().insertCell();
    moves.className = "pv";
    moves.colSpan = cells.length;
    moves.textContent = line.pv.map(([x, y]) => cellName(x, y, state.size)).join(" ");
  }
}

const cellsText = (cells, size) => cells.map(([x, y]) => cellName(x, y, size)).join(" ");

// A weighing's score as the engine gives it: signed, or a win or loss in so many moves.
function weighingScore(score) {
  return score.kind === "value" ? (score.value > 0 ? "+" : "") + score.value : score.text;
}

// The swap2 or balance search: its answer, and the candidates closest to level.
function showWeighings(state, how) {
  const analysis = state.analysis;
  const answer = analysis.answer;
  let title;
  if (analysis.purpose === "swap2") {
    title = `Swap2 with ${analysis.stones} stones: ${how}`;
    if (answer === "swap") title += "; it takes black";
    else if (answer) title += `; it places ${cellsText(answer, state.size)}`;
  } else {
    const what = analysis.count === 1 ? "one move" : "a pair of moves";
    title = `Balance with ${what}, move ${analysis.move_number} (${analysis.colour} to play): ${how}`;
    if (answer) title += `; level after ${cellsText(answer, state.size)}`;
  }
  $("search-title").textContent = `${title} (${analysis.weighed} weighed)`;
  const table = $("weighings");
  for (const body of [...table.tBodies]) body.remove();
  const body = table.createTBody();
  const chosen = JSON.stringify(answer);
  for (const weighed of analysis.closest) {
    const row = body.insertRow();
    if (JSON.stringify(weighed.cells) === chosen) row.className = "answer";
    const cells = [["cells", cellsText(weighed.cells, state.size)], ["score", weighingScore(weighed.score)],
                   ["depth", weighed.depth], ["round", weighed.round === null ? "" : weighed.round]];
    for (const [name, text] of cells) {
      const cell = row.insertCell();
      cell.className = name;
      cell.textContent = text;
    }
  }
}

// -- the moves and the score graph -------------------------------------------------

// One item a move (the set-up stones as one item first); a click goes there.
function showMoveList(state) {
  const list = $("move-list");
  list.replaceChildren();
  const item = (index, text, title) => {
    const entry = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = text;
    button.title = title;
    button.dataset.index = index;
    if (index === state.view) button.className = "current";
    button.addEventListener("click", () => browse(index));
    entry.appendChild(button);
    list.appendChild(entry);
    return entry;
  };
  const start = item(state.setup, state.setup ? `set-up position (${state.setup} stones)` : "start", "The position before the first move");
  start.className = "start";
  for (let i = state.setup; i < state.moves.length; i++) {
    const [x, y] = state.moves[i];
    item(i + 1, cellName(x, y, state.size), `Move ${i + 1 - state.setup}, ${i % 2 === 0 ? "black" : "white"}`);
  }
  const current = list.querySelector("button.current");
  if (current && list.scrollHeight > list.clientHeight) {
    list.scrollTop = current.offsetTop - list.offsetTop - list.clientHeight / 2;
  }
}

// A score for black as a height from -1 (white wins) to 1 (black wins).
function graphValue(score) {
  if (score.kind === "win") return 1;
  if (score.kind === "loss") return -1;
  return Math.tanh(score.value / GRAPH.scale);
}

function graphScoreText(score) {
  if (score.kind === "win") return `black wins in ${score.in}`;
  if (score.kind === "loss") return `white wins in ${score.in}`;
  return (score.value > 0 ? "+" : "") + score.value;
}

// The engine's score after each move (index: moves on the board), from its
// moves and its analyses, black's up; a point goes to its position.
function drawGraph(state) {
  const svg = $("graph");
  const { width, height, pad } = GRAPH;
  svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
  svg.replaceChildren();
  const last = Math.max(state.moves.length, state.setup + 10);
  const first = state.setup;
  const gx = (i) => pad + (width - 2 * pad) * (i - first) / (last - first);
  const gy = (v) => height / 2 - (height / 2 - pad / 2) * v;
  node(svg, "rect", { class: "graph-back", x: 0, y: 0, width, height, rx: 4 });
  node(svg, "line", { class: "graph-edge", x1: pad, y1: gy(1), x2: width - pad, y2: gy(1) });
  node(svg, "line", { class: "graph-edge", x1: pad, y1: gy(-1), x2: width - pad, y2: gy(-1) });
  node(svg, "line", { class: "graph-zero", x1: pad, y1: gy(0), x2: width - pad, y2: gy(0) });
  node(svg, "text", { class: "graph-label", x: 4, y: gy(1) }, "B");
  node(svg, "text", { class: "graph-label", x: 4, y: gy(-1) }, "W");
  const step = last - first > 60 ? 20 : 10;
  for (let i = first + step - first % step; i <= last; i += step) {
    node(svg, "text", { class: "graph-tick", x: gx(i), y: height - 3 }, i - first);
  }
  if (state.view >= first) {
    node(svg, "line", { class: "graph-view", x1: gx(state.view), y1: 2, x2: gx(state.view), y2: height - 12 });
  }
  const points = [];
  state.scores.forEach((score, index) => {
    if (score && index >= first) points.push([index, score]);
  });
  // A line through neighbouring points; a move without a score breaks it.
  let run = [];
  const flush = () => {
    if (run.length > 1) node(svg, "polyline", { class: "graph-line", points: run.join(" ") });
    run = [];
  };
  let previous = null;
  for (const [index, score] of points) {
    if (previous !== null && index !== previous + 1) flush();
    run.push(`${gx(index)},${gy(graphValue(score))}`);
    previous = index;
  }
  flush();
  for (const [index, score] of points) {
    const x = gx(index);
    const y = gy(graphValue(score));
    const mate = score.kind !== "value";
    node(svg, "circle", { class: "point" + (mate ? " mate " + score.kind : "") + (index === state.view ? " current" : ""),
                                        cx: x, cy: y, r: mate ? 5 : 3.5, "data-index": index });
    if (mate) node(svg, "text", { class: "graph-mate", x, y: score.kind === "win" ? y + 12 : y - 10 }, "M" + score.in);
    // A wider target than the dot itself.
    const target = node(svg, "rect", { class: "graph-hit", x: x - 6, y: 0, width: 12, height, "data-index": index });
    node(target, "title", {}, `After move ${index - first}: ${graphScoreText(score)} ` +
                              `(${score.source === "move" ? "its move" : "analysis"}, depth ${score.depth})`);
    target.addEventListener("click", () => browse(index));
  }
}

// -- the whole page ----------------------------------------------------------------

// What the swap2 step under way asks of whom; the person's choices are buttons.
function swap2Text(state) {
  const swap2 = state.swap2;
  const opener = swap2.stage === "open" || swap2.stage === "final";
  const who = swap2.actor === "engine" ? "the engine" : "you";
  const placed = state.moves.length;
  const person = {
    open: `place the three opening stones: black, white, black (${placed} of 3 placed)`,
    choose: "take black, take white and play the fourth stone, or place two more stones",
    two: `place two more stones: white, then black (${placed - 3} of 2 placed)`,
    final: "take black, or take white and play the sixth stone",
  };
  const engine = {
    open: "placing the three opening stones…",
    choose: "choosing a colour, or two more stones…",
    final: "choosing its colour…",
  };
  const text = swap2.actor === "engine" ? engine[swap2.stage] : person[swap2.stage];
  return `Swap2, ${opener ? "opener" : "second player"} (${who}): ${text}`;
}

function statusText(state) {
  if (page.setup) return "Setting up a position: click cells, then “Analyse it”.";
  if (state.swap2) return swap2Text(state);
  const later = state.moves.length - state.view;
  if (later > 0) {
    const mover = state.view % 2 === 0 ? "Black" : "White";
    return `Move ${state.view - state.setup} of ${state.moves.length - state.setup}: ${mover} to move. ` +
           "A move here starts a new branch; → or End goes on.";
  }
  if (state.result) return cellText(state.result.text);
  const mover = state.to_move;
  const who = state.sides[mover] === "engine" ? "engine" : "you";
  let text = `${mover[0].toUpperCase() + mover.slice(1)} to move (${who})`;
  if (state.thinking && state.thinking.purpose === "move") text += " — the engine is thinking";
  return text;
}

function show(state) {
  if (page.state && state.version !== undefined && page.state.session === state.session &&
      state.version < page.state.version) return;    // an older state arriving late
  page.state = state;
  drawBoard(state);
  $("status").textContent = statusText(state);
  const status = state.engine.status + (state.engine.restarts ? `, restarted ${state.engine.restarts}×` : "");
  $("engine-status").textContent = "(" + status + ")";
  showLines(state);
  showMoveList(state);
  drawGraph(state);
  const later = state.moves.length - state.view;
  $("view-text").textContent = later > 0 ? `move ${state.view - state.setup} of ${state.moves.length - state.setup}` : "";
  // The opening's stones are placed at the game's end: no browsing meanwhile.
  $("first").disabled = $("back").disabled = state.view <= state.setup || state.swap2 !== null;
  $("forward").disabled = $("last").disabled = later === 0;
  for (const notice of state.notices) {
    if (page.noticesShown.has(notice.id)) continue;
    page.noticesShown.add(notice.id);
    say(notice.level, notice.text);
  }
  if (document.activeElement !== $("nbest")) $("nbest").value = state.nbest;
  if ([...$("time").options].some((option) => Number(option.value) === state.time_ms)) $("time").value = state.time_ms;
  if (document.activeElement !== $("level")) $("level").value = state.level;
  if (page.pending === 0) {
    // Not while the person's own changes are on their way.
    $("engine-black").checked = state.sides.black === "engine";
    $("engine-white").checked = state.sides.white === "engine";
  }
  const thinking = state.thinking !== null;
  $("stop").disabled = !thinking;
  $("analyse").disabled = $("balance").disabled = thinking || (state.result !== null && later === 0);
  const choices = state.swap2 ? state.swap2.choices : [];
  $("swap2-choices").hidden = choices.length === 0;
  for (const choice of ["black", "white", "two"]) $("swap2-" + choice).hidden = !choices.includes(choice);
  $("swap2-white").textContent = `Take white and play the ${state.moves.length > 3 ? "sixth" : "fourth"} stone`;
  document.body.dataset.swap2 = state.swap2 ? `${state.swap2.stage} ${state.swap2.actor}` : "";
  $("undo").disabled = state.moves.length === 0;
  document.body.dataset.moves = state.moves.length;
  document.body.dataset.view = state.view;
  document.body.dataset.thinking = thinking ? state.thinking.purpose : "";
}

// -- what the person does ------------------------------------------------------------

function clicked(x, y) {
  if (page.setup) {
    const colour = document.querySelector("input[name=setup-colour]:checked").value;
    const here = (list) => list.findIndex(([sx, sy]) => sx === x && sy === y);
    let removed = false;
    for (const side of ["black", "white"]) {
      const i = here(page.setup[side]);
      if (i >= 0) {
        page.setup[side].splice(i, 1);
        removed = true;
      }
    }
    if (!removed) page.setup[colour].push([x, y]);
    drawBoard(page.state);
    return;
  }
  const state = page.state;
  const later = state.moves.length - state.view;
  if (later > 0) {
    if (page.pending > 0) {
      say("warn", "Wait a moment: the last request is still being handled.");
      return;
    }
    const moves = later === 1 ? "the 1 later move" : `the ${later} later moves`;
    if (!confirm(`Play here and throw away ${moves}?`)) return;
    send("move", { x, y, branch: true });
    return;
  }
  send("move", { x, y });
}

// Shows the position after `index` moves (from the set-up stones to the last).
function browse(index) {
  const state = page.state;
  if (!state || page.setup) return;
  const to = Math.max(state.setup, Math.min(state.moves.length, index));
  if (to === shownView()) return;
  page.browsing = to;
  send("browse", { to });
}

// The position shown, or the one asked for when a step is on its way: keys
// pressed quickly count every step.
function shownView() {
  return page.pending > 0 && page.browsing !== null ? page.browsing : page.state.view;
}

function setNotation(notation) {
  page.notation = notation;
  localStorage.setItem(NOTATION_KEY, notation);
  for (const item of $("messages").children) item.textContent = cellText(item.dataset.text);
  if (page.state) show(page.state);
}

function saveLink() {
  const form = $("save-format").value;
  $("save").href = `/api/game?session=${encodeURIComponent(page.session || "")}&format=${form}`;
  $("save").download = SAVE_NAMES[form];
}

// A game file or pasted moves; what the file does not say comes from the
// size and rule boxes, which then show the game loaded.
async function loadGame(text) {
  enterSetup(false);
  const reply = await send("load", { text, size: Number($("size").value), rule: Number($("rule").value) });
  if (reply && reply.ok) {
    $("size").value = reply.state.size;
    $("rule").value = reply.state.rule === 4 ? 2 : reply.state.rule;
  }
  return reply;
}

function setupMoves() {
  const stones = [];
  for (const colour of ["black", "white"]) {
    for (const [x, y] of page.setup[colour]) stones.push({ x, y, colour, number: null });
  }
  return stones;
}

function enterSetup(on) {
  if (on) {
    const moves = page.state.moves;
    page.setup = { black: moves.filter((_, i) => i % 2 === 0), white: moves.filter((_, i) => i % 2 === 1) };
  } else {
    page.setup = null;
  }
  $("setup-tools").hidden = !on;
  $("setup").hidden = on;
  show(page.state);
}

function sides() {
  const side = (id) => ($(id).checked ? "engine" : "person");
  return { black: side("engine-black"), white: side("engine-white") };
}

function wire() {
  $("new").addEventListener("click", () => {
    enterSetup(false);
    const number = (id) => Number($(id).value);
    send("new", { size: number("size"), rule: number("rule"), time_ms: number("time"), level: number("level"),
                  opening: $("opening").value, ...sides() });
  });
  $("level").addEventListener("change", () => send("level", { level: Number($("level").value) }));
  $("notation").value = page.notation;
  $("notation").addEventListener("change", () => setNotation($("notation").value));
  $("save-format").addEventListener("change", saveLink);
  $("first").addEventListener("click", () => browse(0));
  $("back").addEventListener("click", () => browse(shownView() - 1));
  $("forward").addEventListener("click", () => browse(shownView() + 1));
  $("last").addEventListener("click", () => browse(page.state.moves.length));
  document.addEventListener("keydown", (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey || !page.state) return;
    // Not while typing or choosing: those keys are the field's.
    if (event.target.closest("textarea, select, input:not([type=checkbox]):not([type=file])")) return;
    const steps = { ArrowLeft: shownView() - 1, ArrowRight: shownView() + 1, Home: 0, End: page.state.moves.length };
    if (!(event.key in steps)) return;
    event.preventDefault();
    browse(steps[event.key]);
  });
  $("paste-load").addEventListener("click", async () => {
    const text = $("paste").value;
    if (!text.trim()) {
      say("warn", "Paste some moves first, like h8i9j10.");
      return;
    }
    const reply = await loadGame(text);
    if (reply && reply.ok) $("paste").value = "";
  });
  $("undo").addEventListener("click", () => send("undo"));
  $("stop").addEventListener("click", () => send("stop"));
  $("analyse").addEventListener("click", () => send("analyse"));
  $("balance").addEventListener("click", () => send("balance", { count: Number($("balance-count").value) }));
  for (const choice of ["black", "white", "two"]) {
    $("swap2-" + choice).addEventListener("click", () => send("swap2", { choice }));
  }
  $("nbest").addEventListener("change", () => send("nbest", { count: Number($("nbest").value) }));
  $("time").addEventListener("change", () => send("time", { time_ms: Number($("time").value) }));
  $("engine-black").addEventListener("change", () => send("sides", sides()));
  $("engine-white").addEventListener("change", () => send("sides", sides()));
  $("setup").addEventListener("click", () => enterSetup(true));
  $("setup-cancel").addEventListener("click", () => enterSetup(false));
  $("setup-done").addEventListener("click", async () => {
    const position = page.setup;
    enterSetup(false);
    const reply = await send("setup", position);
    if (reply && !reply.ok) {
      enterSetup(true);
      page.setup = position;    // keep the stones so that the person can fix them
      show(page.state);
    }
  });
  $("load").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    event.target.value = "";
    if (!file) return;
    if (file.size > 64 * 1024) {
      say("error", "That file is too large for a game.");
      return;
    }
    await loadGame(await file.text());
  });
}

wire();
document.body.dataset.pending = 0;
openSession(sessionStorage.getItem(SESSION_KEY)).catch(() => {
  $("status").textContent = "The board server does not answer; is it running?";
});
