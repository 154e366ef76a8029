"""The kept records (records.py): a run's games become chunks no larger than
the limit that cover its whole range, and the check finds every way the
manifest and the chunks can disagree, and every game that does not replay
to its result. Python's standard library only; no engine."""
import io
import lzma
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "match"))

import records  # noqa: E402
import referee  # noqa: E402

# Black makes five on row 7 while white builds four on row 0.
FIVE = "7,7 0,0 8,7 1,0:5:3 9,7:10:3 2,0:-5:3 10,7:100:3 3,0:-200:2 11,7:+M1:2"
# The same game, ended where black's search found its win.
PROVEN = "7,7 0,0 8,7 1,0:5:3 9,7:10:3 2,0:-5:3 10,7:+M3:3"
# Black's 7,7 makes two open threes: forbidden under renju.
DOUBLE_THREE = "7,6 0,0 7,8 0,2:1:1 6,7:1:1 14,14:1:1 8,7:1:1 14,13:1:1 7,7:1:1"


def line(index, moves, result, reason, rule="2", stones=3):
    return "%d\t%s\t%d\t%s\t%s\t%s\n" % (index, rule, stones, result, reason, moves)


def forbidden_reason():
    board = referee.Board(15)
    colour = referee.BLACK
    for token in DOUBLE_THREE.split()[:-1]:
        x, y = map(int, token.split(":")[0].split(","))
        board.put(x, y, colour)
        colour = referee.other(colour)
    return referee.judge_move(board, 7, 7, referee.BLACK, referee.RENJU).reason


META = {"rule": 2, "commit": "abc1234", "bench": 123, "wall_s": 60, "workers": 1, "date": "2026-12-13",
        "command": "datagen.py --keep"}


class RecordsTest(unittest.TestCase):
    def setUp(self):
        self.data = tempfile.mkdtemp(prefix="pebblon-records-")

    def tearDown(self):
        shutil.rmtree(self.data, ignore_errors=True)

    def check(self):
        return records.check(self.data, sample=0, out=io.StringIO())

    def run_of(self, seed, first, last, count=None, limit=records.CHUNK_LIMIT):
        """A run whose games first..last are all FIVE games, but every third
        one dropped by its opening."""
        lines = []
        for index in range(first, last + 1 if count is None else first + count):
            if index % 3 == 2:
                lines.append(line(index, "7,7 0,0 8,7", "dropped", "the first search gives +M9"))
            else:
                lines.append(line(index, FIVE, "1-0", "five"))
        return records.write_run("renju", seed, first, last, lines, META, self.data, limit)

    def test_a_run_becomes_chunks_within_the_limit_that_cover_its_range(self):
        # Small chunks: the run is split at games, each part compressed again.
        rows = self.run_of(5, 0, 299, limit=200)
        self.assertGreater(len(rows), 2)
        self.assertEqual(rows[0]["first"], 0)
        self.assertEqual(rows[-1]["last"], 299)
        for before, after in zip(rows, rows[1:]):
            self.assertEqual(after["first"], before["last"] + 1)
        self.assertEqual(sum(row["games"] for row in rows), 200)
        self.assertEqual(sum(row["dropped"] for row in rows), 100)
        self.assertEqual(sum(row["positions"] for row in rows), 200 * 6)
        for row in rows:
            self.assertLessEqual(os.path.getsize(os.path.join(self.data, row["file"])), 200)
        self.assertEqual(self.check(), [])
        # The set reads back as the kept games, in their order.
        kept = [text for path in records.chunks_of("renju", self.data) for text in records.chunk_lines(path)]
        self.assertEqual([int(text.split("\t")[0]) for text in kept], [i for i in range(300) if i % 3 != 2])
        self.assertEqual(records.next_seed("renju", self.data), 6)

    def test_a_range_is_taken_once_and_a_chunk_never_rewritten(self):
        self.run_of(5, 0, 9)
        with self.assertRaisesRegex(ValueError, "overlaps a kept chunk"):
            self.run_of(5, 9, 20)
        self.run_of(5, 10, 20)
        self.run_of(6, 0, 9)
        with self.assertRaisesRegex(ValueError, "not a game of indices"):
            records.write_run("renju", 7, 0, 5, [line(6, FIVE, "1-0", "five")], META, self.data)
        self.assertEqual(self.check(), [])

    def test_the_check_finds_each_disagreement(self):
        def corrupt(path):
            with open(path, "r+b") as chunk:
                chunk.seek(40)
                chunk.write(b"\xff\xff\xff\xff")

        def replace_chunk(path, text):
            os.remove(path)
            with open(path, "wb") as chunk:
                chunk.write(lzma.compress(text.encode("utf-8")))

        def edit_manifest(old, new):
            path = records.manifest_path(self.data)
            with open(path, encoding="utf-8") as manifest:
                text = manifest.read()
            with open(path, "w", encoding="utf-8") as manifest:
                manifest.write(text.replace(old, new, 1))

        first = os.path.join(self.data, "renju", "5-0-9.tsv.xz")
        games = [line(i, FIVE, "1-0", "five") for i in range(10) if i % 3 != 2]
        cases = [
            ("a chunk gone", lambda: os.remove(first), "the manifest names renju/5-0-9.tsv.xz, which is not there"),
            ("a chunk without its line", lambda: shutil.copy(first, os.path.join(self.data, "renju", "9-0-9.tsv.xz")),
             "renju/9-0-9.tsv.xz has no manifest line"),
            ("a count changed", lambda: edit_manifest("\t7\t3\t42\t", "\t8\t3\t42\t"),
             "holds 7 games and 42 positions; the manifest says 8 and 42"),
            ("ranges overlap", lambda: edit_manifest("renju/5-10-20.tsv.xz\trenju\t2\tabc1234\t123\t5\t10",
                                                     "renju/5-10-20.tsv.xz\trenju\t2\tabc1234\t123\t5\t9"),
             "should be named renju/5-9-20.tsv.xz"),
            ("a damaged chunk", lambda: corrupt(first), "does not decompress"),
            ("a game outside the range", lambda: replace_chunk(first, "".join(games[:-1]) + line(10, FIVE, "1-0",
                                                                                                  "five")),
             "game 10 is outside 0..9"),
            ("games out of order", lambda: replace_chunk(first, "".join(reversed(games))), "is not after game"),
            ("a dropped game kept", lambda: replace_chunk(first, "".join(games[:-1]) + line(9, "7,7", "dropped", "x")),
             "a dropped game is kept"),
            ("a game of another rule", lambda: replace_chunk(first, "".join(games[:-1]) + line(9, FIVE, "1-0", "five",
                                                                                                rule="0")),
             "rule 0 in a chunk of rule 2"),
            ("an illegal move", lambda: replace_chunk(first, "".join(games[:-1]) + line(9, FIVE.replace("1,0:", "0,0:"),
                                                                                         "1-0", "five")),
             "is off the board or on a stone"),
        ]
        for what, damage, problem in cases:
            with self.subTest(what):
                shutil.rmtree(self.data)
                os.makedirs(self.data)
                self.run_of(5, 0, 9)
                self.run_of(5, 10, 20)
                self.assertEqual(self.check(), [])
                damage()
                found = self.check()
                self.assertTrue(any(problem in text for text in found), found)
        # Two ranges of one seed that overlap, each named as its range says.
        shutil.rmtree(self.data)
        os.makedirs(self.data)
        self.run_of(5, 0, 9)
        rows = records.read_manifest(self.data)
        os.makedirs(os.path.join(self.data, "renju"), exist_ok=True)
        shutil.copy(first, os.path.join(self.data, "renju", "5-5-9.tsv.xz"))
        row = dict(rows[0], file="renju/5-5-9.tsv.xz", first=5)
        records.append_manifest([row], self.data)
        found = self.check()
        self.assertTrue(any("take the same games of seed 5" in text for text in found), found)

    def test_a_game_must_replay_to_its_result(self):
        reason = forbidden_reason()
        self.assertTrue(reason.startswith("forbidden"), reason)
        cases = [
            (FIVE, "1-0", "five", None),
            (FIVE, "0-1", "five", "by a five, but"),
            (FIVE.rsplit(" ", 1)[0], "1-0", "five", "by a five, but"),
            (PROVEN, "1-0", "proven +M3", None),
            (PROVEN, "0-1", "proven +M3", "but the last move's score is +M3"),
            (PROVEN.replace("+M3", "250"), "1-0", "proven +M3", "but the last move's score is 250"),
            # White's search found its loss: the game ends there too.
            (PROVEN.rsplit(" ", 1)[0].replace("2,0:-5:3", "2,0:-M4:3"), "1-0", "proven -M4", None),
            (PROVEN.rsplit(" ", 1)[0].replace("2,0:-5:3", "2,0:-M4:3"), "0-1", "proven -M4", "but the last"),
            (PROVEN, "1-0", "proven +M5", "but the last move's score is +M3"),
            (FIVE + " 4,0:1:1", "1-0", "five", "a move after the game ended"),
            (FIVE.replace("3,0:-200:2", "3,0"), "1-0", "five", "not x,y:score:depth"),
            (FIVE.replace("1,0", "15,0"), "1-0", "five", "off the board"),
            (DOUBLE_THREE, "0-1", reason, None),
            (DOUBLE_THREE, "1-0", reason, "but the last move is"),
            (FIVE, "1-0", "resigned", "unknown reason"),
        ]
        for moves, result, why, problem in cases:
            found = records.replay_problem(records.parse_game(line(1, moves, result, why)))
            if problem is None:
                self.assertIsNone(found, (moves, result, why))
            else:
                self.assertIsNotNone(found, (moves, result, why))
                self.assertIn(problem, found, (moves, result, why))

    def test_a_manifest_that_is_not_one_is_refused(self):
        self.run_of(5, 0, 9)
        path = records.manifest_path(self.data)
        with open(path, encoding="utf-8") as manifest:
            text = manifest.read()
        for damaged, problem in ((text.replace("\tbench\t", "\tnodes\t"), "the header is not"),
                                 (text.replace("\t123\t", "\t1e3\t"), "bench is not a whole number"),
                                 (text.replace("\t123\t", "\t123\t\t"), "fields, not")):
            with open(path, "w", encoding="utf-8") as manifest:
                manifest.write(damaged)
            found = self.check()
            self.assertEqual(len(found), 1)
            self.assertIn(problem, found[0])


if __name__ == "__main__":
    unittest.main()
