"""swap2_openings.py against the real engine (build/pbrain-pebblon, or the
command in PEBBLON_ENGINE): what it writes is an openings file match.py
reads, of the engine's own three-stone openings or of a file's openings with
a balancing pair, each with the engine's score and the longer search's."""

import contextlib
import io
import os
import re
import shlex
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import match  # noqa: E402
import swap2_openings  # noqa: E402

ENGINE = os.environ.get("PEBBLON_ENGINE") or os.path.join(HERE, "..", "..", "build", "pbrain-pebblon")
NOTE = re.compile(r"  # black's ev: engine [+-]\d+(, 3x: ([+-]\d+|(win|loss) in \d+))?$")


@unittest.skipUnless(os.path.exists(shlex.split(ENGINE)[0]), "the engine is not built")
class Swap2OpeningsTest(unittest.TestCase):
    def run_tool(self, *arguments):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = swap2_openings.main(["--engine", ENGINE, "--time", "100"] + list(arguments))
        self.assertEqual(code, 0)
        folder = tempfile.mkdtemp(prefix="pebblon-swap2-")
        path = os.path.join(folder, "openings.txt")
        with open(path, "w") as handle:
            handle.write(out.getvalue())
        self.addCleanup(lambda: (os.remove(path), os.rmdir(folder)))
        lines = [line for line in out.getvalue().splitlines() if not line.startswith("#")]
        for line in lines:
            self.assertRegex(line, NOTE)
        return lines, match.read_openings(path, 15, match.referee.rule_from_info(2))

    def test_the_engines_own_openings(self):
        lines, openings = self.run_tool("--rule", "2", "--place", "3", "--check-factor", "3")
        self.assertEqual(len(openings), len(lines))
        self.assertGreaterEqual(len(openings), 2)
        for opening in openings:
            self.assertEqual(len(opening.moves), 3)
            self.assertEqual(opening.moves[0], (7, 7))
        for line in lines:
            self.assertIn(", 3x: ", line)

    def test_openings_with_a_balancing_pair(self):
        folder = tempfile.mkdtemp(prefix="pebblon-swap2-")
        source = os.path.join(folder, "source.txt")
        with open(source, "w") as handle:
            handle.write("7,7 8,8 6,8\n7,7 8,6\n")
        self.addCleanup(lambda: (os.remove(source), os.rmdir(folder)))
        lines, openings = self.run_tool("--rule", "2", "--balance-two", source)
        self.assertEqual([len(o.moves) for o in openings], [5, 4])
        self.assertEqual(openings[0].moves[:3], [(7, 7), (8, 8), (6, 8)])
        self.assertEqual(openings[1].moves[:2], [(7, 7), (8, 6)])


if __name__ == "__main__":
    unittest.main()
