"""Positions for the blunder suite: how they are written and how an engine is
asked about them.

A suite file holds one position a line (tab-separated; '#' starts a comment):

    rule    moves          losing   holding   source
    2       7,7 8,8 9,9    6,9      5,5       renju/1000000-0-33817.tsv.xz game 412 move 14

the moves played so far in order (black first), the move the game played
that loses by force, a move that the longer search found holding, and where
the position came from. The side to move is the one whose turn the moves
give (black after an even number).
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "match"))

import match as runner  # noqa: E402
import referee  # noqa: E402

CELL = re.compile(r"^(\d+),(\d+)$")


class Position:
    def __init__(self, rule, moves, losing, holding, source=""):
        self.rule = rule
        self.moves = moves          # [(x, y)], black first
        self.losing = losing        # (x, y)
        self.holding = holding      # (x, y)
        self.source = source

    def line(self):
        return "\t".join([str(self.rule), " ".join("%d,%d" % m for m in self.moves), "%d,%d" % self.losing,
                          "%d,%d" % self.holding, self.source])

    def white_to_move(self):
        return len(self.moves) % 2 == 1


def parse_cell(text, size=15):
    found = CELL.match(text.strip())
    if not found:
        raise ValueError("%r is not a cell x,y" % text)
    x, y = int(found.group(1)), int(found.group(2))
    if not (0 <= x < size and 0 <= y < size):
        raise ValueError("%d,%d is off the board" % (x, y))
    return x, y


def read_suite(path, size=15):
    positions = []
    with open(path, encoding="utf-8") as handle:
        for number, line in enumerate(handle, 1):
            text = line.split("#", 1)[0].rstrip("\n")
            if not text.strip():
                continue
            fields = text.split("\t")
            try:
                if len(fields) < 4:
                    raise ValueError("%d fields, not 5" % len(fields))
                rule = int(fields[0])
                referee.rule_from_info(rule)
                moves = [parse_cell(token, size) for token in fields[1].split()]
                losing, holding = parse_cell(fields[2], size), parse_cell(fields[3], size)
                if len(set(moves)) != len(moves) or losing in moves or holding in moves or losing == holding:
                    raise ValueError("a cell is taken twice")
            except ValueError as error:
                raise SystemExit("%s:%d: %s" % (path, number, error))
            positions.append(Position(rule, moves, losing, holding, fields[4] if len(fields) > 4 else ""))
    return positions


def board_lines(moves):
    """The BOARD block of a position, the engine to move: its own stones 1."""
    mover_is_black = len(moves) % 2 == 0
    lines = ["BOARD"]
    for index, (x, y) in enumerate(moves):
        black = index % 2 == 0
        lines.append("%d,%d,%d" % (x, y, 1 if black == mover_is_black else 2))
    lines.append("DONE")
    return lines


class Searcher:
    """An engine asked for its move and score on positions, one at a time:
    START (a new game, the hash table cleared) before every position."""

    def __init__(self, command, cwd=None):
        self.engine = runner.Engine("engine", command, [], cwd or os.getcwd())

    def ask(self, rule, moves, settings, timeout=600.0):
        """(move, score text) of the engine to move after `moves`; settings
        are the INFO lines of the search (a node budget, clocks)."""
        if self.engine.alive():
            self.engine.send("YXHASHCLEAR")
        clocks = type("Clocks", (), {"timeout_turn": 0, "timeout_match": 0, "rule_value": rule, "size": 15})
        self.engine.new_game(clocks, 60.0)
        _, reply, info = self.engine.request_move(list(settings) + board_lines(moves), timeout)
        found = runner.MOVE_PATTERN.match(reply)
        score = re.search(r" ev (\S+) ", info)
        if not found or not score:
            raise runner.EngineFault("answered %r after %r" % (reply, info))
        return (int(found.group(1)), int(found.group(2))), score.group(1)

    def stop(self):
        self.engine.stop()


def wins(score):
    return score.startswith("+M")


def loses(score):
    return score.startswith("-M")
