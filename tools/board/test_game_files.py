"""The game files the board opens and saves: the board's move list, the
tournament manager's .psq record and the players' move string; good files
read right, every format written reads back as the same game, and bad files
are refused with a message naming the line (or move) and the fault."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from game import Game, GameError  # noqa: E402
from game_files import cell_name, detect_format, read_game, write_game  # noqa: E402
from test_game import DOUBLE_THREE, played  # noqa: E402

# The double three of test_game in the players' notation on 15x15, then the
# forbidden point h8.
DOUBLE_THREE_STRING = "f8a15g8a13h10a11h9o1"


class NotationTest(unittest.TestCase):
    def test_cell_names(self):
        cases = [((7, 7, 15), "h8"), ((0, 14, 15), "a1"), ((0, 0, 15), "a15"), ((14, 0, 15), "o15"),
                 ((19, 19, 20), "t1"), ((8, 0, 20), "i20"), ((2, 2, 5), "c3")]
        for (x, y, size), name in cases:
            with self.subTest(name=name):
                self.assertEqual(cell_name(x, y, size), name)

    def test_formats_are_told_apart(self):
        cases = [("Piskvorky 15x15, 11:11, 0\n8,8,0\n", "psq"), ("\n  piskvorky 20x20, 1:1, 1", "psq"),
                 ("h8i9", "moves"), ("  H8 I9\n", "moves"), ("size 15\n7,7", "list"), ("7,7 8,8", "list"),
                 ("# a game\nh8", "list")]
        for text, form in cases:
            with self.subTest(text=text):
                self.assertEqual(detect_format(text), form)


class GoodFilesTest(unittest.TestCase):
    def test_good_files_read_as_their_games(self):
        # (text, format asked, page size, page rule, size, rule, moves, setup)
        psq = "Piskvorky 15x15, 11:11, 0\n8,8,1200\n9,7,500\n 9,9,10 \n7,10\npbrain-pebblon.exe\n-1\n"
        cases = [
            (psq, "auto", 20, 0, 15, 0, [(7, 7), (8, 6), (8, 8), (6, 9)], 0),
            (psq, "psq", 15, 2, 15, 2, [(7, 7), (8, 6), (8, 8), (6, 9)], 0),
            ("Piskvorky 5x5, 11:11, 0\n1,1,0\n5,5,0\n-1\n1,2,0\n", "auto", 15, 2, 5, 2, [(0, 0), (4, 4)], 0),
            ("h8i9j10", "auto", 15, 2, 15, 2, [(7, 7), (8, 6), (9, 5)], 0),
            ("H8, i9 ,J10\n", "moves", 15, 1, 15, 1, [(7, 7), (8, 6), (9, 5)], 0),
            ("a1t20a20", "moves", 20, 2, 20, 2, [(0, 19), (19, 0), (0, 0)], 0),
            ("a1e5", "moves", 5, 0, 5, 0, [(0, 4), (4, 0)], 0),
            ("# a comment\n7,7 8,8\n\n9,9\n", "auto", 15, 2, 15, 2, [(7, 7), (8, 8), (9, 9)], 0),
            ("size 13\nrule 0\nsetup 3\n6,6 7,7 5,5 2,2\n", "list", 15, 2, 13, 0,
             [(6, 6), (7, 7), (5, 5), (2, 2)], 3),
            # A game that ends with its last move: a forbidden point, a five.
            (DOUBLE_THREE_STRING + "h8", "moves", 15, 2, 15, 2, DOUBLE_THREE + [(7, 7)], 0),
            ("Piskvorky 15x15, 11:11, 0\n1,1,0\n1,2,0\n2,1,0\n2,2,0\n3,1,0\n3,2,0\n4,1,0\n4,2,0\n5,1,0\n",
             "auto", 15, 2, 15, 2, [(0, 0), (0, 1), (1, 0), (1, 1), (2, 0), (2, 1), (3, 0), (3, 1), (4, 0)], 0),
        ]
        for text, form, page_size, page_rule, size, rule, moves, setup in cases:
            with self.subTest(text=text):
                game = read_game(text, page_size, page_rule, form)
                self.assertEqual((game.size, game.rule_value, game.moves, game.setup), (size, rule, moves, setup))
        self.assertEqual(read_game(DOUBLE_THREE_STRING + "h8").result.text(),
                         "White wins: black played a forbidden double three at {7,7}")
        self.assertEqual(read_game(cases[-1][0]).result.winner, 1)

    def test_every_format_reads_back_as_the_same_game(self):
        setup_game = Game(13, 0)
        setup_game.set_up([[6, 6], [5, 5]], [[7, 7]])
        setup_game.play(2, 2)
        games = [played([(7, 7), (8, 6), (8, 8), (6, 9), (0, 0), (14, 14)]),
                 played(DOUBLE_THREE + [(7, 7)]),
                 played([(0, 19), (19, 0), (9, 9), (10, 10)], size=20, rule=1),
                 played([], size=9, rule=0), setup_game]
        for game in games:
            for form in ("list", "psq", "moves") if game.moves else ("list", "psq"):   # no move string of nothing
                with self.subTest(size=game.size, moves=len(game.moves), form=form):
                    text = write_game(game, form)
                    again = read_game(text, game.size if form == "moves" else 15, game.rule_value, "auto")
                    self.assertEqual((again.size, again.rule_value, again.moves), (game.size, game.rule_value,
                                                                                  game.moves))
                    self.assertEqual(again.setup, game.setup if form == "list" else 0)
                    self.assertEqual(again.result and again.result.text(), game.result and game.result.text())

    def test_what_each_format_writes(self):
        game = played([(7, 7), (8, 6), (9, 5)])
        self.assertEqual(write_game(game, "psq"), "Piskvorky 15x15, 11:11, 0\n8,8,0\n9,7,0\n10,6,0\n")
        self.assertEqual(write_game(game, "moves"), "h8i9j10\n")
        self.assertEqual(write_game(game, "list"), "# Pebblon board game: renju, 3 moves\nsize 15\nrule 2\n"
                                                   "7,7 8,6 9,5\n")
        self.assertEqual(write_game(played(DOUBLE_THREE + [(7, 7)]), "list").splitlines()[-1],
                         "# White wins: black played a forbidden double three at 7,7")
        with self.assertRaisesRegex(GameError, "a game is saved as list, psq, moves"):
            write_game(game, "sgf")


class BadFilesTest(unittest.TestCase):
    def test_bad_files_are_refused_with_the_line_and_the_fault(self):
        # (text, format asked, the exact message); the page's game is 15x15 renju.
        double_three_list = " ".join("%d,%d" % m for m in DOUBLE_THREE)
        cases = [
            # The board's move list.
            ("7,7 7,7", "auto", "line 1: 7,7 is already taken"),
            ("7,7\n8,8 banana", "auto", "line 2: 'banana' is not a move x,y"),
            ("size 30\n", "auto", "line 1: the board size must be a whole number from 5 to 20"),
            ("rule 3\n", "auto", "line 1: the rule must be 0 (freestyle), 1 (standard) or 2 (renju)"),
            ("7,7\nsize 15", "auto", "line 2: 'size' must come before the moves"),
            ("size\n", "auto", "line 1: 'size' needs one whole number in the digits 0 to 9"),
            ("setup 3\n7,7", "auto", "setup counts 3 stones but the list has 1 moves"),
            ("size 9\n7,7 9,3", "auto", "line 2: 9,3 is off the 9x9 board"),
            ("setup 2\n7,7 7,7", "auto", "the set-up stones: two stones stand on one cell"),
            (double_three_list + "\n7,7\n9,9", "auto",
             "line 3: 9,9 comes after the end of the game (move 9, 7,7, was black's forbidden double three)"),
            ("0,0 1,0 0,1 1,1 0,2 1,2 0,3 1,3 0,4 5,5", "auto",
             "line 1: 5,5 comes after the end of the game (move 9, 0,4, made a black five)"),
            # The tournament manager's record.
            ("Piskvorky 15x20, 11:11, 0\n8,8,0\n", "auto", "line 1: the board is 15x20; only square boards are played"),
            ("Piskvorky 30x30, 11:11, 0\n", "auto", "line 1: the board is 30x30; its size must lie between 5 and 20"),
            ("\nPiskvorky 4x4, 11:11, 0\n", "auto", "line 2: the board is 4x4; its size must lie between 5 and 20"),
            ("8,8,0\n9,9,0\n", "psq", "line 1: a .psq record starts with a line like 'Piskvorky 15x15, 11:11, 0'"),
            ("Piskvorky 15x15, 11:11, 0\n8,8,0\n8,8,0\n", "auto", "line 3: 8,8 is already taken"),
            ("Piskvorky 15x15, 11:11, 0\n8,8,0\n16,1,0\n", "auto", "line 3: 16,1 is off the 15x15 board"),
            ("Piskvorky 15x15, 11:11, 0\n8,8,0\n0,3,0\n", "auto", "line 3: 0,3 is off the 15x15 board"),
            ("Piskvorky 15x15, 11:11, 0\n8,8,0\n9,x,0\n", "auto", "line 3: '9,x,0' is not a move x,y,t"),
            ("Piskvorky 15x15, 11:11, 0\n1,1,0\n1,2,0\n2,1,0\n2,2,0\n3,1,0\n3,2,0\n4,1,0\n4,2,0\n5,1,0\n9,9,0\n",
             "auto", "line 11: 9,9 comes after the end of the game (move 9, 5,1, made a black five)"),
            # The players' move string.
            ("h8i9h8", "auto", "move 3: h8 is already taken"),
            ("h8 i9 z9", "auto", "move 3: z9 is off the 15x15 board"),
            ("h8p8", "moves", "move 2: p8 is off the 15x15 board"),
            ("h8i16", "moves", "move 2: i16 is off the 15x15 board"),
            ("h8 i0", "moves", "move 2: i0 is off the 15x15 board"),
            ("h8 i9 banana", "auto", "move 3: 'banana' is not a move like h8"),
            ("h8i9 7,7", "auto", "move 3: '7' is not a move like h8"),
            ("h8a100", "auto", "move 2: 'a100' is not a move like h8"),
            (DOUBLE_THREE_STRING + "h8j6", "moves",
             "move 10: j6 comes after the end of the game (move 9, h8, was black's forbidden double three)"),
            # Anything.
            ("", "auto", "the file is empty: there is no game in it"),
            (" \n\n", "psq", "the file is empty: there is no game in it"),
            ("7,7 " * 20000, "auto", "a game file is at most 64 KiB"),
            (None, "auto", "a game file is text"),
            ("h8", "sgf", "a game is read as list, psq, moves"),
            # Numbers are ASCII digits: str.isdigit and \d also take superscripts
            # (which int() cannot read), other scripts' digits and full-width ones.
            ("size \u00b2\n", "auto", "line 1: 'size' needs one whole number in the digits 0 to 9"),
            ("rule \uff12\n", "auto", "line 1: 'rule' needs one whole number in the digits 0 to 9"),
            ("size 15\nsetup \u0662\n7,7 8,8", "auto", "line 2: 'setup' needs one whole number in the digits 0 to 9"),
            ("7,7\n\uff18,8", "auto", "line 2: '\uff18,8' is not a move x,y"),
            ("7,7 8,\u00b9", "auto", "line 1: '8,\u00b9' is not a move x,y"),
            ("Piskvorky \uff11\uff15x15, 11:11, 0\n8,8,0\n", "auto",
             "line 1: a .psq record starts with a line like 'Piskvorky 15x15, 11:11, 0'"),
            ("Piskvorky 15x15, 11:11, 0\n8,8,0\n\u0669,9,0\n", "auto", "line 3: '\u0669,9,0' is not a move x,y,t"),
            ("Piskvorky 15x15, 11:11, 0\n8,8,0\n\u00b2,9,0\n", "auto", "line 3: '\u00b2,9,0' is not a move x,y,t"),
            ("Piskvorky 15x15, 11:11, 0\n8,8,0\n9,9,\u00b3\n", "auto", "line 3: '9,9,\u00b3' is not a move x,y,t"),
            ("h8i\uff19", "moves", "move 2: 'i\uff19' is not a move like h8"),
            ("h8i1\u0660", "moves", "move 2: 'i1\u0660' is not a move like h8"),
            ("h8i\u00b2", "moves", "move 2: 'i\u00b2' is not a move like h8"),
        ]
        for text, form, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(GameError) as caught:
                    read_game(text, 15, 2, form)
                self.assertEqual(str(caught.exception), message)

    def test_the_page_size_must_be_a_board_size(self):
        with self.assertRaisesRegex(GameError, "the board size must be"):
            read_game("h8", 21, 2, "moves")


if __name__ == "__main__":
    unittest.main()
