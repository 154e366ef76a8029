"""The blunder suite's files and the miner's choices: a suite line reads back
as written and a bad one is refused with its line number; the engine is
given the position with its own stones as 1 whichever side moves; a
self-play game's candidates are the moves after which the opponent's search
found a win the mover had not seen; and, against the engine just built, the
miner finds the blunder of a made-up game and writes it as a suite line.
"""
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import mine  # noqa: E402
import positions as suite  # noqa: E402
import suite as runner  # noqa: E402

ENGINE = os.environ.get("PEBBLON_ENGINE") or os.path.join(HERE, "..", "..", "build", "pbrain-pebblon")


class SuiteFileTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="pebblon-blunders-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def write(self, text):
        path = os.path.join(self.folder, "suite.tsv")
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text)
        return path

    def test_a_position_reads_back_as_written(self):
        position = suite.Position(2, [(7, 7), (8, 8), (9, 9)], (6, 9), (5, 5), "game 4 move 5")
        read = suite.read_suite(self.write("# a comment\n\n" + position.line() + "\n"))
        self.assertEqual(len(read), 1)
        self.assertEqual((read[0].rule, read[0].moves, read[0].losing, read[0].holding, read[0].source),
                         (2, [(7, 7), (8, 8), (9, 9)], (6, 9), (5, 5), "game 4 move 5"))
        self.assertTrue(read[0].white_to_move())

    def test_a_bad_line_is_refused_with_its_number(self):
        cases = [
            ("2\t7,7 8,8\t15,3\t5,5\tx", "15,3 is off the board"),
            ("2\t7,7 8,8\t8,8\t5,5\tx", "a cell is taken twice"),
            ("2\t7,7 8,8\t6,6\t6,6\tx", "a cell is taken twice"),
            ("2\t7,7 7,7\t6,6\t5,5\tx", "a cell is taken twice"),
            ("3\t7,7 8,8\t6,6\t5,5\tx", "unsupported rule 3"),
            ("2\t7,7 8,8\t6;6\t5,5\tx", "is not a cell"),
            ("2\t7,7 8,8\t6,6", "3 fields"),
        ]
        for line, why in cases:
            with self.assertRaises(SystemExit) as refused:
                suite.read_suite(self.write("# header\n" + line + "\n"))
            self.assertIn(":2: ", str(refused.exception), line)
            self.assertIn(why, str(refused.exception), line)

    def test_the_engine_to_move_gets_its_own_stones_as_1(self):
        # White to move: black's stones are the opponent's.
        self.assertEqual(suite.board_lines([(7, 7), (8, 8), (9, 9)]),
                         ["BOARD", "7,7,2", "8,8,1", "9,9,2", "DONE"])
        self.assertEqual(suite.board_lines([(7, 7), (8, 8)]), ["BOARD", "7,7,1", "8,8,2", "DONE"])

    def test_the_shipped_suite_reads(self):
        positions = suite.read_suite(runner.DEFAULT_SUITE)
        self.assertGreaterEqual(len(positions), 3)
        self.assertTrue(all(position.white_to_move() for position in positions))
        self.assertTrue(all(4 <= len(position.moves) + 1 <= 20 for position in positions))


class CandidatesTest(unittest.TestCase):
    def game(self, scores):
        # Opening of 3 stones; then white, black, white, ... with the scores.
        moves = [(7, 7), (8, 8), (6, 6)] + [(x, 0) for x in range(len(scores))]
        return mine.Game("g", 2, moves, {3 + i: s for i, s in enumerate(scores)}, {}, "1-0")

    def test_the_move_after_which_the_opponent_found_a_win_it_had_not_seen(self):
        # Move 4 (white) 10, move 5 (black) 20, move 6 (white) -30, move 7
        # (black) +M9: white's move 6 let black in.
        game = self.game(["10", "20", "-30", "+M9", "-M8", "+M7"])
        self.assertEqual(mine.candidates(game, "white", 4, 20), [5])
        # Not black's: black's moves are winning ones.
        self.assertEqual(mine.candidates(game, "black", 4, 20), [])
        self.assertEqual(mine.candidates(game, "both", 4, 20), [5])
        # Outside the moves looked at.
        self.assertEqual(mine.candidates(game, "white", 7, 20), [])

    def test_a_loss_the_mover_saw_coming_is_no_blunder(self):
        game = self.game(["10", "20", "-M12", "+M11"])
        self.assertEqual(mine.candidates(game, "white", 4, 20), [])
        # Nor a move after which the opponent goes on with a win it already
        # had: only the move that let it in (move 4) counts.
        game = self.game(["10", "+M15", "-30", "+M13"])
        self.assertEqual(mine.candidates(game, "white", 4, 20), [3])


@unittest.skipUnless(os.path.exists(ENGINE.split()[0]), "the engine is not built")
class MineTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="pebblon-mine-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_the_miner_finds_a_blunder_and_the_suite_scores_it(self):
        # Black has an open three on row 7 (7,7 8,7 9,7) beside white's 8,8
        # and 8,6; white, to move, plays far away instead of blocking at
        # 6,7 or 10,7, and black's open four wins.
        opening = "7,7 8,8 8,7 8,6 9,7"
        played = "14,14 6,7 10,7 5,7"
        record = os.path.join(self.folder, "games.tsv")
        with open(record, "w", encoding="utf-8") as handle:
            handle.write("1\t2\t5\t1-0\tfive\t%s 14,14:-50:9 6,7:+M3:1 10,7:-M2:1 5,7:+M1:1\n" % opening)
        out = os.path.join(self.folder, "found.tsv")
        code = mine.main(["--engine", os.path.abspath(ENGINE), "--out", out, "--side", "white",
                          "--moves", "4-20", "--nodes", "2000", "--factor", "2", record])
        self.assertEqual(code, 0)
        found = suite.read_suite(out)
        self.assertEqual(len(found), 1)
        self.assertEqual(found[0].moves, [(7, 7), (8, 8), (8, 7), (8, 6), (9, 7)])
        self.assertEqual(found[0].losing, (14, 14))
        self.assertIn(found[0].holding, [(6, 7), (10, 7)])
        self.assertIn("game 1 move 6", found[0].source)
        # The same game from a match record with its move times: white's
        # moves are bisected, and the same blunder found.
        match_record = os.path.join(self.folder, "match.tsv")
        with open(match_record, "w", encoding="utf-8") as handle:
            handle.write("1\t1\tone\ttwo\t1-0\tone (black) five at 5,7\t%s %s\t20 20 20 20\n" % (opening, played))
        again = os.path.join(self.folder, "again.tsv")
        mine.main(["--engine", os.path.abspath(ENGINE), "--out", again, "--factor", "10", match_record])
        self.assertEqual([(p.moves, p.losing) for p in suite.read_suite(again)], [(found[0].moves, (14, 14))])
        # A game whose side never lost gives nothing.
        self.assertEqual(mine.main(["--engine", os.path.abspath(ENGINE), "--out", again, "--side", "black",
                                    "--factor", "10", match_record]), 0)
        self.assertEqual(len(suite.read_suite(again)), 1)
        # The suite's runner: the engine at 1 s blocks, avoiding 14,14.
        with open(os.devnull, "w") as quiet:
            avoided, rows = runner.run(os.path.abspath(ENGINE), found, ["turn"], out=quiet)
        self.assertEqual(avoided, {"turn": 1})
        self.assertNotEqual(rows[0][1][0][1], (14, 14))


if __name__ == "__main__":
    unittest.main()
