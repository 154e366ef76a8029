#!/usr/bin/python3
"""The blunder suite's score: how many of its positions an engine answers
with another move than the one that lost the game.

    python3 tools/blunders/suite.py --engine build/pbrain-pebblon \\
        [--suite tools/blunders/renju_white.tsv] [--clock turn|game|both]

Each position is a new game (START, the hash table cleared), the position
set with BOARD. Two clocks:

- turn: 1 s a move (INFO TIMEOUT_TURN 1000), no game clock;
- game: a 10 s game clock with a 1 s cap, as the manager would send it at
  that move of a game whose time went at an even pace over 45 moves
  (INFO TIMEOUT_MATCH 10000, TIMEOUT_TURN 1000, TIME_LEFT 10000 less
  10000/22 for each of the engine's moves before; at least 2500).

A position counts as avoided when the reply is not the losing move. Prints
a line a position and the score of each clock; --out writes them as a
tab-separated file too.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import positions as suite  # noqa: E402

DEFAULT_SUITE = os.path.join(HERE, "renju_white.tsv")


def clock_lines(kind, position):
    if kind == "turn":
        return ["INFO MAX_NODE 0", "INFO TIMEOUT_MATCH 0", "INFO TIMEOUT_TURN 1000"]
    own_before = len(position.moves) // 2
    left = max(2500, 10000 - own_before * 10000 // 22)
    return ["INFO MAX_NODE 0", "INFO TIMEOUT_MATCH 10000", "INFO TIMEOUT_TURN 1000", "INFO TIME_LEFT %d" % left]


def run(engine, positions, kinds, out=sys.stdout):
    """{kind: avoided count}; prints a line a position."""
    searcher = suite.Searcher(engine)
    avoided = {kind: 0 for kind in kinds}
    rows = []
    try:
        for number, position in enumerate(positions, 1):
            answers = []
            for kind in kinds:
                move, score = searcher.ask(position.rule, position.moves, clock_lines(kind, position), timeout=30.0)
                ok = move != position.losing
                avoided[kind] += ok
                answers.append((kind, move, score, ok))
            rows.append((position, answers))
            print("%3d %s: %s" % (number, position.source or "", "; ".join(
                "%s %d,%d (%s) %s" % (kind, move[0], move[1], score, "avoided" if ok else "LOSES")
                for kind, move, score, ok in answers)), file=out, flush=True)
    finally:
        searcher.stop()
    return avoided, rows


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", required=True, help="the engine's command line")
    parser.add_argument("--suite", default=DEFAULT_SUITE, help="the suite file (default: %(default)s)")
    parser.add_argument("--clock", choices=("turn", "game", "both"), default="both")
    parser.add_argument("--out", help="a tab-separated file of the answers")
    args = parser.parse_args(argv)
    positions = suite.read_suite(args.suite)
    if not positions:
        raise SystemExit("%s holds no position" % args.suite)
    kinds = ["turn", "game"] if args.clock == "both" else [args.clock]
    avoided, rows = run(args.engine, positions, kinds)
    for kind in kinds:
        what = "1 s a move" if kind == "turn" else "a 10 s game clock"
        print("%s: avoided the losing move in %d of %d positions at %s" % (args.engine, avoided[kind],
                                                                           len(positions), what), flush=True)
    if args.out:
        with open(args.out, "w", encoding="utf-8") as handle:
            for position, answers in rows:
                handle.write("\t".join([position.source] + ["%s %d,%d %s %s" % (kind, move[0], move[1], score,
                                                                                   "avoided" if ok else "loses")
                                                            for kind, move, score, ok in answers]) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
