#!/usr/bin/python3
"""Where a search's time goes in the early middle game: for positions taken
from games (the moves whose number lies in --moves), a search of --ms on the
engine with its iterations shown, and from them:

- the depth, the nodes and the share of the search's time at which the
  final move was first the best move for good;
- how often the best move changed over the iterations;
- the effective branching factor: the nodes' growth per iteration, from
  depth 6 to the last completed depth;
- with --compare COMMAND, the same for a second engine command (another
  build, or the same with a command-line word such as NOSHAPES), and the
  ratio of the node rates.

    python3 tools/blunders/profile.py --engine build/pbrain-pebblon \\
        --compare "build/pbrain-pebblon NOSHAPES" --ms 300 RECORD...

RECORD: match records (tools/match/match.py --record); positions are taken
from every --every'th game, both sides.
"""
import argparse
import os
import re
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import positions as suite  # noqa: E402

ITERATION = re.compile(r"^MESSAGE depth (\d+)-\d+ ev (\S+) n (\S+) n/ms \d+ tm (\d+) pv (\S+)")


def count(text):
    scale = {"k": 1000, "M": 1000000, "G": 1000000000}
    return int(text[:-1]) * scale[text[-1]] if text[-1] in scale else int(text)


def positions_of(records, low, high, every):
    found = []
    for path in records:
        with open(path, encoding="utf-8") as handle:
            for number, line in enumerate(handle):
                fields = line.rstrip("\n").split("\t")
                if len(fields) < 7 or number % every:
                    continue
                moves = [suite.parse_cell(token) for token in fields[6].split()]
                for index in range(low - 1, min(high, len(moves) - 1)):
                    found.append(moves[:index])
    return found


def iterations(engine, rule, moves, ms):
    """The engine's iteration lines for a search of `ms` on the position:
    [(depth, nodes, ms, best move)], and the move played."""
    if not engine.engine.alive():
        engine.engine.start()
    # A Yixin command: the engine then shows every iteration (SHOW_DETAIL).
    engine.engine.send("YXHASHCLEAR")
    clocks = type("Clocks", (), {"timeout_turn": 0, "timeout_match": 0, "rule_value": rule, "size": 15})
    engine.engine.new_game(clocks, 60.0)
    engine.engine.send("INFO SHOW_DETAIL 1", "INFO MAX_NODE 0", "INFO TIMEOUT_MATCH 0", "INFO TIMEOUT_TURN %d" % ms,
                       *suite.board_lines(moves))
    seen = []
    while True:
        _, line = engine.engine.next_line(None)
        found = ITERATION.match(line)
        if found:
            seen.append((int(found.group(1)), count(found.group(3)), int(found.group(4)), found.group(5)))
            continue
        if line.startswith(("MESSAGE", "DEBUG")) or not line.strip():
            continue
        return seen, line.strip()


def summarise(name, rows):
    found_depth = [row["found_depth"] for row in rows]
    found_share = [row["found_share"] for row in rows]
    changes = [row["changes"] for row in rows]
    factors = [row["branching"] for row in rows if row["branching"]]
    rates = [row["rate"] for row in rows if row["rate"]]
    print("%s: %d positions; final move found at depth %.0f (median) of %.0f, after %.0f%% of the time (median), "
          "%.0f%% of positions after half; best move changes %.1f a search (mean); effective branching factor "
          "%.2f (median); %.0f nodes/ms (median)" % (
              name, len(rows), statistics.median(found_depth), statistics.median(row["last_depth"] for row in rows),
              100 * statistics.median(found_share), 100 * sum(1 for s in found_share if s > 0.5) / len(rows),
              statistics.mean(changes), statistics.median(factors) if factors else 0,
              statistics.median(rates) if rates else 0), flush=True)
    return statistics.median(rates) if rates else 0


def profile(command, rule, found, ms):
    engine = suite.Searcher(command)
    rows = []
    try:
        for moves in found:
            seen, _ = iterations(engine, rule, moves, ms)
            if len(seen) < 2:
                continue
            final = seen[-1][3]
            first = len(seen) - 1
            while first > 0 and seen[first - 1][3] == final:
                first -= 1
            changes = sum(1 for a, b in zip(seen, seen[1:]) if a[3] != b[3])
            deep = [entry for entry in seen if entry[0] >= 6]
            branching = None
            if len(deep) >= 2 and deep[0][1] > 0 and deep[-1][0] > deep[0][0]:
                branching = (deep[-1][1] / deep[0][1]) ** (1.0 / (deep[-1][0] - deep[0][0]))
            total_ms = max(seen[-1][2], 1)
            rows.append({"found_depth": seen[first][0], "last_depth": seen[-1][0],
                         "found_share": seen[first][2] / total_ms, "changes": changes, "branching": branching,
                         "rate": seen[-1][1] / total_ms})
    finally:
        engine.stop()
    return rows


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--compare", help="a second engine command to profile on the same positions")
    parser.add_argument("--ms", type=int, default=300, help="each search's time (300)")
    parser.add_argument("--moves", default="4-20")
    parser.add_argument("--every", type=int, default=5, help="take every n-th game (5)")
    parser.add_argument("--rule", type=int, default=2)
    parser.add_argument("records", nargs="+")
    args = parser.parse_args(argv)
    low, high = (int(part) for part in args.moves.split("-"))
    found = positions_of(args.records, low, high, args.every)
    if not found:
        raise SystemExit("no position in the records")
    rate = summarise(args.engine, profile(args.engine, args.rule, found, args.ms))
    if args.compare:
        other = summarise(args.compare, profile(args.compare, args.rule, found, args.ms))
        if rate and other:
            print("node rate of %s against %s: %.2f" % (args.engine, args.compare, rate / other))
    return 0


if __name__ == "__main__":
    sys.exit(main())
