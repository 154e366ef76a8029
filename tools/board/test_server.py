"""The board server without a browser: HTTP requests in, the lines the engine
gets and the state the page gets out.

Most tests run a scripted engine (FAKE_ENGINE, started with a mode and a log
file of every line it reads), so they can see exactly what the server sent
and make the engine crash, hang or talk nonsense (in mode swap2:A/B/... it
answers its SWAP2BOARD blocks A, B, ... in turn, "_" for a space; in mode
hold:A/B/... it does the same, and its swap2 and balance answers come only
after YXSTOP); a test may also stop the
engine's process (SIGSTOP), and the deadlines are short for those tests.
RealEngineTest drives the built engine (build/pbrain-pebblon, or
PEBBLON_ENGINE) the same way. RawClientCase's tests talk HTTP over sockets
of their own, to hold connections open and send short bodies.
"""

import http.client
import json
import os
import signal
import socket
import sys
import tempfile
import textwrap
import threading
import time
import unittest
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import board_server  # noqa: E402
import session as session_module  # noqa: E402
import referee  # noqa: E402  (on the path session gives)
from session import Config  # noqa: E402

REAL_ENGINE = os.environ.get("PEBBLON_ENGINE", os.path.join(HERE, "..", "..", "build", "pbrain-pebblon"))

FAKE_ENGINE = textwrap.dedent('''\
    import sys, time

    mode, log_path = sys.argv[1], sys.argv[2]
    kind, _, arg = mode.partition(":")
    log = open(log_path, "a")
    size, stones, timeout_turn, searches = 15, [], 1000, 0
    if kind == "slowstart":
        time.sleep(int(arg) / 1000.0)

    def out(text):
        print(text, flush=True)

    def search():
        global searches
        searches += 1
        if kind == "crash" and searches == int(arg):
            sys.exit(3)
        if kind == "garbage":
            out("hello there")
            return
        if kind == "hang":
            return
        out("MESSAGE depth 1-1 ev 12 n 100 n/ms 10 tm 10 pv h8 i9")
        out("MESSAGE depth 2-3 ev %s n 20k n/ms 20 tm 50 pv h8 i9 j10" % (arg if kind == "score" else "+M5"))
        if timeout_turn == 0:
            # An analysis: think until YXSTOP.
            for line in sys.stdin:
                log.write(line)
                log.flush()
                if line.strip() == "YXSTOP":
                    break
        elif kind == "slow":
            time.sleep(int(arg) / 1000.0)
        move = next((x, y) for y in range(size) for x in range(size) if (x, y) not in stones)
        stones.append(move)
        out("%d,%d" % move)

    def hold():
        # In mode hold a swap2 or balance answer waits for YXSTOP, as on a long turn.
        if kind != "hold":
            return
        for line in sys.stdin:
            log.write(line)
            log.flush()
            if line.strip() == "YXSTOP":
                break

    def balance(count):
        cells = " ".join("%d,%d" % (x, y) for y in range(size) for x in range(size) if (x, y) not in stones)
        cells = " ".join(cells.split(" ")[:count])
        if not stones:
            hold()
            out("ERROR nothing to balance on an empty board")
            return
        out("MESSAGE BALANCE round 1 %s ev 60 depth 2" % cells)
        hold()
        if count == 2:
            # A pair's search weighs single moves on the way.
            out("MESSAGE BALANCE round 2 %s ev 1 depth 5" % cells.split(" ")[0])
        out("MESSAGE BALANCE round 2 %s ev -4 depth 6" % cells)
        out(cells)

    in_board, swap2_block, swap2_answers = False, None, arg.split("/") if kind in ("swap2", "hold") else []
    for line in sys.stdin:
        log.write(line)
        log.flush()
        line = line.strip()
        words = line.split(" ")
        if swap2_block is not None:
            if line != "DONE":
                swap2_block.append(line)
                continue
            out("MESSAGE SWAP2 %s ev 5 depth 4" % " ".join(swap2_block or ["7,7", "8,8", "9,9"]))
            hold()
            out(swap2_answers.pop(0).replace("_", " ") if swap2_answers else "ERROR no answer scripted")
            swap2_block = None
        elif in_board:
            if line == "DONE":
                in_board = False
            else:
                x, y, _ = line.split(",")
                stones.append((int(x), int(y)))
        elif words[0] == "START":
            size, stones = int(words[1]), []
            out("OK")
        elif words[0] == "RESTART":
            stones = []
            out("OK")
        elif words[0] == "YXBOARD":
            in_board = True
        elif words[0] == "ABOUT":
            out('name="fake", version="1"')
        elif words[0] == "INFO" and words[1] == "TIMEOUT_TURN":
            timeout_turn = int(words[2])
        elif words[0] == "TAKEBACK":
            x, y = map(int, words[1].split(","))
            if stones and stones[-1] == (x, y):
                stones.pop()
                out("OK")
            else:
                out("ERROR takeback move [%d,%d]" % (x, y))
        elif words[0] == "YXSHOWFORBID" and kind == "forbid" and stones:
            out("FORBID " + arg + ".")
        elif words[0] == "YXNBEST":
            search()
        elif words[0] == "SWAP2BOARD":
            swap2_block = []
        elif words[0] in ("YXBALANCEONE", "YXBALANCETWO"):
            balance(1 if words[0] == "YXBALANCEONE" else 2)
        elif words[0] == "END":
            break
''')

NEW_GAME = {"action": "new", "size": 15, "rule": 2, "black": "person", "white": "engine", "time_ms": 200}
DOUBLE_THREE_SETUP = {"action": "setup", "black": [[5, 7], [6, 7], [7, 5], [7, 6]],
                      "white": [[0, 0], [0, 2], [0, 4], [14, 14]]}


class BoardCase(unittest.TestCase):
    """A board server of its own on a free loopback port for each test."""

    engine_mode = "normal"
    idle = 900.0
    linger = 30.0
    timeouts = {}          # the session's deadlines that differ from the server's defaults
    connections = {}       # the server's limits on connections that differ from its defaults

    def setUp(self):
        self.start_server(self.engine_mode)

    def tearDown(self):
        self.stop_server()

    def start_server(self, mode, **timeouts):
        self.folder = tempfile.TemporaryDirectory()
        self.log_path = os.path.join(self.folder.name, "engine.log")
        open(self.log_path, "w").close()
        config = Config(self.engine_command(mode), self.folder.name, idle=self.idle, linger=self.linger,
                        **dict(self.timeouts, **timeouts))
        self.server = board_server.BoardServer("127.0.0.1", 0, config, **self.connections)
        self.thread = threading.Thread(target=self.server.serve_forever, kwargs={"poll_interval": 0.05},
                                       daemon=True)
        self.thread.start()

    def stop_server(self):
        self.server.shutdown()
        self.server.close_all()
        self.server.server_close()
        self.thread.join(5)
        self.folder.cleanup()

    def engine_command(self, mode):
        fake = os.path.join(self.folder.name, "fake_engine.py")
        with open(fake, "w") as handle:
            handle.write(FAKE_ENGINE)
        return "%s %s %s %s" % (sys.executable, fake, mode, self.log_path)

    # -- talking to the server ---------------------------------------------

    def request(self, method, path, body=None, headers=None, raw=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=40)
        sent = {"Host": "127.0.0.1:%d" % self.server.port, "Content-Type": "application/json"}
        sent.update(headers or {})
        data = raw if raw is not None else (None if body is None else json.dumps(body).encode("utf-8"))
        connection.request(method, path, body=data, headers=sent)
        response = connection.getresponse()
        payload = response.read().decode("utf-8")
        connection.close()
        if response.getheader("Content-Type", "").startswith("application/json"):
            payload = json.loads(payload)
        return response.status, payload

    def open_session(self):
        status, reply = self.request("POST", "/api/session", {})
        self.assertEqual(status, 200, reply)
        return reply["session"]

    def act(self, sid, action, expect=200, **fields):
        payload = dict(action, session=sid) if isinstance(action, dict) else dict(fields, action=action, session=sid)
        status, reply = self.request("POST", "/api/action", payload)
        self.assertEqual(status, expect, reply)
        return reply

    def start_game(self, **fields):
        """A new session and game (NEW_GAME with `fields` changed) where black has played 7,7."""
        sid = self.open_session()
        self.act(sid, dict(NEW_GAME, **fields))
        self.act(sid, "move", x=7, y=7)
        return sid

    def state(self, sid):
        return self.server.find_session(sid).state()

    def wait_for(self, sid, check, what, timeout=15.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            state = self.state(sid)
            if check(state):
                return state
            time.sleep(0.02)
        self.fail("%s did not happen; state: %s" % (what, json.dumps(self.state(sid))[:2000]))

    def stop_engine_process(self, sid):
        """Stops the session's engine as a hang would (SIGSTOP); its end kills it."""
        process = self.server.find_session(sid).engine.process
        os.kill(process.pid, signal.SIGSTOP)
        self.addCleanup(lambda: process.poll() is None and os.kill(process.pid, signal.SIGCONT))
        return process

    def engine_log(self):
        with open(self.log_path) as handle:
            return [line.rstrip("\n") for line in handle]

    def wait_for_log(self, line, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if line in self.engine_log():
                return
            time.sleep(0.02)
        self.fail("the engine never got %r; it got %r" % (line, self.engine_log()))


class GameFlowTest(BoardCase):
    def test_a_move_and_the_engines_reply(self):
        sid = self.open_session()
        reply = self.act(sid, NEW_GAME)
        self.assertEqual(reply["state"]["engine"]["status"], "not started")   # started when needed
        self.act(sid, "move", x=7, y=7)
        state = self.wait_for(sid, lambda s: len(s["moves"]) == 2, "the engine's reply")
        self.assertEqual(state["moves"], [[7, 7], [0, 0]])
        self.assertEqual(self.engine_log(), [
            "INFO SHOW_DETAIL 1", "INFO TIMEOUT_MATCH 0", "INFO THREAD_NUM 1", "ABOUT",
            "START 15", "INFO RULE 2", "RESTART", "YXBOARD", "7,7,2", "DONE", "YXSHOWFORBID", "ABOUT",
            "INFO TIMEOUT_TURN 200", "INFO LEVEL 10", "YXNBEST 1",
            "YXSHOWFORBID", "ABOUT"])
        analysis = state["analysis"]
        self.assertEqual((analysis["purpose"], analysis["colour"], analysis["running"], analysis["best"]),
                         ("move", "white", False, [0, 0]))
        self.assertEqual([line["depth"] for line in analysis["lines"]], [2])
        self.assertEqual(analysis["lines"][0]["score"]["kind"], "win")
        self.assertEqual(analysis["lines"][0]["pv"], [[7, 7], [6, 8], [5, 9]])

    def test_an_engine_that_dies_between_searches_is_restarted(self):
        sid = self.start_game()
        self.wait_for(sid, lambda s: len(s["moves"]) == 2, "the engine's reply")
        self.server.find_session(sid).engine.process.kill()
        state = self.wait_for(sid, lambda s: s["engine"]["restarts"] == 1, "the restart")
        self.assertEqual([notice["text"] for notice in state["notices"]], [
            "The engine failed (crashed (exit status -9)); it is being started again.",
            "The engine is running again."])
        self.assertEqual(state["moves"], [[7, 7], [0, 0]])
        self.act(sid, "move", x=7, y=8)
        self.wait_for(sid, lambda s: len(s["moves"]) == 4, "the reply of the new engine")

    def test_undo_takes_back_the_reply_and_the_move(self):
        sid = self.start_game()
        self.wait_for(sid, lambda s: len(s["moves"]) == 2, "the engine's reply")
        before = len(self.engine_log())
        state = self.act(sid, "undo")["state"]
        self.assertEqual(state["moves"], [])
        self.assertEqual(self.engine_log()[before:], ["TAKEBACK 0,0", "TAKEBACK 7,7", "YXSHOWFORBID", "ABOUT"])
        self.assertIn("no move to take back", self.act(sid, "undo", expect=409)["error"])

    def test_the_engine_plays_both_sides_until_undo(self):
        sid = self.open_session()
        self.act(sid, dict(NEW_GAME, black="engine", white="engine", time_ms=50))
        self.wait_for(sid, lambda s: len(s["moves"]) >= 4, "four moves of the engine")
        state = self.act(sid, "undo")["state"]
        self.assertEqual(state["sides"], {"black": "person", "white": "person"})
        self.assertIsNone(state["thinking"])
        self.assertIn("no longer plays either side", state["notices"][-1]["text"])
        count = len(state["moves"])
        time.sleep(0.3)
        self.assertEqual(len(self.state(sid)["moves"]), count)

    def test_analysis_runs_until_stop_and_plays_nothing(self):
        sid = self.start_game(white="person")
        self.act(sid, "nbest", count=3)
        state = self.act(sid, "analyse")["state"]
        self.assertEqual(state["thinking"]["purpose"], "analysis")
        self.wait_for_log("YXNBEST 3")
        self.assertIn("INFO TIMEOUT_TURN 0", self.engine_log())          # no clock: until YXSTOP
        self.wait_for(sid, lambda s: len(s["analysis"]["lines"]) == 1, "the analysis lines")
        self.assertIn("already", self.act(sid, "analyse", expect=409)["error"])
        self.act(sid, "stop")
        state = self.wait_for(sid, lambda s: s["thinking"] is None, "the end of the analysis")
        self.assertEqual(state["moves"], [[7, 7]])
        self.assertEqual(state["analysis"]["best"], [0, 0])
        log = self.engine_log()
        self.assertEqual(log[log.index("YXSTOP") + 1:], ["TAKEBACK 0,0", "YXSHOWFORBID", "ABOUT"])
        self.assertIn("not thinking", self.act(sid, "stop", expect=409)["error"])

    def test_a_move_during_an_analysis_stops_it_first(self):
        sid = self.open_session()
        self.act(sid, dict(NEW_GAME, white="person"))
        self.act(sid, "analyse")
        self.wait_for_log("YXNBEST 1")
        state = self.act(sid, "move", x=3, y=3)["state"]
        self.assertEqual(state["moves"], [[3, 3]])
        self.assertIsNone(state["thinking"])
        log = self.engine_log()
        self.assertEqual(log[log.index("YXSTOP") + 1], "TAKEBACK 0,0")

    def test_a_set_up_position_is_analysed_and_its_forbidden_point_refused(self):
        self.assertEqual(self.engine_mode, "normal")
        sid = self.open_session()
        self.act(sid, NEW_GAME)
        state = self.act(sid, DOUBLE_THREE_SETUP)["state"]
        self.assertEqual(state["moves"], [[5, 7], [0, 0], [6, 7], [0, 2], [7, 5], [0, 4], [7, 6], [14, 14]])
        self.assertEqual((state["setup"], state["to_move"]), (8, "black"))
        self.assertEqual(state["sides"], {"black": "person", "white": "person"})
        self.assertEqual(state["thinking"]["purpose"], "analysis")
        self.act(sid, "stop")
        self.wait_for(sid, lambda s: s["thinking"] is None, "the end of the analysis")
        sent = len(self.engine_log())
        state = self.act(sid, "move", x=7, y=7)["state"]
        self.assertEqual(state["result"]["text"], "White wins: black played a forbidden double three at {7,7}")
        self.assertEqual(self.engine_log()[sent:], [])                   # never sent to the engine
        self.assertIn("the game is over", self.act(sid, "move", x=9, y=9, expect=409)["error"])
        self.assertIn("the game is over", self.act(sid, "analyse", expect=409)["error"])
        self.assertIsNone(self.act(sid, "undo")["state"]["result"])

    def test_a_saved_game_loads_again(self):
        sid = self.open_session()
        self.act(sid, dict(NEW_GAME, white="person", rule=0, size=13))
        for x, y in [(6, 6), (7, 7), (5, 5)]:
            self.act(sid, "move", x=x, y=y)
        status, text = self.request("GET", "/api/game?session=" + sid)
        self.assertEqual(status, 200)
        self.assertIn("size 13\nrule 0\n6,6 7,7 5,5\n", text)
        self.act(sid, dict(NEW_GAME, white="person"))
        state = self.act(sid, "load", text=text)["state"]
        self.assertEqual((state["size"], state["rule"], state["moves"]), (13, 0, [[6, 6], [7, 7], [5, 5]]))


class RefusalTest(BoardCase):
    def test_bad_requests_change_nothing_and_reach_no_engine(self):
        sid = self.start_game(white="person")
        sent = self.engine_log()
        # (request, status, text of the error)
        cases = [
            ({"action": "move", "x": 7, "y": 7}, 409, "{7,7} is already taken"),
            ({"action": "move", "x": 15, "y": 0}, 409, "off the 15x15 board"),
            ({"action": "move", "x": "7", "y": 0}, 400, "move: x: a whole number was expected"),
            ({"action": "move", "x": True, "y": 0}, 400, "a whole number was expected"),
            ({"action": "move", "x": 1.5, "y": 0}, 400, "a whole number was expected"),
            ({"action": "move", "x": 1}, 400, "move needs the field 'y'"),
            ({"action": "move", "x": 1, "y": 1, "z": 1}, 400, "unexpected field 'z'"),
            ({"action": "TURN 1,1"}, 400, "unknown request 'TURN 1,1'"),
            ({"action": ["move"]}, 400, "unknown request 'list'"),
            ({}, 400, "unknown request"),
            ({"action": "nbest", "count": 0}, 400, "between 1 and 10"),
            ({"action": "time", "time_ms": 10}, 400, "between 50 ms and 600000 ms"),
            ({"action": "sides", "black": "robot", "white": "person"}, 400, "'person' or 'engine'"),
            ({"action": "new", "size": 25, "rule": 2, "black": "person", "white": "person", "time_ms": 100},
             409, "board size must be"),
            ({"action": "new", "size": 15, "rule": 3, "black": "person", "white": "person", "time_ms": 100},
             409, "the rule must be"),
            ({"action": "setup", "black": [[1, 1], [2, 2]], "white": []}, 409, "or one more"),
            ({"action": "setup", "black": "1,1", "white": []}, 400, "a list was expected"),
            ({"action": "load", "text": "7,7 7,7"}, 409, "line 1: 7,7 is already taken"),
            ({"action": "load", "text": "h8i9h8"}, 409, "move 3: h8 is already taken"),
            ({"action": "load", "text": "h8", "size": 30}, 409, "board size must be"),
            ({"action": "load", "text": "h8", "format": "sgf"}, 409, "a game is read as list, psq, moves"),
            ({"action": "move", "x": 1, "y": 1, "branch": "yes"}, 400, "move: branch: true or false was expected"),
            ({"action": "browse", "to": 2}, 400, "there is no position after move 2"),
            ({"action": "browse", "to": -1}, 400, "there is no position after move -1"),
            ({"action": "level", "level": 0}, 400, "between 1 (beginner) and 10 (full strength)"),
            ({"action": "level", "level": 11}, 400, "between 1 (beginner) and 10 (full strength)"),
            ({"action": "new", "size": 15, "rule": 2, "black": "person", "white": "person", "time_ms": 100,
              "level": 12}, 400, "between 1 (beginner) and 10"),
            ({"action": "load", "text": "START 15\nBEGIN"}, 409, "'START' is not a move"),
            ({"action": "load", "text": 5}, 400, "text was expected"),
        ]
        for payload, status, message in cases:
            with self.subTest(payload=payload):
                code, reply = self.request("POST", "/api/action", dict(payload, session=sid))
                self.assertEqual(code, status, reply)
                self.assertIn(message, reply["error"])
                self.assertFalse(reply["ok"])
        state = self.state(sid)
        self.assertEqual((state["moves"], state["size"], state["nbest"], state["time_ms"], state["level"], state["view"]),
                         ([[7, 7]], 15, 1, 200, 10, 1))
        self.assertEqual(self.engine_log(), sent)

    def test_malformed_http_requests(self):
        sid = self.open_session()
        body = json.dumps({"session": sid, "action": "undo"}).encode()
        cases = [
            ("POST", "/api/action", {"raw": b"{not json"}, 400, "not valid JSON"),
            ("POST", "/api/action", {"raw": b"[1, 2]"}, 400, "a JSON object"),
            ("POST", "/api/action", {"raw": b"\xff\xfe"}, 400, "not valid JSON"),
            ("POST", "/api/action", {"raw": body, "headers": {"Content-Type": "text/plain"}}, 415, "application/json"),
            ("POST", "/api/action", {"raw": b" " * (200 * 1024)}, 413, "at most 96 KiB"),
            ("POST", "/api/action", {"raw": b"{}", "headers": {"Content-Length": "+2"}}, 411, "Content-Length"),
            ("POST", "/api/action", {"body": {"session": "nope", "action": "undo"}}, 404, "no such board session"),
            ("POST", "/api/nothing", {"body": {}}, 404, "no such request"),
            ("GET", "/api/events?session=nope", {}, 404, "no such board session"),
            ("GET", "/api/game", {}, 404, "no such board session"),
            ("GET", "/../session.py", {}, 404, "no such page"),
            ("GET", "/", {"headers": {"Host": "evil.example:80"}}, 403, "only its own page"),
            ("POST", "/api/action", {"body": {"session": sid, "action": "undo"},
                                     "headers": {"Origin": "http://evil.example"}}, 403, "only its own page"),
            ("POST", "/api/session", {"body": {}, "headers": {"Host": "127.0.0.2:%d" % self.server.port}},
             403, "only its own page"),
        ]
        for method, path, options, status, message in cases:
            with self.subTest(path=path, options=str(options)[:60]):
                code, reply = self.request(method, path, **options)
                self.assertEqual(code, status, reply)
                self.assertIn(message, reply["error"])
        self.assertEqual(self.state(sid)["moves"], [])

    def test_the_page_and_its_policy(self):
        for path, kind in [("/", "text/html"), ("/board.js", "text/javascript"), ("/board.css", "text/css")]:
            connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=10)
            connection.request("GET", path)
            response = connection.getresponse()
            text = response.read().decode("utf-8")
            connection.close()
            self.assertEqual(response.status, 200)
            self.assertTrue(response.getheader("Content-Type").startswith(kind))
            self.assertIn("default-src 'none'", response.getheader("Content-Security-Policy"))
            self.assertNotIn("http://", text.replace("http://www.w3.org/2000/svg", ""))   # nothing from outside

    def test_only_loopback_addresses(self):
        self.assertEqual(board_server.loopback_host("localhost"), "127.0.0.1")
        self.assertEqual(board_server.loopback_host("::1"), "::1")
        for host in ["0.0.0.0", "192.168.1.2", "example.org", "::"]:
            with self.assertRaises(Exception):
                board_server.loopback_host(host)
        self.assertEqual(self.server.server_address[0], "127.0.0.1")

    def test_moves_on_the_engines_turn_are_refused(self):
        sid = self.open_session()
        self.act(sid, dict(NEW_GAME, black="engine", white="person", time_ms=5000))
        self.wait_for(sid, lambda s: len(s["moves"]) == 1, "the engine's first move")
        self.act(sid, "move", x=7, y=7)
        state = self.wait_for(sid, lambda s: len(s["moves"]) == 3, "the engine's second move")
        self.assertEqual(state["moves"], [[0, 0], [7, 7], [1, 0]])


class LevelTest(BoardCase):
    def searches(self):
        """The INFO LEVEL line sent before each YXNBEST, with the YXNBEST."""
        log = self.engine_log()
        return [(log[index - 1], line) for index, line in enumerate(log) if line.startswith("YXNBEST")]

    def test_the_engines_moves_at_its_level_and_analyses_at_full_strength(self):
        sid = self.open_session()
        state = self.act(sid, dict(NEW_GAME, level=3))["state"]
        self.assertEqual(state["level"], 3)
        self.act(sid, "move", x=7, y=7)
        self.wait_for(sid, lambda s: len(s["moves"]) == 2, "the engine's reply")
        self.act(sid, "nbest", count=2)
        self.act(sid, "analyse")
        self.wait_for_log("YXNBEST 2")
        self.act(sid, "level", level=7)                    # from its next move on
        self.act(sid, "move", x=7, y=8)                    # stops the analysis first
        self.wait_for(sid, lambda s: len(s["moves"]) == 4, "the engine's second reply")
        self.act(sid, dict(NEW_GAME, black="engine", white="person"))   # no level given: the level stays
        self.wait_for(sid, lambda s: len(s["moves"]) == 1, "the engine's first move")
        self.assertEqual(self.searches(), [("INFO LEVEL 3", "YXNBEST 1"), ("INFO LEVEL 10", "YXNBEST 2"),
                                           ("INFO LEVEL 7", "YXNBEST 1"), ("INFO LEVEL 7", "YXNBEST 1")])
        self.assertEqual(self.state(sid)["level"], 7)


class BrowseTest(BoardCase):
    MOVES = [(7, 7), (8, 8), (7, 8), (8, 7), (7, 9)]

    def played_game(self, **fields):
        sid = self.open_session()
        self.act(sid, dict(NEW_GAME, white="person", **fields))
        for x, y in self.MOVES:
            self.act(sid, "move", x=x, y=y)
        return sid

    def test_a_move_while_browsed_back_needs_the_branch_flag(self):
        sid = self.played_game()
        state = self.act(sid, "browse", to=2)["state"]
        self.assertEqual((state["view"], len(state["moves"])), (2, 5))
        reply = self.act(sid, "move", x=3, y=3, expect=409)
        self.assertIn("move 2 of 5 is shown: a move here throws away the 3 later moves", reply["error"])
        self.assertEqual((reply["state"]["view"], len(reply["state"]["moves"])), (2, 5))
        self.act(sid, "move", x=8, y=8, branch=True, expect=409)   # taken in the position shown
        state = self.act(sid, "move", x=3, y=3, branch=True)["state"]
        self.assertEqual(state["moves"], [[7, 7], [8, 8], [3, 3]])
        self.assertEqual((state["view"], state["to_move"]), (3, "white"))
        self.act(sid, "move", x=9, y=9, branch=False)              # at the end a move needs no flag
        self.act(sid, "browse", to=4)                               # the end: not browsing
        self.assertEqual(self.act(sid, "move", x=4, y=4)["state"]["view"], 5)

    def test_the_engine_waits_while_browsed_and_analyses_the_position_shown(self):
        sid = self.played_game()
        self.act(sid, "browse", to=3)
        self.act(sid, "sides", black="person", white="engine")    # white to move there: the engine waits
        self.act(sid, "browse", to=1)
        time.sleep(0.3)
        self.assertNotIn("YXNBEST 1", self.engine_log())
        state = self.act(sid, "analyse")["state"]
        self.assertEqual((state["analysis"]["move_number"], state["analysis"]["colour"]), (2, "white"))
        self.wait_for_log("YXNBEST 1")
        self.wait_for(sid, lambda s: s["scores"][1] is not None, "the analysis's score")
        state = self.act(sid, "browse", to=2)["state"]  # the analysis follows to the position shown
        self.assertEqual((state["thinking"]["purpose"], state["analysis"]["move_number"]), ("analysis", 3))
        self.act(sid, "stop")
        state = self.wait_for(sid, lambda s: s["thinking"] is None, "the end of the analysis")
        self.assertEqual(state["moves"], [list(move) for move in self.MOVES])     # nothing played
        boards = [line for line in self.engine_log() if line.startswith(("YXBOARD", "TAKEBACK", "7,7,"))]
        self.assertIn("TAKEBACK 7,9", boards)           # the engine's board went back with the page
        self.act(sid, "browse", to=5)                   # the end, white (the engine) to move: it plays
        state = self.wait_for(sid, lambda s: len(s["moves"]) == 6, "the engine's move at the end")
        self.assertEqual(state["view"], 6)

    def test_undo_and_new_game_while_browsed(self):
        sid = self.played_game()
        self.act(sid, "browse", to=2)
        state = self.act(sid, "undo")["state"]          # at the game's end, and shows it
        self.assertEqual((len(state["moves"]), state["view"]), (4, 4))
        self.act(sid, "browse", to=0)
        state = self.act(sid, dict(NEW_GAME, white="person"))["state"]
        self.assertEqual((state["moves"], state["view"], state["scores"]), ([], 0, [None]))


class ScoreTest(BoardCase):
    engine_mode = "score:-35"

    def test_scores_for_black_kept_while_browsing_and_dropped_with_their_moves(self):
        sid = self.open_session()
        self.act(sid, dict(NEW_GAME, time_ms=100))
        self.act(sid, "move", x=7, y=7)
        state = self.wait_for(sid, lambda s: len(s["moves"]) == 2, "the engine's reply")
        # White's search said -35 for white: +35 for black, after move 1.
        self.assertEqual(state["scores"], [None, {"depth": 2, "source": "move", "kind": "value", "value": 35}, None])
        self.act(sid, "sides", black="person", white="person")
        self.act(sid, "analyse")                        # black to move: its -35 stays -35
        self.act(sid, "stop")
        self.act(sid, "move", x=3, y=3)
        self.act(sid, "analyse")                        # white to move after move 3
        self.act(sid, "stop")
        state = self.wait_for(sid, lambda s: s["thinking"] is None, "the end of the analysis")
        self.assertEqual([score and score["value"] for score in state["scores"]], [None, 35, -35, 35])
        self.assertEqual(state["scores"][2]["source"], "analysis")
        state = self.act(sid, "browse", to=1)["state"]  # browsing keeps them all
        self.assertEqual([score and score["value"] for score in state["scores"]], [None, 35, -35, 35])
        state = self.act(sid, "move", x=4, y=4, branch=True)["state"]   # moves 2 and 3 go, and their scores
        self.assertEqual([score and score["value"] for score in state["scores"]], [None, 35, None])
        self.act(sid, "analyse")
        self.act(sid, "stop")
        self.wait_for(sid, lambda s: s["thinking"] is None and s["scores"][2], "the end of the analysis")
        state = self.act(sid, "undo")["state"]           # back to one move: the score after it stays
        self.assertEqual([score and score["value"] for score in state["scores"]], [None, 35])

    def test_wins_and_losses_turn_with_the_side(self):
        self.stop_server()
        self.start_server("score:+M7")
        sid = self.open_session()
        self.act(sid, dict(NEW_GAME, time_ms=100))
        self.act(sid, "move", x=7, y=7)
        state = self.wait_for(sid, lambda s: len(s["moves"]) == 2, "the engine's reply")
        self.assertEqual(state["scores"][1], {"depth": 2, "source": "move", "kind": "loss", "in": 7})
        self.act(sid, "sides", black="person", white="person")
        self.act(sid, "analyse")
        self.act(sid, "stop")
        state = self.wait_for(sid, lambda s: s["thinking"] is None, "the end of the analysis")
        self.assertEqual(state["scores"][2], {"depth": 2, "source": "analysis", "kind": "win", "in": 7})


SWAP2_GAME = dict(NEW_GAME, opening="swap2")
OPENING = [[7, 7], [8, 8], [6, 6]]      # three opening stones: black, white, black
WHO = {"person": "you", "engine": "the engine"}


class Swap2Test(BoardCase):
    def swap2_game(self, mode, **fields):
        """A server of its own whose scripted engine runs in `mode`, and a new swap2 game (NEW_GAME with
        `fields` changed) on it."""
        self.stop_server()
        self.start_server(mode)
        sid = self.open_session()
        self.act(sid, dict(SWAP2_GAME, **fields))
        return sid

    def place(self, sid, cells):
        state = None
        for x, y in cells:
            state = self.act(sid, "move", x=x, y=y)["state"]
        return state

    def asked(self):
        """The engine's swap2 steps: (the turn's time, the level, the stones) of each SWAP2BOARD block."""
        log = self.engine_log()
        blocks = []
        for index, line in enumerate(log):
            if line == "SWAP2BOARD":
                end = log.index("DONE", index)
                stones = [list(map(int, cell.split(","))) for cell in log[index + 1:end]]
                blocks.append((log[index - 2], log[index - 1], stones))
        return blocks

    def goes_on(self, sid, count, sides):
        """After the opening's `count` stones the side to move plays on: the person (4,4) and then the
        engine, or the engine at once; the engine searches one move for it."""
        if sides[("black", "white")[count % 2]] == "person":
            self.act(sid, "move", x=4, y=4)
            count += 1
        state = self.wait_for(sid, lambda s: len(s["moves"]) == count + 1 and s["thinking"] is None,
                              "the engine's move")
        self.assertEqual(state["moves"][-1], [0, 0])
        self.assertEqual(self.engine_log().count("YXNBEST 1"), 1)

    def refused(self, sid, cases):
        """Each (request, text of the refusal) is refused (409), changes nothing and reaches no engine."""
        before, sent = self.state(sid), self.engine_log()
        for payload, message in cases:
            with self.subTest(payload=payload):
                reply = self.act(sid, dict(payload), expect=409)
                self.assertIn(message, reply["error"])
        after = self.state(sid)
        for key in ("moves", "swap2", "sides"):
            self.assertEqual(after[key], before[key])
        self.assertEqual(self.engine_log(), sent)

    def test_the_person_opens_and_the_engine_chooses(self):
        # (the engine's answer to the three stones, the stones it adds, the person's choice after two more
        # stones, who then plays black and white, the opening's stones)
        cases = [
            ("SWAP", [], None, ("engine", "person"), 3),                      # it takes black
            ("6,8", [[6, 8]], None, ("person", "engine"), 3),                 # it stays white: its fourth stone
            ("6,8 8,6", [[6, 8], [8, 6]], "black", ("person", "engine"), 5),  # two more: the person chooses
            ("6,8 8,6", [[6, 8], [8, 6]], "white", ("engine", "person"), 5),
        ]
        for answer, added, choice, (black, white), length in cases:
            with self.subTest(answer=answer, choice=choice):
                sid = self.swap2_game("swap2:" + answer.replace(" ", "_"))
                state = self.state(sid)
                self.assertEqual((state["opening"], state["swap2"]), ("swap2", {
                    "opener": "person", "chooser": "engine", "stage": "open", "actor": "person", "choices": []}))
                self.place(sid, OPENING)
                state = self.wait_for(sid, lambda s: s["thinking"] is None and len(s["moves"]) == 3 + len(added),
                                      "the engine's choice")
                self.assertEqual(self.asked(), [("INFO TIMEOUT_TURN 200", "INFO LEVEL 10", OPENING)])
                analysis = state["analysis"]
                self.assertEqual((analysis["purpose"], analysis["answer"], analysis["weighed"], analysis["running"]),
                                 ("swap2", added or "swap", 1, False))
                self.assertEqual(analysis["closest"], [{"round": None, "cells": OPENING, "depth": 4,
                                                        "score": {"text": "5", "kind": "value", "value": 5}}])
                self.assertEqual(state["moves"], OPENING + added)
                if choice:
                    self.assertEqual(state["swap2"], {"opener": "person", "chooser": "engine", "stage": "final",
                                                      "actor": "person", "choices": ["black", "white"]})
                    state = self.act(sid, "swap2", choice=choice)["state"]
                sides = {"black": black, "white": white}
                self.assertEqual((state["swap2"], state["sides"], state["opening_length"]), (None, sides, length))
                self.assertEqual(state["notices"][-1]["text"],
                                 "Swap2: black for %s, white for %s; white plays the %s stone."
                                 % (WHO[black], WHO[white], "fourth" if length == 3 else "sixth"))
                self.goes_on(sid, len(state["moves"]), sides)

    def test_the_engine_opens_and_the_person_chooses(self):
        # (the person's choice, the stones the person places then, the engine's last answer and the stones
        # it adds, who then plays black and white, the opening's stones)
        cases = [
            ("black", [], None, [], ("person", "engine"), 3),       # the engine plays the fourth stone
            ("white", [], None, [], ("engine", "person"), 3),       # the person does
            ("two", [[6, 8], [8, 6]], "SWAP", [], ("engine", "person"), 5),
            ("two", [[6, 8], [8, 6]], "3,3", [[3, 3]], ("person", "engine"), 5),
        ]
        for choice, placed, last, added, (black, white), length in cases:
            with self.subTest(choice=choice, last=last):
                answers = "7,7_8,8_6,6" + ("/" + last if last else "")
                sid = self.swap2_game("swap2:" + answers, black="engine", white="person")
                state = self.wait_for(sid, lambda s: s["thinking"] is None and len(s["moves"]) == 3,
                                      "the engine's three stones")
                self.assertEqual((state["moves"], state["analysis"]["answer"]), (OPENING, OPENING))
                self.assertEqual(state["swap2"], {"opener": "engine", "chooser": "person", "stage": "choose",
                                                  "actor": "person", "choices": ["black", "white", "two"]})
                state = self.act(sid, "swap2", choice=choice)["state"]
                if placed:
                    self.assertEqual((state["swap2"]["stage"], state["swap2"]["actor"]), ("two", "person"))
                    self.place(sid, placed)
                    state = self.wait_for(sid, lambda s: s["thinking"] is None and s["swap2"] is None,
                                          "the engine's last choice")
                self.assertEqual(state["moves"], OPENING + placed + added)
                self.assertEqual(self.asked(), [("INFO TIMEOUT_TURN 200", "INFO LEVEL 10", [])]
                                 + ([("INFO TIMEOUT_TURN 200", "INFO LEVEL 10", OPENING + placed)] if placed else []))
                sides = {"black": black, "white": white}
                self.assertEqual((state["sides"], state["opening_length"]), (sides, length))
                self.goes_on(sid, len(OPENING + placed + added), sides)

    def test_steps_out_of_turn_are_refused_and_stop_has_the_engine_answer(self):
        sid = self.swap2_game("hold:7,7_8,8_6,6/SWAP", black="engine", white="person", time_ms=5000)
        self.wait_for_log("SWAP2BOARD")
        self.refused(sid, [     # while the engine places the three stones
            ({"action": "move", "x": 7, "y": 7}, "the engine opens (swap2): it places the first three stones; wait"),
            ({"action": "swap2", "choice": "black"}, "this step of the opening is the engine's"),
            ({"action": "balance", "count": 1}, "the engine is making its swap2 choice; press Stop"),
            ({"action": "analyse"}, "the engine is making its swap2 choice"),
            ({"action": "sides", "black": "person", "white": "person"}, "the colours are being chosen (swap2)"),
            ({"action": "undo"}, "there is no move to take back"),
        ])
        self.assertTrue(self.act(sid, "stop")["state"]["thinking"]["stopping"])
        state = self.wait_for(sid, lambda s: s["thinking"] is None, "the engine's three stones after Stop")
        self.assertEqual((state["moves"], state["swap2"]["stage"]), (OPENING, "choose"))
        self.refused(sid, [     # while the person chooses
            ({"action": "move", "x": 3, "y": 3}, "choose first (swap2): take black, or play the fourth stone, "
                                                 "or place two more stones"),
            ({"action": "undo"}, "the engine's opening stones stay; start a new game to open again"),
            ({"action": "browse", "to": 1}, "the opening is under way (swap2); browse once the colours are chosen"),
            ({"action": "stop"}, "the engine is not thinking"),
        ])
        self.act(sid, "swap2", choice="two")
        self.act(sid, "move", x=6, y=8)
        self.refused(sid, [
            ({"action": "swap2", "choice": "black"},
             "no swap2 choice is due yet: place the two stones (white, then black)"),
        ])
        # Undo takes back the person's steps: the stone, then the choice to place two more.
        state = self.act(sid, "undo")["state"]
        self.assertEqual((state["moves"], state["swap2"]["stage"]), (OPENING, "two"))
        state = self.act(sid, "undo")["state"]
        self.assertEqual((state["moves"], state["swap2"]["stage"], state["swap2"]["choices"]),
                         (OPENING, "choose", ["black", "white", "two"]))
        self.act(sid, "swap2", choice="two")
        self.place(sid, [[6, 8], [8, 6]])
        state = self.wait_for(sid, lambda s: s["thinking"] is not None, "the engine's last choice under way")
        self.assertEqual((state["swap2"]["stage"], state["swap2"]["actor"], state["swap2"]["choices"]),
                         ("final", "engine", []))
        self.act(sid, "stop")
        state = self.wait_for(sid, lambda s: s["swap2"] is None, "the engine's last choice after Stop")
        self.assertEqual((state["sides"], state["opening_length"]), ({"black": "engine", "white": "person"}, 5))
        self.assertEqual(self.engine_log().count("YXSTOP"), 2)

    def test_bad_stones_and_choices_are_refused(self):
        sid = self.swap2_game("swap2:6,8_8,6")
        self.place(sid, OPENING[:2])
        # Two black stones make no forbidden point, so the referee is made to call 5,5 one: every black
        # stone of the opening meets the rule's check, and is refused there instead of losing the game.
        double_three = lambda board, x, y: "double three" if (x, y) == (5, 5) else None
        with mock.patch.object(referee, "forbidden_reason", double_three):
            self.refused(sid, [
                ({"action": "move", "x": 5, "y": 5}, "a black stone of the opening may not stand on a forbidden "
                                                     "point ({5,5} is a double three)"),
                ({"action": "move", "x": 8, "y": 8}, "{8,8} is already taken"),
                ({"action": "swap2", "choice": "black"}, "no swap2 choice is due yet: place the three opening stones"),
                ({"action": "sides", "black": "engine", "white": "engine"}, "the colours are being chosen (swap2)"),
            ])
        # (request, status, text of the error): the request's own faults
        cases = [
            ({"action": "swap2", "choice": "red"}, 400, "swap2: choice: a swap2 choice is 'black', 'white', 'two'"),
            ({"action": "swap2"}, 400, "swap2 needs the field 'choice'"),
            (dict(SWAP2_GAME, opening="swap3"), 400, "new: opening: a game opens 'normal' or 'swap2'"),
        ]
        for payload, status, message in cases:
            with self.subTest(payload=payload):
                code, reply = self.request("POST", "/api/action", dict(payload, session=sid))
                self.assertEqual(code, status, reply)
                self.assertIn(message, reply["error"])
        self.assertEqual((self.state(sid)["moves"], self.state(sid)["opening"]), (OPENING[:2], "swap2"))
        self.act(sid, "move", x=6, y=6)
        state = self.wait_for(sid, lambda s: s["thinking"] is None and len(s["moves"]) == 5, "the two stones")
        self.refused(sid, [
            ({"action": "swap2", "choice": "two"}, "with five stones the choice is black or white"),
        ])
        self.act(sid, "swap2", choice="white")
        self.refused(sid, [({"action": "swap2", "choice": "black"},
                            "there is no swap2 choice to make: the colours are chosen")])
        self.act(sid, dict(NEW_GAME, white="person"))
        self.refused(sid, [({"action": "swap2", "choice": "black"}, "this game did not open by swap2")])

    def test_an_answer_that_does_not_fit_is_engine_trouble(self):
        # (the engine's answer, who opens, why it failed): the engine is started again and asked again,
        # three times
        cases = [
            ("7,7 8,8", "engine", "it answered '7,7 8,8' to SWAP2BOARD with 0 stones"),
            ("SWAP", "engine", "it answered 'SWAP' to SWAP2BOARD with 0 stones"),
            ("7,7 7,7 8,8", "engine", "it answered '7,7 7,7 8,8' to SWAP2BOARD with 0 stones: {7,7} is already taken"),
            ("7,7 8,8 15,3", "engine", "it answered '7,7 8,8 15,3' to SWAP2BOARD with 0 stones: {15,3} is off the "
                                       "15x15 board"),
            ("8,8", "person", "it answered '8,8' to SWAP2BOARD with 3 stones: {8,8} is already taken"),
            ("6,8 8,6 9,9", "person", "it answered '6,8 8,6 9,9' to SWAP2BOARD with 3 stones"),
            ("ERROR bad", "person", "it answered 'ERROR bad' to SWAP2BOARD with 3 stones"),
        ]
        for answer, opener, reason in cases:
            with self.subTest(answer=answer):
                chooser = "engine" if opener == "person" else "person"
                sid = self.swap2_game("swap2:" + "/".join([answer.replace(" ", "_")] * 3), black=opener, white=chooser)
                stones = OPENING if opener == "person" else []
                self.place(sid, stones)
                state = self.wait_for(sid, lambda s: s["engine"]["status"] == "failed", "the third failure")
                failed = "The engine failed (%s); it is being started again." % reason
                self.assertEqual([notice["text"] for notice in state["notices"]], [
                    failed, "The engine is running again.", failed, "The engine is running again.",
                    "The engine failed 3 times in a row (last: %s); start a new game to try again." % reason])
                self.assertEqual([block[2] for block in self.asked()], [stones] * 3)
                self.assertEqual((state["moves"], state["swap2"]["stage"], state["swap2"]["actor"]),
                                 (stones, "open" if opener == "engine" else "choose", "engine"))

    def test_undo_and_branches_stop_at_the_opening_stones(self):
        sid = self.swap2_game("swap2:6,8")
        self.place(sid, OPENING[:2])
        state = self.act(sid, "undo")["state"]           # the person's own stone of the opening
        self.assertEqual((state["moves"], state["swap2"]["stage"]), ([[7, 7]], "open"))
        self.place(sid, OPENING[1:])
        state = self.wait_for(sid, lambda s: s["thinking"] is None and len(s["moves"]) == 4, "the engine's fourth stone")
        self.assertEqual((state["sides"], state["opening_length"]), ({"black": "person", "white": "engine"}, 3))
        # Undo would take the engine's fourth stone and the third.
        self.refused(sid, [({"action": "undo"}, "the opening's 3 stones stay; start a new game to open again")])
        self.act(sid, "move", x=3, y=3)
        self.wait_for(sid, lambda s: s["thinking"] is None and len(s["moves"]) == 6, "the engine's reply")
        self.assertEqual(len(self.act(sid, "undo")["state"]["moves"]), 4)
        self.act(sid, "browse", to=2)
        self.refused(sid, [({"action": "move", "x": 4, "y": 4, "branch": True},
                            "the opening's 3 stones stay: a new branch starts after them")])
        self.act(sid, "browse", to=3)
        state = self.act(sid, "move", x=9, y=9, branch=True)["state"]
        self.assertEqual(state["moves"], OPENING + [[9, 9]])
        self.assertEqual(len(self.asked()), 1)             # the opening was never asked for again


class BalanceTest(BoardCase):
    def test_the_answer_and_the_closest_weighings_are_shown(self):
        sid = self.start_game(white="person")
        # (count, the command, the answer, the weighings; the single move a pair's search weighs is not shown)
        cases = [(1, "YXBALANCEONE 0", [[0, 0]], 2), (2, "YXBALANCETWO 0", [[0, 0], [1, 0]], 3)]
        for count, command, answer, weighed in cases:
            with self.subTest(count=count):
                state = self.act(sid, "balance", count=count)["state"]
                self.assertEqual(state["thinking"]["purpose"], "balance")
                state = self.wait_for(sid, lambda s: s["thinking"] is None, "the balancing answer")
                self.assertEqual(self.engine_log()[-3:], ["INFO TIMEOUT_TURN 200", "INFO LEVEL 10", command])
                weighing = {"round": 2, "cells": answer, "depth": 6,
                            "score": {"text": "-4", "kind": "value", "value": -4}}
                self.assertEqual(state["analysis"], {
                    "purpose": "balance", "colour": "white", "move_number": 2, "running": False, "lines": [],
                    "best": None, "count": count, "answer": answer, "weighed": weighed, "closest": [weighing],
                    "answer_weighing": weighing})
                self.assertEqual((state["moves"], state["scores"]), ([[7, 7]], [None, None]))   # nothing played
        # (request, status, text of the error)
        cases = [
            ({"action": "balance", "count": 3}, 400, "balance asks for one move or a pair of moves (1 or 2)"),
            ({"action": "balance", "count": 0}, 400, "balance asks for one move or a pair of moves (1 or 2)"),
            ({"action": "balance", "count": "2"}, 400, "balance: count: a whole number was expected"),
            ({"action": "balance"}, 400, "balance needs the field 'count'"),
        ]
        sent = self.engine_log()
        for payload, status, message in cases:
            with self.subTest(payload=payload):
                code, reply = self.request("POST", "/api/action", dict(payload, session=sid))
                self.assertEqual(code, status, reply)
                self.assertIn(message, reply["error"])
        self.assertEqual(self.engine_log(), sent)

    def test_an_error_answer_is_a_notice_and_a_lost_game_is_not_balanced(self):
        sid = self.open_session()
        self.act(sid, dict(NEW_GAME, white="person"))
        self.act(sid, "balance", count=1)                  # the scripted engine finds nothing on an empty board
        state = self.wait_for(sid, lambda s: s["thinking"] is None, "the engine's answer")
        self.assertEqual(state["notices"][-1], {"id": 1, "level": "warn",
                                                "text": "The engine said: ERROR nothing to balance on an empty board"})
        self.assertEqual((state["engine"], state["analysis"]["answer"]), ({"status": "ready", "restarts": 0}, None))
        self.act(sid, DOUBLE_THREE_SETUP)
        self.act(sid, "move", x=7, y=7)                     # forbidden: white wins
        reply = self.act(sid, "balance", count=2, expect=409)
        self.assertIn("the game is over; take a move back or start a new game to balance", reply["error"])


class HeldBalanceTest(BoardCase):
    engine_mode = "hold"

    def test_stop_has_the_engine_answer_at_once_and_a_move_gives_it_up(self):
        sid = self.start_game(white="person", time_ms=5000)
        self.act(sid, "balance", count=2)
        state = self.wait_for(sid, lambda s: s["analysis"]["weighed"] == 1, "the first weighing")
        self.assertEqual((state["thinking"], state["analysis"]["running"], state["analysis"]["closest"][0]["cells"]),
                         ({"purpose": "balance", "colour": "white", "stopping": False}, True, [[0, 0], [1, 0]]))
        self.assertIn("the engine is looking for balancing moves; press Stop",
                      self.act(sid, "analyse", expect=409)["error"])
        self.assertTrue(self.act(sid, "stop")["state"]["thinking"]["stopping"])
        state = self.wait_for(sid, lambda s: s["thinking"] is None, "the answer after Stop")
        self.assertEqual((state["analysis"]["answer"], state["analysis"]["weighed"]), ([[0, 0], [1, 0]], 3))
        # A move while it balances: the balance is given up and the move played.
        self.act(sid, "balance", count=1)
        self.wait_for_log("YXBALANCEONE 0")
        state = self.act(sid, "move", x=3, y=3)["state"]
        self.assertEqual((state["moves"], state["thinking"], state["analysis"]), ([[7, 7], [3, 3]], None, None))
        self.assertEqual(self.engine_log().count("YXSTOP"), 2)


class GameFileTest(BoardCase):
    def test_each_format_saved_loads_back_as_the_same_game(self):
        sid = self.open_session()
        self.act(sid, dict(NEW_GAME, white="person", size=13, rule=0))
        for x, y in [(6, 6), (7, 7), (5, 5), (0, 12)]:
            self.act(sid, "move", x=x, y=y)
        moves = self.state(sid)["moves"]
        expected = {"list": "size 13\nrule 0\n6,6 7,7 5,5 0,12\n", "psq": "Piskvorky 13x13, 11:11, 0\n7,7,0\n8,8,0\n"
                    "6,6,0\n1,13,0\n", "moves": "g7h6f8a1\n"}
        for form, text in expected.items():
            with self.subTest(form=form):
                status, saved = self.request("GET", "/api/game?session=%s&format=%s" % (sid, form))
                self.assertEqual(status, 200)
                self.assertIn(text, saved)
                self.act(sid, dict(NEW_GAME, white="person"))          # 15x15 renju
                # The move string has no size: the page gives its size box's.
                state = self.act(sid, "load", text=saved, size=13, rule=0)["state"]
                self.assertEqual((state["size"], state["rule"], state["moves"], state["view"]), (13, 0, moves, 4))
        status, reply = self.request("GET", "/api/game?session=%s&format=sgf" % sid)
        self.assertEqual((status, reply["error"]), (400, "a game is saved as list, psq, moves"))

    def test_a_psq_takes_the_rule_of_the_page_and_a_bad_file_changes_nothing(self):
        sid = self.open_session()
        self.act(sid, dict(NEW_GAME, white="person"))
        self.act(sid, "move", x=7, y=7)
        self.act(sid, "browse", to=0)
        reply = self.act(sid, "load", text="Piskvorky 15x15, 11:11, 0\n8,8,0\n8,8,0\n", expect=409)
        self.assertEqual(reply["error"], "line 3: 8,8 is already taken")
        self.assertEqual((reply["state"]["moves"], reply["state"]["view"]), ([[7, 7]], 0))
        state = self.act(sid, "load", text="Piskvorky 10x10, 11:11, 0\n1,1,0\n10,10,0\n-1\n", rule=1)["state"]
        self.assertEqual((state["size"], state["rule"], state["moves"], state["view"]), (10, 1, [[0, 0], [9, 9]], 2))

    def test_a_file_with_other_digits_than_0_to_9_is_refused_and_the_analysis_goes_on(self):
        sid = self.start_game(white="person")
        self.act(sid, "analyse")
        self.wait_for_log("YXNBEST 1")
        process = self.server.find_session(sid).engine.process
        # (the file, the refusal): "\u00b2" passes str.isdigit but int() cannot read it; "\uff17" passes \d
        cases = [
            ("size \u00b2\n7,7", "line 1: 'size' needs one whole number in the digits 0 to 9"),
            ("Piskvorky \uff17x\uff17, 11:11, 0\n1,1,0\n", "line 1: a .psq record starts with a line like "
                                                              "'Piskvorky 15x15, 11:11, 0'"),
            ("h8i\uff17", "move 2: 'i\uff17' is not a move like h8"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                reply = self.act(sid, "load", text=text, expect=409)
                self.assertEqual(reply["error"], message)
        state = self.state(sid)
        self.assertEqual((state["moves"], state["thinking"]["purpose"], state["engine"], state["notices"]),
                         ([[7, 7]], "analysis", {"status": "thinking", "restarts": 0}, []))
        self.assertIs(self.server.find_session(sid).engine.process, process)
        self.assertNotIn("YXSTOP", self.engine_log())


class SlowEngineTest(BoardCase):
    engine_mode = "slow:800"

    def test_requests_while_the_engine_moves(self):
        sid = self.start_game()
        reply = self.act(sid, "move", x=8, y=8, expect=409)
        self.assertIn("it is the engine's move (white)", reply["error"])
        self.assertEqual(reply["state"]["thinking"]["purpose"], "move")
        # Stop makes the engine move at once: its move is played.
        self.act(sid, "stop")
        self.wait_for_log("YXSTOP")
        self.wait_for(sid, lambda s: len(s["moves"]) == 2, "the engine's reply")

    def test_a_new_game_while_the_engine_moves_drops_its_move(self):
        sid = self.start_game()
        state = self.act(sid, dict(NEW_GAME, white="person"))["state"]
        self.assertEqual(state["moves"], [])
        self.assertIsNone(state["thinking"])
        time.sleep(1.0)
        self.assertEqual(self.state(sid)["moves"], [])


class FloodTest(BoardCase):
    engine_mode = "slowstart:1500"

    def test_a_flood_of_requests_is_refused_past_the_queue(self):
        sid = self.open_session()
        self.act(sid, dict(NEW_GAME, white="person", rule=0))
        # The worker is busy starting the slow engine for a while.
        threading.Thread(target=lambda: self.request(
            "POST", "/api/action", {"session": sid, "action": "analyse"}), daemon=True).start()
        self.wait_for(sid, lambda s: s["engine"]["status"] == "starting", "the engine's start")
        results = []

        def click(x):
            results.append(self.request("POST", "/api/action", {"session": sid, "action": "move", "x": x, "y": 0}))

        clicks = [threading.Thread(target=click, args=(x,)) for x in range(15)]
        for thread in clicks:
            thread.start()
        for thread in clicks:
            thread.join(40)
        statuses = sorted(status for status, _ in results)
        self.assertEqual(len(statuses), 15)
        self.assertEqual(statuses.count(429), 15 - session_module.MAX_PENDING)
        self.assertTrue(all(status in (200, 429) for status in statuses), statuses)
        refused = [reply["error"] for status, reply in results if status == 429]
        self.assertIn("too many requests at once", refused[0])
        state = self.state(sid)
        self.assertEqual(len(state["moves"]), session_module.MAX_PENDING)
        self.assertEqual(len(set(map(tuple, state["moves"]))), session_module.MAX_PENDING)


class FailingEngineTest(BoardCase):
    timeouts = {"move_grace": 0.3}

    def test_an_engine_that_fails_is_restarted_three_times_and_the_page_told(self):
        # (mode of the scripted engine, why it failed); each new process fails at its first search
        cases = [
            ("crash:1", "crashed (exit status 3)"),
            ("garbage", "it answered 'hello there' instead of a move"),
            ("hang", "no move within 0.4 s"),
        ]
        for mode, reason in cases:
            with self.subTest(mode=mode):
                self.stop_server()
                self.start_server(mode)
                sid = self.open_session()
                self.act(sid, dict(NEW_GAME, time_ms=100))
                self.act(sid, "move", x=7, y=7)
                state = self.wait_for(sid, lambda s: s["engine"]["status"] == "failed", "the third failure")
                failed = "The engine failed (%s); it is being started again." % reason
                self.assertEqual([notice["text"] for notice in state["notices"]], [
                    failed, "The engine is running again.", failed, "The engine is running again.",
                    "The engine failed 3 times in a row (last: %s); start a new game to try again." % reason])
                self.assertEqual(self.engine_log().count("YXNBEST 1"), 3)
                self.assertEqual(state["moves"], [[7, 7]])
                # A new game tries again.
                state = self.act(sid, dict(NEW_GAME, white="person"))["state"]
                self.assertEqual(state["engine"]["status"], "not started")


class HungEngineTest(BoardCase):
    """Every wait on the engine has a deadline, past which the engine is
    ended and started again with the game, as for a move it never gives."""

    timeouts = {"stop_timeout": 2.0, "reply_timeout": 2.0}

    def test_stop_ends_an_analysis_of_a_hung_engine_with_a_restart(self):
        sid = self.start_game(white="person")
        self.act(sid, "analyse")
        self.wait_for(sid, lambda s: s["analysis"]["lines"], "the analysis's first line")
        process = self.stop_engine_process(sid)
        state = self.act(sid, "stop")["state"]
        self.assertTrue(state["thinking"]["stopping"])
        state = self.wait_for(sid, lambda s: s["thinking"] is None and s["engine"]["status"] == "ready",
                              "the restart after the stop's deadline")
        self.assertEqual([notice["text"] for notice in state["notices"]], [
            "The engine failed (it did not stop within 2 s); it is being started again.",
            "The engine is running again."])
        self.assertEqual((state["engine"]["restarts"], state["moves"], state["analysis"]["running"]), (1, [[7, 7]], False))
        self.assertIsNot(self.server.find_session(sid).engine.process, process)
        # The new engine analyses.
        self.assertEqual(self.act(sid, "analyse")["state"]["thinking"]["purpose"], "analysis")
        self.act(sid, "stop")
        state = self.wait_for(sid, lambda s: s["thinking"] is None, "the end of the new analysis")
        self.assertEqual(state["analysis"]["best"], [0, 0])

    def test_an_engine_that_hangs_while_given_a_position_is_restarted(self):
        sid = self.start_game(white="person")              # the engine gave the forbidden points after 7,7
        self.stop_engine_process(sid)
        state = self.act(sid, "move", x=8, y=8)["state"]   # it is to give them again, and does not
        self.assertEqual([notice["text"] for notice in state["notices"]], [
            "The engine failed (no answer within 2 s); it is being started again.",
            "The engine is running again."])
        self.assertEqual((state["moves"], state["engine"]), ([[7, 7], [8, 8]], {"status": "ready", "restarts": 1}))
        log = self.engine_log()
        self.assertEqual(log[-7:], ["RESTART", "YXBOARD", "7,7,1", "8,8,2", "DONE", "YXSHOWFORBID", "ABOUT"])

    def test_an_analysis_is_stopped_at_its_time_limit(self):
        # (the scripted engine, the notices): a hung engine does not stop either, and is started again.
        limit = "The analysis was stopped after 1 s, the longest an analysis runs."
        cases = [
            ("normal", [limit]),
            ("hang", [limit, "The engine failed (it did not stop within 2 s); it is being started again.",
                      "The engine is running again."]),
        ]
        for mode, notices in cases:
            with self.subTest(mode=mode):
                self.stop_server()
                self.start_server(mode, analysis_limit=1.0)
                sid = self.start_game(white="person")
                self.act(sid, "analyse")
                state = self.wait_for(sid, lambda s: s["thinking"] is None and s["engine"]["status"] == "ready",
                                      "the end of the analysis")
                self.assertEqual([notice["text"] for notice in state["notices"]], notices)
                self.assertEqual((state["moves"], state["analysis"]["running"]), ([[7, 7]], False))
                self.assertEqual(self.engine_log().count("YXSTOP"), 1)


class RawClientCase(BoardCase):
    """Clients that write bytes on a socket of their own: connections that
    send nothing, or less than they announce, are closed after the
    connection timeout, and no more than the cap are served at once."""

    def raw_connection(self, data=b""):
        sock = socket.create_connection(("127.0.0.1", self.server.port), timeout=30)
        self.addCleanup(sock.close)
        sock.sendall(data)
        return sock

    @staticmethod
    def read_to_end(sock):
        """Everything the server sends until it closes the connection."""
        received = b""
        while True:
            chunk = sock.recv(4096)
            if not chunk:
                return received
            received += chunk


class ConnectionTimeoutTest(RawClientCase):
    connections = {"connection_timeout": 1.0}

    def test_a_client_that_sends_too_little_is_cut_off_and_others_are_answered(self):
        body = b'{"action": "new"'
        # (what the client sends, how the server's answer starts; b"": it closes without one)
        cases = [
            (b"", b""),
            (b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % self.server.port, b""),
            (b"POST /api/session HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n"
             b"Content-Length: 100\r\n\r\n%s" % (self.server.port, body), b"HTTP/1.0 408 "),
        ]
        for data, answer in cases:
            with self.subTest(data=data[:40]):
                sock = self.raw_connection(data)
                self.open_session()                   # answered while that client holds its connection
                received = self.read_to_end(sock)
                if answer:
                    self.assertTrue(received.startswith(answer), received)
                    self.assertIn(b"did not arrive", received)
                else:
                    self.assertEqual(received, b"")
        self.assertEqual(self.request("GET", "/")[0], 200)


class ConnectionCapTest(RawClientCase):
    # Long enough for the server to take all the connections before the first are cut off.
    connections = {"connection_timeout": 5.0, "max_connections": 4}

    def test_connections_past_the_cap_are_refused_without_a_thread(self):
        threads = threading.active_count()
        held = [self.raw_connection() for _ in range(4)]     # taken first: connections wait in order
        extra = [self.raw_connection() for _ in range(8)]
        for sock in extra:
            received = self.read_to_end(sock)
            self.assertTrue(received.startswith(b"HTTP/1.0 503 "), received)
            self.assertIn(b"too many connections", received)
        self.assertLessEqual(threading.active_count() - threads, 4)
        for sock in held:                             # cut off after the connection timeout
            self.assertEqual(self.read_to_end(sock), b"")
        self.assertEqual(self.request("GET", "/")[0], 200)


class CrashOnceTest(BoardCase):
    engine_mode = "crash:2"

    def test_the_game_goes_on_in_a_new_engine(self):
        sid = self.start_game()
        self.wait_for(sid, lambda s: len(s["moves"]) == 2, "the first reply")
        self.act(sid, "move", x=7, y=8)
        # The second search kills the engine; a new one is given the game and answers.
        state = self.wait_for(sid, lambda s: len(s["moves"]) == 4, "the reply of the new engine")
        self.assertEqual(state["engine"]["restarts"], 1)
        log = self.engine_log()
        restart = log.index("INFO SHOW_DETAIL 1", 1)
        self.assertEqual(log[restart:restart + 17], [
            "INFO SHOW_DETAIL 1", "INFO TIMEOUT_MATCH 0", "INFO THREAD_NUM 1", "ABOUT",
            "START 15", "INFO RULE 2", "RESTART", "YXBOARD", "7,7,2", "0,0,1", "7,8,2", "DONE", "YXSHOWFORBID",
            "ABOUT", "INFO TIMEOUT_TURN 200", "INFO LEVEL 10", "YXNBEST 1"])


class IdleTest(BoardCase):
    idle = 0.5
    linger = 1.0

    def test_an_idle_engine_is_ended_and_started_again_when_needed(self):
        # A closed stream is seen at the next write to it.
        board_server.KEEPALIVE, keepalive = 0.2, board_server.KEEPALIVE
        self.addCleanup(setattr, board_server, "KEEPALIVE", keepalive)
        sid = self.open_session()
        # The page keeps watching (an event stream is open), but asks nothing.
        stream = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=10)
        stream.request("GET", "/api/events?session=" + sid)
        response = stream.getresponse()
        self.assertEqual(response.getheader("Content-Type"), "text/event-stream")
        self.assertEqual(response.readline(), b"event: state\n")
        self.assertTrue(response.readline().startswith(b"data: {"))
        self.act(sid, NEW_GAME)
        self.act(sid, "move", x=7, y=7)
        state = self.wait_for(sid, lambda s: s["engine"]["status"] == "ended", "the idle end")
        self.assertIn("without a request", state["notices"][-1]["text"])
        self.assertEqual(self.engine_log()[-1], "END")
        self.act(sid, "move", x=8, y=8)
        self.wait_for(sid, lambda s: len(s["moves"]) == 4, "a reply from a new engine")
        response.close()
        stream.close()
        # Without a page the session goes after the linger time.
        deadline = time.monotonic() + 10
        while sid in self.server.sessions and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertNotIn(sid, self.server.sessions)
        self.assertEqual(self.request("POST", "/api/action", {"session": sid, "action": "undo"})[0], 404)


@unittest.skipUnless(os.access(REAL_ENGINE, os.X_OK), "no engine at %s (make build)" % REAL_ENGINE)
class RealEngineTest(BoardCase):
    timeouts = {"stop_timeout": 5.0}

    def engine_command(self, mode):
        return os.path.abspath(REAL_ENGINE)

    def test_an_engine_stopped_in_an_analysis_is_restarted_after_stop(self):
        sid = self.start_game(white="person")
        self.act(sid, "analyse")
        self.wait_for(sid, lambda s: s["analysis"]["lines"], "the analysis's first line")
        self.stop_engine_process(sid)
        self.act(sid, "stop")
        state = self.wait_for(sid, lambda s: s["thinking"] is None and s["engine"]["status"] == "ready",
                              "the restart after the stop's deadline", timeout=30.0)
        self.assertEqual(state["notices"][0]["text"],
                         "The engine failed (it did not stop within 5 s); it is being started again.")
        self.assertEqual(state["engine"]["restarts"], 1)
        self.assertEqual(self.act(sid, "analyse")["state"]["thinking"]["purpose"], "analysis")

    def test_play_analyse_and_forbidden_points(self):
        sid = self.start_game(time_ms=200)
        state = self.wait_for(sid, lambda s: len(s["moves"]) == 2, "the engine's reply")
        reply = state["moves"][1]
        analysis = state["analysis"]
        self.assertEqual(analysis["best"], reply)
        # The last line's first move is the move played: the line's
        # coordinates are read back right.
        self.assertEqual(analysis["lines"][0]["pv"][0], reply)
        self.assertGreater(analysis["lines"][0]["depth"], 1)

        self.act(sid, "nbest", count=2)
        self.act(sid, "analyse")
        state = self.wait_for(sid, lambda s: s["analysis"]["lines"] and s["analysis"]["lines"][-1]["multipv"] == 2
                              and s["analysis"]["lines"][0]["depth"] >= 4, "two lines at depth 4")
        self.assertEqual(state["thinking"]["purpose"], "analysis")
        self.act(sid, "stop")
        state = self.wait_for(sid, lambda s: s["thinking"] is None, "the end of the analysis")
        self.assertEqual(len(state["moves"]), 2)
        self.assertNotEqual(state["analysis"]["lines"][0]["pv"][0], state["analysis"]["lines"][1]["pv"][0])

        state = self.act(sid, DOUBLE_THREE_SETUP)["state"]
        self.assertEqual(state["forbidden"], [[7, 7]])
        state = self.act(sid, "undo")["state"]                  # stops the analysis if it still runs
        self.assertEqual(state["to_move"], "white")
        self.assertEqual(state["forbidden"], [[7, 7]])          # still black's
        self.act(sid, "move", x=14, y=14)
        self.assertEqual(self.act(sid, "move", x=7, y=7)["state"]["result"]["winner"], "white")

    def test_a_swap2_opening_and_balance_stopped_on_a_long_turn(self):
        sid = self.open_session()
        self.act(sid, dict(NEW_GAME, opening="swap2", black="engine", white="person", time_ms=10000))
        self.wait_for(sid, lambda s: s["analysis"] and s["analysis"]["weighed"] > 0, "the first openings weighed")
        self.act(sid, "stop")                               # it answers at once with the best it has
        state = self.wait_for(sid, lambda s: s["thinking"] is None, "the engine's three stones")
        opening = state["moves"]
        self.assertEqual((len(opening), state["analysis"]["answer"]), (3, opening))
        self.assertEqual((state["swap2"]["actor"], state["swap2"]["choices"]), ("person", ["black", "white", "two"]))
        closest = state["analysis"]["closest"]
        self.assertTrue(closest and all(len(weighing["cells"]) == 3 for weighing in closest), closest)
        self.act(sid, "time", time_ms=300)
        self.act(sid, "swap2", choice="two")
        for x, y in [(0, 14), (14, 0)]:                     # white, black: far from the engine's stones
            self.act(sid, "move", x=x, y=y)
        state = self.wait_for(sid, lambda s: s["swap2"] is None and s["thinking"] is None, "the engine's colour")
        answer = state["analysis"]["answer"]
        if answer == "swap":                                # it takes black; the person plays the sixth stone
            self.assertEqual((state["sides"], len(state["moves"])), ({"black": "engine", "white": "person"}, 5))
        else:                                               # it takes white and plays the sixth
            self.assertEqual((state["sides"], state["moves"]), ({"black": "person", "white": "engine"},
                                                                 opening + [[0, 14], [14, 0]] + answer))
        self.assertEqual(state["opening_length"], 5)

        self.act(sid, "sides", black="person", white="person")
        self.act(sid, "time", time_ms=10000)
        moves = state["moves"]
        self.act(sid, "balance", count=2)
        self.wait_for(sid, lambda s: s["analysis"]["weighed"] > 0, "the first pairs weighed")
        self.act(sid, "stop")
        state = self.wait_for(sid, lambda s: s["thinking"] is None, "the balancing pair")
        pair = state["analysis"]["answer"]
        self.assertEqual(len(pair), 2)
        self.assertTrue(all(cell not in moves and 0 <= min(cell) and max(cell) < 15 for cell in pair), pair)
        self.assertEqual((state["moves"], state["engine"]["restarts"]), (moves, 0))

    def test_lines_read_right_on_every_board_size(self):
        sid = self.open_session()
        for size, rule in [(5, 0), (9, 1), (20, 2)]:
            with self.subTest(size=size):
                self.act(sid, dict(NEW_GAME, size=size, rule=rule, black="engine", white="person", time_ms=100))
                state = self.wait_for(sid, lambda s: len(s["moves"]) == 1 and s["size"] == size, "a first move")
                self.assertEqual(state["analysis"]["lines"][-1]["pv"][0], state["moves"][0])
                self.act(sid, "move", x=0, y=size - 1)
                state = self.wait_for(sid, lambda s: len(s["moves"]) == 3, "a second move")
                self.assertEqual(state["analysis"]["lines"][-1]["pv"][0], state["moves"][2])


if __name__ == "__main__":
    unittest.main()
