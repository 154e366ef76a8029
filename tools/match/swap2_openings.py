#!/usr/bin/env python3
"""Openings an engine makes for swap2 and balanced positions, as an openings
file for match.py, to measure how level they are.

--place N asks the engine for N openings of its own (SWAP2BOARD with no
stones), one for each level seed from --seed on (INFO LEVEL_SEED), each
under a per-move limit of --time ms. --balance-two FILE instead takes the
openings of an openings file and adds to each the pair of stones the
engine answers to YXBALANCETWO 0 for the side to move. Each opening is
written as a line of moves x,y, black first, with a trailing comment: the
score the engine gave it (black's view, ev units, from its last weighing
of those stones) and, with --check-factor F, what a search F times as long
of the position gives (black's view again, read as make_openings.py reads
it). Openings the engine gave twice are written once.

Example:
  python3 tools/match/swap2_openings.py --engine build/pbrain-pebblon --rule 2 \\
      --place 100 --time 1000 --check-factor 10 > build/swap2_openings.txt
  python3 tools/match/match.py --engine1 build/pbrain-pebblon --engine2 build/pbrain-pebblon \\
      --openings build/swap2_openings.txt --rule 2 --timeout-turn 0 --timeout-match 10000 --increment 100
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import make_openings  # noqa: E402
import match  # noqa: E402

WEIGHING = re.compile(r"^MESSAGE (?:SWAP2|BALANCE) (?:round \d )?([0-9, ]+) ev (-?\d+) depth \d+$")


def start(engine, seed, size, rule, time_ms):
    """A new game for the engine under the per-move limit, with a level seed."""
    engine.drain()
    engine.send("INFO TIMEOUT_TURN %d" % time_ms, "INFO TIMEOUT_MATCH 0", "INFO RULE %d" % rule,
                "INFO LEVEL_SEED %d" % seed, "START %d" % size)
    while True:
        _, line = engine.next_line(None)
        if line.strip().upper() == "OK":
            return


def ask(engine, lines, time_ms):
    """The answer to a command that weighs candidates, and the information
    lines before it."""
    engine.send(*lines)
    # The answer is due within the turn; far past it the engine is hung.
    deadline = match.time.monotonic() + time_ms / 1000.0 + 30.0
    told = []
    while True:
        _, line = engine.next_line(deadline)
        if line.startswith(match.INFO_PREFIXES):
            told.append(line)
            continue
        if line.strip():
            return line.strip(), told


def last_weighing(told, cells):
    """The ev the last information line about exactly these cells gave."""
    wanted = " ".join("%d,%d" % cell for cell in cells)
    found = None
    for line in told:
        m = WEIGHING.match(line)
        if m and m.group(1).strip() == wanted:
            found = int(m.group(2))
    return found


def cells_of(answer, count):
    cells = match.parse_cells(answer)
    if cells is None or len(cells) != count:
        raise SystemExit("the engine answered %r where %d cells were due" % (answer, count))
    return cells


def place(engine, args):
    """(moves, black's ev) for each seed."""
    for seed in range(args.seed, args.seed + args.place):
        start(engine, seed, args.size, args.rule, args.time)
        answer, told = ask(engine, ["SWAP2BOARD", "DONE"], args.time)
        moves = cells_of(answer, 3)
        white_ev = last_weighing(told, moves)
        yield moves, None if white_ev is None else -white_ev


def balance_two(engine, args):
    """(moves, black's ev) for each opening of the file, with the pair."""
    openings = match.read_openings(args.balance_two, args.size, match.referee.rule_from_info(args.rule))
    for number, opening in enumerate(openings):
        start(engine, args.seed + number, args.size, args.rule, args.time)
        moves = list(opening.moves)
        to_move = len(moves) % 2  # 0: black to move
        lines = ["YXBOARD"] + ["%d,%d,%d" % (x, y, 1 if i % 2 == to_move else 2)
                               for i, (x, y) in enumerate(moves)] + ["DONE", "YXBALANCETWO 0"]
        answer, told = ask(engine, lines, args.time)
        pair = cells_of(answer, 2)
        ev = last_weighing(told, pair)
        # The pair's ev is the side to move's, who is to move again after it.
        yield moves + pair, None if ev is None else (ev if to_move == 0 else -ev)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="swap2_openings.py", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default="build/pbrain-pebblon", metavar="COMMAND")
    parser.add_argument("--rule", type=int, default=2, choices=(0, 1, 2, 4))
    parser.add_argument("--size", type=int, default=15)
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--place", type=int, metavar="N", help="N openings the engine places itself")
    what.add_argument("--balance-two", metavar="FILE", help="the openings of FILE, each with a balancing pair")
    parser.add_argument("--time", type=int, default=1000, metavar="MS", help="the engine's time an answer")
    parser.add_argument("--seed", type=int, default=1, help="the first level seed (default 1)")
    parser.add_argument("--check-factor", type=int, default=0, metavar="F",
                        help="also search each opening F times as long and write that score")
    args = parser.parse_args(argv)
    if args.place is not None and args.place < 1:
        parser.error("--place takes a count of at least 1")

    engine = match.Engine("engine", args.engine, [], os.getcwd())
    engine.start()
    checker = match.Engine("checker", args.engine, [], os.getcwd()) if args.check_factor else None
    if checker:
        checker.start()
    seen = set()
    written = 0
    try:
        source = place(engine, args) if args.place is not None else balance_two(engine, args)
        print("# swap2_openings.py %s" % " ".join(argv if argv is not None else sys.argv[1:]))
        for moves, black_ev in source:
            key = make_openings.canonical(moves, args.size)
            if key in seen:
                continue
            seen.add(key)
            note = "engine %s" % ("?" if black_ev is None else "%+d" % black_ev)
            if checker:
                score, _info = make_openings.evaluate(checker, moves, args.size, args.rule,
                                                      args.time * args.check_factor)
                shown = score if not isinstance(score, tuple) else "%s in %d" % score
                note += ", %dx: %s" % (args.check_factor, shown if isinstance(shown, str) else "%+d" % shown)
            print("%s  # black's ev: %s" % (" ".join("%d,%d" % move for move in moves), note), flush=True)
            written += 1
    finally:
        engine.stop()
        if checker:
            checker.stop()
    return 0 if written else 1


if __name__ == "__main__":
    sys.exit(main())
