"""The board's game: judging moves, taking back, set-up positions and the
positions it passed through."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from game import Game, GameError, colour_name  # noqa: E402

# Black's open twos across and down meet at 7,7: a double three there.
DOUBLE_THREE = [(5, 7), (0, 0), (6, 7), (0, 2), (7, 5), (0, 4), (7, 6), (14, 14)]


def played(moves, size=15, rule=2):
    game = Game(size, rule)
    for x, y in moves:
        game.play(x, y)
    return game


class PlayTest(unittest.TestCase):
    def test_fives_and_forbidden_moves_end_the_game(self):
        # (rule, moves, winner or None, reason text)
        row = [(x, 7) for x in range(5)]
        whites = [(x, 9) for x in range(5)]
        black_five = [m for pair in zip(row, whites) for m in pair][:9]
        six = [(0, 0), (0, 9), (1, 0), (1, 9), (2, 0), (2, 9), (4, 0), (3, 9), (5, 0), (5, 9), (3, 0)]
        cases = [
            (2, black_five, "black", "black five at {4,7}"),
            (0, black_five, "black", "black five at {4,7}"),
            (2, DOUBLE_THREE + [(7, 7)], "white", "black played a forbidden double three at {7,7}"),
            (0, six, "black", "black five at {3,0}"),            # freestyle: six wins
            (2, six, "white", "black played a forbidden overline at {3,0}"),
        ]
        for rule, moves, winner, reason in cases:
            with self.subTest(rule=rule, last=moves[-1]):
                game = played(moves, rule=rule)
                self.assertIsNotNone(game.result)
                self.assertEqual(game.result.as_dict()["winner"], winner)
                self.assertEqual(game.result.reason, reason)
                self.assertEqual(game.result.cell, moves[-1])

    def test_standard_six_wins_nothing(self):
        six = [(0, 0), (0, 9), (1, 0), (1, 9), (2, 0), (2, 9), (4, 0), (3, 9), (5, 0), (5, 9), (3, 0)]
        game = played(six, rule=1)
        self.assertIsNone(game.result)
        self.assertEqual(game.to_move(), 2)

    def test_full_board_is_a_draw(self):
        # A 5x5 board filled without a five: rows of two colours shifted.
        pattern = ["XXOOX", "OOXXO", "XXOOX", "OOXXO", "XOXOX"]
        black = [(x, y) for y in range(5) for x in range(5) if pattern[y][x] == "X"]
        white = [(x, y) for y in range(5) for x in range(5) if pattern[y][x] == "O"]
        moves = [m for pair in zip(black, white) for m in pair] + black[len(white):]
        game = played(moves, size=5, rule=0)
        self.assertEqual(game.result.text(), "Draw: the board is full")

    def test_refused_moves_leave_the_game_as_it_was(self):
        game = played([(7, 7), (8, 8)])
        cases = [((7, 7), r"\{7,7\} is already taken"), ((15, 0), "off the 15x15 board"),
                 ((-1, 3), "off the 15x15 board"), (("7", 3), "whole-number"), ((True, 3), "whole-number")]
        for (x, y), message in cases:
            with self.subTest(cell=(x, y)):
                with self.assertRaisesRegex(GameError, message):
                    game.play(x, y)
                self.assertEqual(game.moves, [(7, 7), (8, 8)])
        over = played(DOUBLE_THREE + [(7, 7)])
        with self.assertRaisesRegex(GameError, "the game is over"):
            over.play(9, 9)

    def test_take_back_reopens_a_finished_game(self):
        game = played(DOUBLE_THREE + [(7, 7)])
        self.assertEqual(game.take_back(2), [(7, 7), (14, 14)])
        self.assertIsNone(game.result)
        self.assertEqual(game.board.at(7, 7), 0)
        self.assertEqual(game.to_move(), 2)
        with self.assertRaisesRegex(GameError, "only 7 moves"):
            game.take_back(8)
        with self.assertRaisesRegex(GameError, "no move to take back"):
            Game().take_back(1)


class OpeningStoneTest(unittest.TestCase):
    def test_an_opening_stone_is_refused_where_a_move_would_lose_or_fail(self):
        # (rule, moves before, the stone, the refusal or None); the opening's stones go through the
        # same rule checks as moves, but a forbidden black stone is refused instead of ending the game
        cases = [
            (2, DOUBLE_THREE, (7, 7), r"black stone of the opening may not stand on a forbidden point "
                                      r"\(\{7,7\} is a double three\)"),
            (0, DOUBLE_THREE, (7, 7), None),                 # freestyle forbids nothing
            (2, DOUBLE_THREE[:-1], (7, 7), None),            # white to move there: white may
            (2, [(7, 7)], (7, 7), r"\{7,7\} is already taken"),
            (2, [], (15, 2), "off the 15x15 board"),
        ]
        for rule, moves, (x, y), refusal in cases:
            with self.subTest(rule=rule, moves=len(moves), cell=(x, y)):
                game = played(moves, rule=rule)
                if refusal is None:
                    self.assertEqual(game.check_opening_stone(x, y), (x, y))
                else:
                    with self.assertRaisesRegex(GameError, refusal):
                        game.check_opening_stone(x, y)
                self.assertEqual((game.moves, game.result), (moves, None))


class SetUpTest(unittest.TestCase):
    def test_a_position_becomes_alternating_moves(self):
        game = Game()
        game.set_up([[1, 1], [2, 2], [3, 3]], [[9, 9], [10, 10]])
        self.assertEqual(game.moves, [(1, 1), (9, 9), (2, 2), (10, 10), (3, 3)])
        self.assertEqual(game.setup, 5)
        self.assertEqual(game.to_move(), 2)
        # Set-up stones are not judged: black's double three stands in one.
        game.set_up([list(m) for m in DOUBLE_THREE[0::2]] + [[7, 7]], [list(m) for m in DOUBLE_THREE[1::2]])
        self.assertIsNone(game.result)

    def test_bad_positions_are_refused(self):
        cases = [
            ([[1, 1], [2, 2]], [], "as many stones as white, or one more"),
            ([[1, 1]], [[1, 1]], "two stones stand on one cell"),
            ([[1, 1]], [[20, 1]], "off the 15x15 board"),
            ([[1, 1, 1]], [], "two coordinates"),
            ("1,1", [], "a list of black and a list of white"),
            ([[x, 0] for x in range(5)], [[x, 5] for x in range(4)], r"black five stands at \{0,0\}"),
        ]
        for black, white, message in cases:
            with self.subTest(message=message):
                game = played([(7, 7)])
                with self.assertRaisesRegex(GameError, message):
                    game.set_up(black, white)
                self.assertEqual(game.moves, [(7, 7)])


class PrefixTest(unittest.TestCase):
    def test_the_position_after_a_move(self):
        game = Game(15, 2)
        game.set_up([[6, 6], [5, 5]], [[7, 7]])
        for x, y in [(2, 2), (3, 3), (4, 4)]:
            game.play(x, y)
        cases = [(3, [(6, 6), (7, 7), (5, 5)], "white"), (4, game.moves[:4], "black"), (6, game.moves, "black")]
        for count, moves, to_move in cases:
            with self.subTest(count=count):
                earlier = game.prefix(count)
                self.assertEqual((earlier.moves, earlier.setup), (moves, 3))
                self.assertEqual(colour_name(earlier.to_move()), to_move)
                self.assertEqual(sum(earlier.board.at(x, y) != 0 for x in range(15) for y in range(15)), count)
        finished = played(DOUBLE_THREE + [(7, 7)])
        self.assertIsNone(finished.prefix(8).result)
        self.assertEqual(finished.prefix(9).result.winner, finished.result.winner)
        for count in (2, 7, "1", None):
            with self.subTest(count=count):
                with self.assertRaisesRegex(GameError, "no position after move"):
                    game.prefix(count)


if __name__ == "__main__":
    unittest.main()
