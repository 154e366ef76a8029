#!/usr/bin/python3
"""Blunder mining: positions from the project's own games where a move lost
by force and another move held, found by a search ten times longer than the
game gave the move.

    /usr/bin/python3 tools/blunders/mine.py --engine build/pbrain-pebblon \\
        --side white --moves 4-20 --out build-blunders/white.tsv RECORD...

RECORD: a match record of tools/match/match.py (the move times are the
games'; a record without them needs --turn-ms), a record of datagen.py, a
kept chunk (.tsv.xz) or a set of the kept records (data/selfplay/renju; the
games' node budget is --nodes). For each game, the moves of the side (black,
white or both) whose number in the game (the opening's stones counted) lies
in --moves are looked at, and the first that loses is kept:

1. After the move, the opponent to move, a search --factor times the game's
   (the move's time, or --nodes) must find a forced win (+M). A match
   game's moves are bisected: the last one first (the game is skipped when
   it did not lose), then halves.
2. Before it, a search as long must choose another move, not scored as a
   forced loss, and after that move the opponent's search as long must find
   no forced win.

A datagen game's own scores pick its candidates first: a move of the side
after which the opponent's search at once found a win its own search had
not seen. Each position found is written as a line of a suite file
(tools/blunders/positions.py) as soon as it is found; --limit stops after so
many.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tune"))

import positions as suite  # noqa: E402
import records  # noqa: E402


class Game:
    def __init__(self, source, rule, moves, scores, times, result):
        self.source = source
        self.rule = rule
        self.moves = moves        # [(x, y)], black first, the opening's included
        self.scores = scores      # {index: score text} of the engines' moves (datagen)
        self.times = times        # {index: ms} of the engines' moves (match records)
        self.result = result      # "1-0", "0-1", "1/2-1/2"


def parse_moves(tokens):
    moves, scores = [], {}
    for index, token in enumerate(tokens):
        fields = token.split(":")
        moves.append(suite.parse_cell(fields[0]))
        if len(fields) == 3:
            scores[index] = fields[1]
    return moves, scores


def games_of(name, rule):
    """The games of a record, chunk or set, in its order."""
    if name.endswith(".tsv.xz") or not os.path.isfile(name):
        paths = records.chunks_of(name)
        lines = ((path, line) for path in paths for line in records.chunk_lines(path))
    else:
        with open(name, encoding="utf-8") as handle:
            lines = [(name, line) for line in handle]
    for path, line in lines:
        fields = line.rstrip("\n").split("\t")
        where = os.path.relpath(path) if os.path.exists(path) else path
        if len(fields) == 6 and fields[0].isdigit() and fields[3] in records.KEPT_RESULTS:
            moves, scores = parse_moves(fields[5].split())
            yield Game("%s game %s" % (where, fields[0]), int(fields[1]), moves, scores, {}, fields[3])
        elif len(fields) in (7, 8) and fields[0].isdigit() and fields[4] in records.KEPT_RESULTS:
            moves = [suite.parse_cell(token) for token in fields[6].split()]
            times = {}
            if len(fields) == 8 and fields[7]:
                spent = [float(ms) for ms in fields[7].split()]
                first = len(moves) - len(spent)
                times = {first + i: ms for i, ms in enumerate(spent)}
            yield Game("%s game %s" % (where, fields[0]), rule, moves, {}, times, fields[4])


def candidates(game, side, low, high):
    """Indices of the moves worth a look, in order."""
    picked = []
    # The game's last move ended it (a five, or a proven win): no position follows.
    for index in range(len(game.moves) - 1):
        number = index + 1
        black = index % 2 == 0
        if not low <= number <= high or (side == "black" and not black) or (side == "white" and black):
            continue
        if game.scores:
            if index not in game.scores or index + 1 not in game.scores:
                continue
            # The opponent found a win its last search had not, and the
            # mover did not see the loss coming.
            if not suite.wins(game.scores[index + 1]) or suite.loses(game.scores[index]):
                continue
            if index - 1 in game.scores and suite.wins(game.scores[index - 1]):
                continue
        elif index not in game.times:
            continue
        picked.append(index)
    return picked


def budget_lines(game, index, args):
    """The longer search: --factor times the game's nodes or time."""
    if game.scores:
        return ["INFO MAX_NODE %d" % int(args.factor * args.nodes), "INFO TIMEOUT_TURN 0", "INFO TIMEOUT_MATCH 0"]
    return ["INFO MAX_NODE 0", "INFO TIMEOUT_MATCH 0",
            "INFO TIMEOUT_TURN %d" % max(50, int(args.factor * game.times[index]))]


def loses(game, index, searcher, args):
    """Whether the longer search finds the opponent a forced win after the move."""
    _, after = searcher.ask(game.rule, game.moves[:index + 1], budget_lines(game, index, args))
    return suite.wins(after)


def holding_position(game, index, searcher, args):
    """A suite position for the losing move at `index` when the longer search
    chooses another move that it does not find lost, or None."""
    settings = budget_lines(game, index, args)
    before, played = game.moves[:index], game.moves[index]
    chosen, score = searcher.ask(game.rule, before, settings)
    if chosen == played or suite.loses(score):
        return None
    _, reply = searcher.ask(game.rule, before + [chosen], settings)
    if suite.wins(reply):
        return None
    return suite.Position(game.rule, before, played, chosen, "%s move %d" % (game.source, index + 1))


def first_losing(game, picked, searcher, args):
    """The first of the candidates that loses, or None. A self-play game's
    candidates are each looked at in order; a match game's are bisected (a
    game lost after the last of them, else none of them lost), on the view
    that once a move has lost, the side's later moves stand in a lost
    position."""
    if game.scores:
        for index in picked:
            if loses(game, index, searcher, args):
                return index
        return None
    if not picked or not loses(game, picked[-1], searcher, args):
        return None
    low, high = 0, len(picked) - 1  # picked[high] loses
    while low < high:
        middle = (low + high) // 2
        if loses(game, picked[middle], searcher, args):
            high = middle
        else:
            low = middle + 1
    return picked[high]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", required=True, help="the engine's command line")
    parser.add_argument("--out", required=True, help="the suite file to write (positions are appended)")
    parser.add_argument("--side", choices=("black", "white", "both"), default="white")
    parser.add_argument("--moves", default="4-20", help="the moves looked at, by their number in the game")
    parser.add_argument("--factor", type=float, default=10, help="the longer search, times the game's (10)")
    parser.add_argument("--nodes", type=int, default=10000, help="a datagen game's nodes a move (10000)")
    parser.add_argument("--turn-ms", type=int, default=0,
                        help="a match game's time a move when its record has no times")
    parser.add_argument("--rule", type=int, default=2, help="the rule of match records (2)")
    parser.add_argument("--limit", type=int, default=0, help="stop after this many positions (0: all)")
    parser.add_argument("records", nargs="+")
    args = parser.parse_args(argv)
    try:
        low, high = (int(part) for part in args.moves.split("-"))
    except ValueError:
        parser.error("--moves takes a range such as 4-20")

    searcher = suite.Searcher(args.engine)
    found = looked = 0
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "a", encoding="utf-8") as out:
        out.write("# mined by tools/blunders/mine.py --side %s --moves %s --factor %g --nodes %d from %s\n"
                  % (args.side, args.moves, args.factor, args.nodes, " ".join(args.records)))
        try:
            for name in args.records:
                for game in games_of(name, args.rule):
                    if not game.scores and not game.times:
                        if not args.turn_ms:
                            raise SystemExit("%s: the record has no move times: give --turn-ms" % game.source)
                        game.times = {i: args.turn_ms for i in range(len(game.moves))}
                    picked = candidates(game, args.side, low, high)
                    looked += len(picked)
                    index = first_losing(game, picked, searcher, args)
                    position = None if index is None else holding_position(game, index, searcher, args)
                    if position is not None:
                        out.write(position.line() + "\n")
                        out.flush()
                        found += 1
                        print("%s: %d,%d loses, %d,%d holds" % (position.source, *position.losing,
                                                                *position.holding), flush=True)
                    if args.limit and found >= args.limit:
                        return 0
        finally:
            searcher.stop()
            print("%d moves looked at, %d positions: %s" % (looked, found, args.out), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
