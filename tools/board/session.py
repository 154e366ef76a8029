"""One page's session of the board server: its game, its engine process and
the state its page is shown.

A session drives one engine process over the protocol as a manager does,
starting it when it is first needed and ending it when the session closes or
the page has sent nothing for the idle time. One worker thread does all the
session's work, so the game and the engine are never touched by two threads
at once: it takes the page's requests from a short queue, one at a time, and
while the engine searches it reads the engine's lines between them.

The game (game.Game) is the truth and the engine's board follows it:
  - before a search the engine gets the whole position (RESTART, then
    YXBOARD with the stones of the side to move as its own, DONE), unless
    its board already holds exactly the game's stones with the right side to
    move; YXNBEST n then starts the search (n lines for an analysis, 1 for
    the engine's own move);
  - the engine's reply is played in the game when it was the engine's move,
    and taken back from the engine's board (TAKEBACK) after an analysis;
  - when the game loses stones (undo) and the engine's board holds the
    game's stones and more, the extra stones are taken back with TAKEBACK;
  - under renju, after every change, YXSHOWFORBID gives black's forbidden
    points. A command that answers nothing is followed by ABOUT, whose
    answer tells the worker that the engine has read what came before.
A move the person makes is checked against the game first (the referee
judges fives and, under renju, black's forbidden moves, which end the game
and are never sent to the engine); a refused request changes nothing.

The page may browse the game: it is then shown the position after an
earlier move (the view), the engine's board follows that position, an
analysis analyses it and the engine plays no move of its own. A move played
there throws the later moves away, and only a request that says so (branch)
may do that. The engine's own moves are searched at the session's level
(INFO LEVEL), analyses always at full strength. The score of every search,
from black's point of view, is kept for the position it searched (by its
number of moves) until that position leaves the game.

A game may open by swap2. The opener is the side that would be black: it
places three stones (black, white, black); the chooser (the other side)
takes black, takes white and plays the fourth stone, or places two more
(white, black), after which the opener takes black or takes white and
plays the sixth. The engine's steps go to it as SWAP2BOARD with the stones
so far, timed like a move; the person's come as swap2 requests and moves.
Once the colours are chosen the sides follow them and the game goes on as
any other; undo and new branches stop at the opening's stones. Balance asks
the engine (YXBALANCEONE 0 or YXBALANCETWO 0) for the move or the pair of
moves after which the position shown is level; like an analysis it plays
nothing, and Stop has it answer at once with the best it has.

Every wait on the engine has a deadline (Config): its start, the answer to
the commands that give it a position, a move (the time per move and a
grace), the end of a search after YXSTOP, and an analysis, which the
session stops by itself, as Stop does, after the analysis limit. An engine
that dies, says something that is not a move, or misses a deadline is
ended, started again and given the game; the page is told. After three
failures in a row the session stops trying until the next new game.
"""

import collections
import json
import os
import queue
import subprocess
import sys
import threading
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "match"))
sys.path.insert(0, HERE)

import engine_lines  # noqa: E402
import match  # noqa: E402
import referee  # noqa: E402
from game import Game, GameError, cell_mark, colour_name  # noqa: E402
from game_files import FORMATS, read_game, write_game  # noqa: E402
from page_requests import ENGINE, PERSON, Refused, check_level, check_time, parse_action  # noqa: E402

COLOURS = ("black", "white")

MAX_PENDING = 8          # requests waiting for the worker; more are refused
ACTION_WAIT = 30.0       # s a request waits for the worker's answer
# The defaults of Config's deadlines.
START_TIMEOUT = 30.0     # s for a new engine to answer its first commands
REPLY_TIMEOUT = 10.0     # s for the answer to commands outside a search
STOP_TIMEOUT = 10.0      # s for a search to end after YXSTOP
MOVE_GRACE = 10.0        # s past the time per move before an engine counts as hung
ANALYSIS_LIMIT = 1800.0  # s an analysis runs before the session stops it
MAX_FAILURES = 3         # engine failures in a row before the session gives up
MAX_NOTICES = 12

# Who acts at each step of a swap2 opening: the opener places three stones,
# the chooser chooses (or places two more), the opener chooses last.
SWAP2_ROLES = {"open": "opener", "choose": "chooser", "two": "chooser", "final": "opener"}
# The choices each step offers; "white" also means playing the next stone.
SWAP2_STEP_CHOICES = {"choose": ("black", "white", "two"), "final": ("black", "white")}
# Searches whose answer is a line of cells (or SWAP), after a weighing line for each candidate.
WEIGHINGS = ("swap2", "balance")


class Config:
    """What every session of one server shares."""

    def __init__(self, engine, cwd=None, threads=1, hash_mb=0, idle=900.0, linger=20.0,
                 start_timeout=START_TIMEOUT, reply_timeout=REPLY_TIMEOUT, stop_timeout=STOP_TIMEOUT,
                 move_grace=MOVE_GRACE, analysis_limit=ANALYSIS_LIMIT):
        self.engine = engine
        self.cwd = cwd or os.getcwd()
        self.threads = threads
        self.hash_mb = hash_mb
        self.idle = idle
        self.linger = linger
        self.start_timeout = start_timeout
        self.reply_timeout = reply_timeout
        self.stop_timeout = stop_timeout
        self.move_grace = move_grace
        self.analysis_limit = analysis_limit


class EngineTrouble(Exception):
    """The engine said something the board cannot follow, or nothing in time."""


ENGINE_ERRORS = (match.EngineFault, match.EngineTimeout, EngineTrouble, OSError)


class Search:
    """The engine's search under way: for its own move or an analysis."""

    def __init__(self, purpose, colour, index, allowed):
        self.purpose = purpose
        self.colour = colour
        self.index = index         # the number of moves in the position searched
        self.exact = False         # it has given a score that is no bound
        self.allowed = allowed     # s it may take: a move's time and grace, the analysis limit
        self.deadline = time.monotonic() + allowed   # past it a move is late, an analysis is stopped
        self.stop_sent = False     # once sent, the deadline is the stop's
        self.aborted = False       # its reply is not played


class Session:
    def __init__(self, session_id, config):
        self.id = session_id
        self.config = config
        self.game = Game(15, 2)
        self.sides = {"black": PERSON, "white": ENGINE}
        self.time_ms = 1000
        self.nbest = 1
        self.level = engine_lines.MAX_LEVEL
        self.browsed = None        # the moves in the position shown when it is not the game's last
        self.view_game = None      # that position as a game of its own
        self.scores = {}           # number of moves in a position -> its score for black
        self.forbidden = []
        self.analysis = None       # the lines (or weighings) of the last search, for the page
        self.opening = "normal"    # how the game opened: "normal" or "swap2"
        self.swap2 = None          # the swap2 negotiation under way: opener, chooser (sides) and stage
        self.opening_length = 0    # the stones a swap2 opening fixed: undo and branches stop there
        self.search = None
        self.notices = collections.deque(maxlen=MAX_NOTICES)
        self.notice_count = 0

        self.engine = None
        self.engine_status = "not started"
        self.engine_size = None    # what the engine was told, None: not yet
        self.engine_rule = None
        self.engine_board = None   # the stones on the engine's board in order, None: unknown
        self.engine_mover = None   # the colour the engine plays on its board
        self.failures = 0
        self.restarts = 0

        self.actions = queue.Queue(maxsize=MAX_PENDING)
        self.changed = threading.Condition()
        self.version = 0
        self.snapshot = None
        self.streams = 0
        self.last_action = time.monotonic()
        self.last_stream = time.monotonic()
        self.closing = threading.Event()
        self.finished = threading.Event()
        self._publish()
        self.worker = threading.Thread(target=self._run, name="session-" + session_id[:6], daemon=True)
        self.worker.start()

    # -- called from the server's threads ----------------------------------

    def submit(self, payload):
        """Carries out one request: (status, error or None, state after it)."""
        name, values = parse_action(payload)
        if self.closing.is_set():
            raise Refused("this board session has ended; reload the page", 410)
        self.last_action = time.monotonic()
        box = queue.Queue(maxsize=1)
        try:
            self.actions.put_nowait((name, values, box))
        except queue.Full:
            raise Refused("too many requests at once; wait for the board to catch up", 429)
        try:
            return box.get(timeout=ACTION_WAIT)
        except queue.Empty:
            raise Refused("the board is busy; try again", 503)

    def attach(self):
        with self.changed:
            self.streams += 1

    def detach(self):
        with self.changed:
            self.streams -= 1
            self.last_stream = time.monotonic()

    def wait_for_change(self, seen, timeout):
        """(version, state as JSON) once the state is newer than `seen`, or
        after `timeout` s; the JSON is None when nothing changed."""
        with self.changed:
            self.changed.wait_for(lambda: self.version != seen or self.finished.is_set(), timeout)
            if self.version == seen:
                return seen, None
            return self.version, self.snapshot

    def state(self):
        with self.changed:
            return json.loads(self.snapshot)

    def game_text(self, form="list"):
        if form not in FORMATS:
            raise Refused("a game is saved as %s" % ", ".join(FORMATS), 400)
        with self.changed:
            return self.saved_texts[form]

    def should_close(self, now):
        """No page has watched this session for the linger time."""
        with self.changed:
            return self.streams == 0 and now - self.last_stream > self.config.linger

    def close(self):
        self.closing.set()

    # -- the worker ----------------------------------------------------------

    def _run(self):
        try:
            while not self.closing.is_set():
                try:
                    self._step()
                except Exception as error:   # a fault of the board itself: keep the session alive
                    traceback.print_exc()
                    self._notice("error", "The board failed (%s: %s); the engine was ended and starts "
                                          "again when needed." % (type(error).__name__, error))
                    self._end_engine(kill=True)
                    self._publish()
        finally:
            self._end_engine()
            while True:
                try:
                    _, _, box = self.actions.get_nowait()
                except queue.Empty:
                    break
                box.put((410, "this board session has ended; reload the page", self.state()))
            self.finished.set()
            self._publish()

    def _step(self):
        if self.search is not None:
            self._guarded(self._pump, 0.05)
        try:
            item = self.actions.get(timeout=0.05 if self.search else 0.25)
        except queue.Empty:
            item = None
        if item is not None:
            self._serve(*item)
        self._housekeeping()
        if self.dirty:
            self._publish()

    def _serve(self, name, values, box):
        status, error = 500, "the board failed on this request"
        try:
            self._guarded(getattr(self, "_do_" + name), values)
            status, error = 200, None
        except Refused as refused:
            status, error = refused.status, str(refused)
        except GameError as refused:
            status, error = 409, str(refused)
        finally:
            self._publish()
            box.put((status, error, self.state()))

    def _guarded(self, step, *args):
        """Runs one step; an engine failure is noted and the engine restarted."""
        try:
            step(*args)
        except ENGINE_ERRORS as problem:
            self._engine_failed(problem)
            self._recover()

    def _recover(self):
        while self.engine_status != "failed":
            try:
                self._settle()
                return
            except ENGINE_ERRORS as problem:
                self._engine_failed(problem)

    def _housekeeping(self):
        now = time.monotonic()
        engine = self.engine
        if engine is not None and self.search is None and not engine.alive():
            code = engine.process.poll() if engine.process else None
            self._engine_failed(match.EngineFault("crashed (exit status %s)" % code))
            self._recover()
        idle = now - self.last_action > self.config.idle
        if self.engine is not None and idle and (self.search is None or self.search.purpose == "analysis"):
            self._end_engine()
            self.engine_status = "ended"
            self._notice("info", "The engine was ended after %d s without a request; "
                                 "it starts again when it is needed." % self.config.idle)

    # -- requests --------------------------------------------------------------

    def _do_new(self, values):
        game = Game(values["size"], values["rule"])
        time_ms = check_time(values["time_ms"])
        level = check_level(values.get("level", self.level))
        self._abort_search()
        self._replace_game(game)
        self.level = level
        self.sides = {"black": values["black"], "white": values["white"]}
        self.time_ms = time_ms
        if values.get("opening") == "swap2":
            # The opener is the side that would be black.
            self.opening = "swap2"
            self.swap2 = {"opener": values["black"], "chooser": values["white"], "stage": "open"}
        self._position_changed()
        if self.engine_status == "failed":
            self.engine_status = "not started"
        self.failures = 0
        self._settle()

    def _do_move(self, values):
        game = self.game
        position = self._position()
        x, y = position.check_move(values["x"], values["y"])
        later = len(game.moves) - len(position.moves)
        if later and not values.get("branch"):
            raise Refused("move %d of %d is shown: a move here throws away the %d later move%s, and only a "
                          "request to branch may do that" % (len(position.moves), len(game.moves), later,
                                                            "" if later == 1 else "s"))
        if later and len(position.moves) < self.opening_length:
            raise Refused("the opening's %d stones stay: a new branch starts after them" % self.opening_length)
        mover = colour_name(position.to_move())
        if self.swap2 is not None:
            self._check_swap2_stone(x, y)
        elif not later and self.sides[mover] == ENGINE:
            raise Refused("it is the engine's move (%s): wait for it, or press Stop to have it move now" % mover)
        self._abort_search()
        if later:
            game.take_back(later)
            self._forget_scores_after(len(game.moves))
            self._set_view(None)
        game.play(x, y)
        if self.swap2 is not None:
            stage = self.swap2["stage"]
            if (stage, len(game.moves)) in (("open", 3), ("two", 5)):
                self.swap2["stage"] = "choose" if stage == "open" else "final"
        self._position_changed()
        self._settle()

    def _do_undo(self, values):
        game = self.game
        if not game.moves:
            raise Refused("there is no move to take back")
        if self.swap2 is not None:
            self._undo_swap2_stone()
            return
        count = 1
        both = PERSON not in self.sides.values()
        if not both:
            # Back to the person's move: the engine's reply goes too.
            while count < min(2, len(game.moves)) and self._side_after_taking(count) == ENGINE:
                count += 1
        if len(game.moves) - count < self.opening_length:
            raise Refused("the opening's %d stones stay; start a new game to open again" % self.opening_length)
        self._abort_search()
        self._set_view(None)      # undo takes back at the game's end, and shows it
        if both:
            # The engine plays both sides: taking back alone would only make
            # it play again, so the person takes both sides over.
            self.sides = {"black": PERSON, "white": PERSON}
            self._notice("info", "The engine no longer plays either side; tick a side to let it play on.")
        game.take_back(count)
        self._forget_scores_after(len(game.moves))
        self._position_changed()
        self._settle()

    def _undo_swap2_stone(self):
        """Takes back the person's last step of a swap2 opening under way: a
        stone the person placed (the step that placed it is due again) or the
        choice to place two more. The engine's stones stay."""
        count = len(self.game.moves)
        if self.swap2["stage"] == "two" and count == 3:
            # The choice to place two more stones is taken back; nothing was placed yet.
            self.swap2["stage"] = "choose"
            self.dirty = True
            return
        if self.swap2["opener" if count <= 3 else "chooser"] == ENGINE:
            raise Refused("the engine's opening stones stay; start a new game to open again")
        self._abort_search()
        self.game.take_back(1)
        self.swap2["stage"] = "open" if count <= 3 else "two"
        self._forget_scores_after(count - 1)
        self._position_changed()
        self._settle()

    def _side_after_taking(self, count):
        remaining = len(self.game.moves) - count
        return self.sides[COLOURS[remaining % 2]]

    def _do_stop(self, values):
        search = self.search
        if search is None:
            raise Refused("the engine is not thinking")
        self._stop(search)

    def _do_analyse(self, values):
        if self._position().over():
            raise Refused("the game is over; take a move back or start a new game to analyse")
        if self.search is not None:
            if self.search.purpose == "analysis":
                raise Refused("the engine is analysing this position already")
            raise Refused(self._busy())
        self._start_search("analysis")

    def _busy(self):
        """Why the engine cannot take another search now."""
        return {"analysis": "the engine is analysing; press Stop first",
                "move": "the engine is thinking about its move; its lines are shown as it thinks",
                "swap2": "the engine is making its swap2 choice; press Stop to have it choose now",
                "balance": "the engine is looking for balancing moves; press Stop to have its best now",
                }[self.search.purpose]

    def _do_balance(self, values):
        count = values["count"]
        if count not in (1, 2):
            raise Refused("balance asks for one move or a pair of moves (1 or 2)", 400)
        position = self._position()
        if position.over():
            raise Refused("the game is over; take a move back or start a new game to balance")
        if position.size * position.size - len(position.moves) < count:
            raise Refused("the board has no room left for %s" % ("a move" if count == 1 else "two moves"))
        if self.search is not None:
            raise Refused(self._busy())
        self._prepare(False)
        self._begin("balance", ["INFO TIMEOUT_TURN %d" % self.time_ms, "INFO LEVEL %d" % engine_lines.MAX_LEVEL,
                                "YXBALANCE%s 0" % ("ONE" if count == 1 else "TWO")],
                    self.time_ms / 1000.0 + self.config.move_grace, count=count, weighed=[], answer=None)

    def _do_swap2(self, values):
        negotiation = self.swap2
        if negotiation is None:
            raise Refused("there is no swap2 choice to make: %s" % (
                "the colours are chosen" if self.opening == "swap2" else "this game did not open by swap2"))
        stage = negotiation["stage"]
        if negotiation[SWAP2_ROLES[stage]] == ENGINE:
            raise Refused("this step of the opening is the engine's; wait for it, or press Stop to have it "
                          "answer now")
        if stage not in SWAP2_STEP_CHOICES:
            raise Refused("no swap2 choice is due yet: place %s first" % (
                "the three opening stones (black, white, black)" if stage == "open"
                else "the two stones (white, then black)"))
        choice = values["choice"]
        if choice not in SWAP2_STEP_CHOICES[stage]:
            raise Refused("with five stones the choice is black or white (and the sixth stone)")
        self._abort_search()
        if choice == "two":
            negotiation["stage"] = "two"
            self.dirty = True
        else:
            self._colours_chosen(choice)
        self._settle()

    def _check_swap2_stone(self, x, y):
        """Refuses a stone the person may not place at this step of a swap2 opening."""
        negotiation = self.swap2
        stage = negotiation["stage"]
        if negotiation[SWAP2_ROLES[stage]] == ENGINE:
            raise Refused("the engine %s; wait for it" % {
                "open": "opens (swap2): it places the first three stones",
                "choose": "chooses (swap2): black, white and the fourth stone, or two more stones",
                "final": "chooses its colour (swap2)"}[stage])
        if stage in SWAP2_STEP_CHOICES:
            raise Refused("choose first (swap2): take black, or play the %s stone%s"
                          % ("fourth" if stage == "choose" else "sixth",
                             ", or place two more stones" if stage == "choose" else ""))
        self.game.check_opening_stone(x, y)

    def _swap2_name(self, role):
        """The opener or the chooser, for a message."""
        negotiation = self.swap2
        if negotiation["opener"] == negotiation["chooser"]:
            return "the opener" if role == "opener" else "the second player"
        return "you" if negotiation[role] == PERSON else "the engine"

    def _colours_chosen(self, colour):
        """Ends a swap2 opening: whoever's step it is takes `colour`, and the
        sides follow."""
        negotiation = self.swap2
        role = SWAP2_ROLES[negotiation["stage"]]
        other = "chooser" if role == "opener" else "opener"
        names = {role: self._swap2_name(role), other: self._swap2_name(other)}
        black, white = (role, other) if colour == "black" else (other, role)
        self.sides = {"black": negotiation[black], "white": negotiation[white]}
        self.swap2 = None
        self.opening_length = len(self.game.moves)
        self._notice("info", "Swap2: black for %s, white for %s; white plays the %s stone."
                             % (names[black], names[white], "fourth" if self.opening_length == 3 else "sixth"))
        self.dirty = True

    def _do_nbest(self, values):
        count = values["count"]
        if not 1 <= count <= engine_lines.MAX_NBEST:
            raise Refused("the number of best moves must lie between 1 and %d" % engine_lines.MAX_NBEST, 400)
        self.nbest = count
        if self.search is not None and self.search.purpose == "analysis":
            self._abort_search()
            self._start_search("analysis")

    def _do_sides(self, values):
        if self.swap2 is not None:
            raise Refused("the colours are being chosen (swap2); the sides can change once they are")
        self.sides = {"black": values["black"], "white": values["white"]}
        search = self.search
        if search is not None and (search.purpose == "move") != self._engine_to_move():
            self._abort_search()
        self._settle()

    def _do_time(self, values):
        self.time_ms = check_time(values["time_ms"])

    def _do_level(self, values):
        self.level = check_level(values["level"])

    def _do_browse(self, values):
        game, to = self.game, values["to"]
        if not game.setup <= to <= len(game.moves):
            raise Refused("there is no position after move %d: the game goes from %d to %d moves"
                          % (to, game.setup, len(game.moves)), 400)
        view = None if to == len(game.moves) else to
        if view == self.browsed:
            return
        if self.swap2 is not None:
            raise Refused("the opening is under way (swap2); browse once the colours are chosen")
        analysing = self.search is not None and self.search.purpose == "analysis"
        self._abort_search()
        self._set_view(view)
        self._position_changed()
        if analysing and not self._position().over() and self.engine_status != "failed":
            self._start_search("analysis")      # the analysis follows the position shown
        else:
            self._settle()

    def _do_setup(self, values):
        game = Game(self.game.size, self.game.rule_value)
        game.set_up(values["black"], values["white"])
        self._abort_search()
        self._replace_game(game)
        self.sides = {"black": PERSON, "white": PERSON}
        self._position_changed()
        if self.engine_status != "failed":
            self._start_search("analysis")

    def _do_load(self, values):
        game = read_game(values["text"], values.get("size", self.game.size), values.get("rule", self.game.rule_value),
                         values.get("format", "auto"))
        self._abort_search()
        self._replace_game(game)
        self._position_changed()
        self._settle()

    # -- the game and the position shown ----------------------------------------

    def _replace_game(self, game):
        self.game = game
        self.scores = {}
        self.opening, self.swap2, self.opening_length = "normal", None, 0
        self._set_view(None)

    def _set_view(self, browsed):
        """Shows the position after `browsed` moves, None: the game's last."""
        self.browsed = browsed
        self.view_game = None if browsed is None else self.game.prefix(browsed)
        self.dirty = True

    def _position(self):
        """The position shown: the game, or an earlier position of it."""
        return self.game if self.view_game is None else self.view_game

    def _engine_to_move(self):
        """Whether the engine is to play its move now (never while browsing,
        nor in a swap2 opening)."""
        return (self.browsed is None and self.swap2 is None
                and self.sides[colour_name(self.game.to_move())] == ENGINE)

    def _engine_in_swap2(self):
        """Whether the step of the swap2 opening under way is the engine's."""
        negotiation = self.swap2
        return negotiation is not None and negotiation[SWAP2_ROLES[negotiation["stage"]]] == ENGINE

    def _forget_scores_after(self, count):
        self.scores = {index: score for index, score in self.scores.items() if index <= count}

    def _note_score(self, info):
        """Keeps the score of the search's first line for the position it searches."""
        search = self.search
        if search is None or search.aborted or info["multipv"] != 1:
            return
        if info["bound"] is not None and search.exact:
            return
        search.exact = search.exact or info["bound"] is None
        score = info["score"]
        black = search.colour == referee.BLACK
        entry = {"depth": info["depth"], "source": search.purpose, "kind": score["kind"]}
        if score["kind"] == "value":
            entry["value"] = score["value"] if black else -score["value"]
        else:
            entry["in"] = score["in"]
            if not black:
                entry["kind"] = "loss" if score["kind"] == "win" else "win"
        self.scores[search.index] = entry

    # -- the engine ------------------------------------------------------------

    def _position_changed(self):
        self.analysis = None
        self.forbidden = []
        self.dirty = True

    def _settle(self):
        """Brings the engine in line with the game and starts the engine's
        move when it is to play."""
        if self.engine_status == "failed" or self.search is not None:
            return
        position = self._position()
        if position.over():
            self.forbidden = []
            return
        if self._engine_to_move():
            self._start_search("move")
            return
        if self._engine_in_swap2():
            self._prepare(False)
            self._begin("swap2", ["INFO TIMEOUT_TURN %d" % self.time_ms, "INFO LEVEL %d" % self.level]
                        + engine_lines.swap2_lines(position.moves),
                        self.time_ms / 1000.0 + self.config.move_grace, stones=len(position.moves),
                        weighed=[], answer=None)
            return
        needs_forbidden = position.rule == referee.RENJU and len(position.moves) > 0
        if self.engine is not None or needs_forbidden:
            self._prepare(False)

    def _ensure_engine(self):
        if self.engine is not None:
            if self.engine.alive():
                return
            raise match.EngineFault("crashed (exit status %s)" % self.engine.process.poll())
        restarting = self.engine_status == "restarting"
        self.engine_status = "starting"
        self._publish()
        engine = match.Engine("pebblon", self.config.engine, [], self.config.cwd)
        self.engine = engine
        self.engine_size = self.engine_rule = self.engine_board = self.engine_mover = None
        engine.start()
        lines = ["INFO SHOW_DETAIL 1", "INFO TIMEOUT_MATCH 0", "INFO THREAD_NUM %d" % self.config.threads]
        if self.config.hash_mb:
            lines.append("INFO HASH_SIZE %d" % (self.config.hash_mb * 1024))
        self._transact(lines, self.config.start_timeout)
        self.engine_status = "ready"
        if restarting:
            self.restarts += 1
            self._notice("info", "The engine is running again.")

    def _send(self, lines):
        engine_lines.check_batch(lines)
        self.engine.send(*lines)

    def _transact(self, lines, timeout=None):
        """Sends lines and ABOUT; returns the engine's lines before ABOUT's answer."""
        timeout = self.config.reply_timeout if timeout is None else timeout
        self.engine.drain()
        self._send(list(lines) + ["ABOUT"])
        deadline = time.monotonic() + timeout
        answer = []
        while True:
            try:
                _, line = self.engine.next_line(deadline)
            except match.EngineTimeout:
                raise EngineTrouble("no answer within %g s" % timeout)
            if line.startswith(engine_lines.ABOUT_PREFIX):
                return answer
            answer.append(line)

    def _prepare(self, for_search):
        """Gives the engine the game's position (and, under renju, reads
        black's forbidden points). For a search the engine must also play the
        side to move. The position is the one shown."""
        self._ensure_engine()
        game = self._position()
        mover = game.to_move()
        target = list(game.moves)
        lines = []
        if self.engine_size != game.size:
            lines.append("START %d" % game.size)
            self.engine_board = None
        if self.engine_rule != game.rule_value:
            lines.append("INFO RULE %d" % game.rule_value)
        board = self.engine_board
        extends = board is not None and board[:len(target)] == target
        if extends and (not for_search or self.engine_mover == mover):
            lines.extend("TAKEBACK %d,%d" % move for move in reversed(board[len(target):]))
        else:
            lines.append("RESTART")
            lines.extend(engine_lines.board_lines(target))
            # The engine plays the side to move; on an empty board the
            # stones' parity makes it black, the side to move.
            self.engine_mover = mover
        renju = game.rule == referee.RENJU
        if renju:
            lines.append("YXSHOWFORBID")
        answer = self._transact(lines)
        self.engine_size, self.engine_rule = game.size, game.rule_value
        errors = [line for line in answer if line.startswith("ERROR")]
        if errors:
            raise EngineTrouble("it refused the position: %s" % errors[0][:120])
        self.engine_board = target
        self.forbidden = []
        for line in answer:
            cells = engine_lines.parse_forbid(line, game.size)
            if cells is not None:
                self.forbidden = cells
        self.dirty = True

    def _start_search(self, purpose):
        self._prepare(True)
        analysis = purpose == "analysis"
        allowed = self.config.analysis_limit if analysis else self.time_ms / 1000.0 + self.config.move_grace
        self._begin(purpose, ["INFO TIMEOUT_TURN %d" % (0 if analysis else self.time_ms),
                              "INFO LEVEL %d" % (engine_lines.MAX_LEVEL if analysis else self.level),
                              "YXNBEST %d" % (self.nbest if analysis else 1)], allowed)

    def _begin(self, purpose, lines, allowed, **shown):
        """Sends the lines that start a search on the position shown; `shown`
        adds to what the page is told of it."""
        game = self._position()
        self._send(lines)
        self.search = Search(purpose, game.to_move(), len(game.moves), allowed)
        self.analysis = dict({"purpose": purpose, "colour": colour_name(game.to_move()),
                              "move_number": len(game.moves) + 1, "running": True, "lines": {}, "best": None},
                             **shown)
        self.engine_status = "thinking"
        self.dirty = True

    def _pump(self, timeout):
        """Reads the engine's lines for up to `timeout` s while it searches,
        and holds the search to its deadline."""
        until = time.monotonic() + timeout
        while self.search is not None:
            search = self.search
            if time.monotonic() > search.deadline:
                self._overdue(search)
            try:
                _, line = self.engine.next_line(min(until, search.deadline))
            except match.EngineTimeout:
                if time.monotonic() < search.deadline:
                    return
                continue
            self._engine_line(line)
            if time.monotonic() > until:
                return    # lines that keep coming wait: the requests come first

    def _overdue(self, search):
        """A search past its deadline: an analysis is stopped, anything else
        has the engine counted as hung."""
        if search.stop_sent:
            raise EngineTrouble("it did not stop within %g s" % self.config.stop_timeout)
        if search.purpose != "analysis":
            raise EngineTrouble("no %s within %.1f s" % ("move" if search.purpose == "move" else "answer",
                                                         search.allowed))
        self._notice("info", "The analysis was stopped after %g s, the longest an analysis runs." % search.allowed)
        self._stop(search)

    def _stop(self, search):
        """Sends YXSTOP once; the search then has the stop timeout to end."""
        if not search.stop_sent:
            self._send(["YXSTOP"])
            search.stop_sent = True
            search.deadline = time.monotonic() + self.config.stop_timeout
            self.dirty = True

    def _engine_line(self, line):
        if self.search.purpose in WEIGHINGS:
            self._weighing_line(line)
            return
        info = engine_lines.parse_info(line, self.game.size)
        if info is not None:
            self.analysis["lines"][info["multipv"]] = info
            self._note_score(info)
            self.dirty = True
            return
        if line.startswith("ERROR"):
            self._notice("warn", "The engine said: %s" % line[:200])
            return
        if line.startswith(("MESSAGE", "DEBUG")) or not line.strip():
            return
        move = engine_lines.parse_move(line)
        if move is None:
            raise EngineTrouble("it answered %r instead of a move" % line[:80])
        self._search_done(move)

    def _search_done(self, move):
        search, self.search = self.search, None
        self.failures = 0
        self.engine_status = "ready"
        self.analysis["running"] = False
        self.analysis["best"] = move
        self.dirty = True
        game = self._position()
        x, y = move
        placed = x < game.size and y < game.size and game.board.at(x, y) == referee.EMPTY
        if placed and self.engine_board is not None:
            self.engine_board = self.engine_board + [move]
        if search.purpose == "move" and not search.aborted:
            if not placed:
                raise EngineTrouble("it played %s, which is not an empty cell" % cell_mark(x, y))
            game.play(x, y)
            self.forbidden = []
            self._settle()
        elif self.engine_status != "failed":
            # An analysis or a search given up: the game did not change, and
            # the engine's own stone comes off its board again.
            self._prepare(False)

    def _weighing_line(self, line):
        """A line of the engine while it weighs swap2 or balancing moves; a
        weighing of cells off the board is passed over."""
        weighing = engine_lines.parse_weighing(line)
        size = self._position().size
        if weighing is not None and all(x < size and y < size for x, y in weighing["cells"]):
            self.analysis["weighed"].append(weighing)
            self.dirty = True
            return
        if line.startswith(("MESSAGE", "DEBUG")) or not line.strip():
            return
        self._weighing_done(line)

    def _weighing_done(self, line):
        """The engine's swap2 or balance answer: shown, and a swap2 answer
        carried out in the game."""
        search, self.search = self.search, None
        self.engine_status = "ready"
        self.analysis["running"] = False
        self.dirty = True
        if line.startswith("ERROR") and search.purpose == "balance":
            # Nothing to balance there: the page is told, the engine is well.
            if not search.aborted:
                self._notice("warn", "The engine said: %s" % line[:200])
            return
        what = "SWAP2BOARD with %d stones" % search.index if search.purpose == "swap2" else "a balance request"
        game = self._position()
        cells = engine_lines.parse_cells(line)
        swap = search.purpose == "swap2" and line.strip() == "SWAP" and search.index in (3, 5)
        counts = {"swap2": {0: (3,), 3: (1, 2), 5: (1,)}.get(search.index, ()),
                  "balance": (self.analysis.get("count"),)}[search.purpose]
        if not swap and (cells is None or len(cells) not in counts):
            raise EngineTrouble("it answered %r to %s" % (line[:80], what))
        # The cells must be free, and black's not forbidden: tried on a copy first.
        trial = game.prefix(len(game.moves))
        for x, y in [] if swap else cells:
            try:
                trial.check_opening_stone(x, y)
                trial.play(x, y)
            except GameError as error:
                raise EngineTrouble("it answered %r to %s: %s" % (line.strip()[:80], what, error))
        self.failures = 0
        if search.aborted:
            return
        if swap:
            self.analysis["answer"] = "swap"
            self._colours_chosen("black")
            self._settle()
            return
        self.analysis["answer"] = [list(cell) for cell in cells]
        if search.purpose == "balance":
            return
        if search.index == 0:
            self.swap2["stage"] = "choose"
        elif len(cells) == 2:
            self.swap2["stage"] = "final"
        else:
            self._colours_chosen("white")     # and the cell is white's next stone
        for x, y in cells:
            self.game.play(x, y)
        self.forbidden = []
        self._settle()

    def _abort_search(self):
        """Ends the search under way without playing its move. An engine that
        fails meanwhile is ended; the caller's _settle starts a new one."""
        search = self.search
        if search is None:
            return
        search.aborted = True
        try:
            self._stop(search)
            while self.search is search:
                self._pump(0.1)
        except ENGINE_ERRORS as problem:
            self._engine_failed(problem)

    def _engine_failed(self, problem):
        reason = str(problem) or type(problem).__name__
        process = self.engine.process if self.engine is not None else None
        if isinstance(problem, match.EngineFault) and process is not None:
            # Its output may close a moment before the exit status is there.
            try:
                reason = "crashed (exit status %d)" % process.wait(timeout=1.0)
            except subprocess.TimeoutExpired:
                pass
        self._end_engine(kill=True)
        self.failures += 1
        if self.failures >= MAX_FAILURES:
            self.engine_status = "failed"
            self._notice("error", "The engine failed %d times in a row (last: %s); start a new game to "
                                  "try again." % (self.failures, reason))
        else:
            self.engine_status = "restarting"
            self._notice("warn", "The engine failed (%s); it is being started again." % reason)

    def _end_engine(self, kill=False):
        engine, self.engine = self.engine, None
        if self.search is not None:
            self.search = None
            if self.analysis is not None:
                self.analysis["running"] = False
        self.engine_board = None
        if self.engine_status in ("thinking", "ready", "starting"):
            self.engine_status = "not started"
        self.dirty = True
        if engine is None:
            return
        if kill:
            engine.kill()
            return
        try:
            engine.send("YXSTOP")
        except match.EngineFault:
            pass
        engine.stop(grace=2.0)

    # -- what the page is shown --------------------------------------------------

    def _notice(self, level, text):
        self.notice_count += 1
        self.notices.append({"id": self.notice_count, "level": level, "text": text})
        self.dirty = True

    def _analysis_state(self):
        analysis = self.analysis
        if analysis is None:
            return None
        lines = []
        for number in sorted(analysis["lines"]):
            info = dict(analysis["lines"][number])
            info["pv"] = [list(move) for move in info["pv"]]
            lines.append(info)
        best = analysis["best"]
        state = dict(analysis, lines=lines, best=list(best) if best else None)
        weighed = state.pop("weighed", None)
        if weighed is not None:
            # The closest to level of the latest round, as the engine weighs
            # them; a pair's search weighs single moves on the way, not shown.
            total = len(weighed)
            if analysis["purpose"] == "balance":
                weighed = [w for w in weighed if len(w["cells"]) == analysis["count"]]
            latest = [w for w in weighed if w["round"] == weighed[-1]["round"]]
            latest.sort(key=lambda w: abs(w["score"]["value"]) if w["score"]["kind"] == "value" else float("inf"))
            answer = state["answer"]
            chosen = [w for w in weighed if isinstance(answer, list) and [list(c) for c in w["cells"]] == answer]
            shown = lambda w: {"round": w["round"], "cells": [list(c) for c in w["cells"]], "score": w["score"],
                               "depth": w["depth"]}
            state.update(weighed=total, closest=[shown(w) for w in latest[:3]],
                         answer_weighing=shown(chosen[-1]) if chosen else None)
        return state

    def _swap2_state(self):
        negotiation = self.swap2
        if negotiation is None:
            return None
        stage = negotiation["stage"]
        actor = negotiation[SWAP2_ROLES[stage]]
        return dict(negotiation, actor=actor,
                    choices=list(SWAP2_STEP_CHOICES.get(stage, ())) if actor == PERSON else [])

    def _publish(self):
        self.dirty = False
        state = self.game.as_dict()
        search = self.search
        scores = [self.scores.get(index) for index in range(len(self.game.moves) + 1)]
        state.update({
            "view": len(self._position().moves),
            "scores": scores,
            "level": self.level,
            "session": self.id,
            "sides": dict(self.sides),
            "time_ms": self.time_ms,
            "nbest": self.nbest,
            "opening": self.opening,
            "opening_length": self.opening_length,
            "swap2": self._swap2_state(),
            "forbidden": [list(cell) for cell in self.forbidden],
            "engine": {"status": self.engine_status, "restarts": self.restarts},
            "thinking": None if search is None else {
                "purpose": search.purpose, "colour": colour_name(search.colour), "stopping": search.stop_sent},
            "analysis": self._analysis_state(),
            "notices": list(self.notices),
            "closed": self.finished.is_set(),
        })
        texts = {form: write_game(self.game, form) for form in FORMATS}
        with self.changed:
            self.version += 1
            state["version"] = self.version
            self.snapshot = json.dumps(state)
            self.saved_texts = texts
            self.changed.notify_all()
