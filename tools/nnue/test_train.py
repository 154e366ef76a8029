"""The trainer's samples and its command: a samples file reads back per set
with its cells, padding and labels, a cut-off file is refused, and a short
training run on a synthetic file writes a network the engine would read.
Needs Debian's python3-torch and python3-numpy (/usr/bin/python3)."""
import contextlib
import io
import os
import random
import tempfile
import unittest

import torch

import data
import model
import netfile
import train


def synthetic(count, seed):
    """Samples of two sets whose searched scores come from a teacher network."""
    rng = random.Random(seed)
    teacher = model.Net(seed=9)
    out = []
    for n in range(count):
        cells = [[rng.randrange(5) * 16 + rng.randrange(5) for _ in range(4)] for _ in range(rng.randint(5, 30))]
        with torch.no_grad():
            logit = float(teacher(torch.tensor([cells]), torch.ones(1, len(cells))))
        # The engine's evaluation: the score at another scale, with a lean
        # and some noise.
        out.append((n % 2 + 2, int(n % 10 == 0 or n % 10 == 1), float(rng.choice([0, 0.5, 1])), 500 * logit,
                    float(round(600 * logit + 150 + rng.randint(-10, 10))), cells))
    return out


class TrainTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.path = os.path.join(self.folder, "s.pbns")
        self.samples = synthetic(400, 1)
        with open(self.path, "wb") as f:
            f.write(data.to_bytes(self.samples))

    def test_a_samples_file_reads_back_one_set_at_a_time(self):
        standard = [s for s in self.samples if s[0] == 3]
        read = data.read(self.path, 3)
        self.assertEqual(len(read), len(standard))
        width = max(len(s[5]) for s in standard)
        self.assertEqual(tuple(read.indices.shape), (len(standard), width, 4))
        for n in (0, 7, len(standard) - 1):
            cells = standard[n][5]
            self.assertEqual(read.indices[n, :len(cells)].tolist(), cells)
            self.assertEqual(read.mask[n].tolist(), [1.0] * len(cells) + [0.0] * (width - len(cells)))
            self.assertEqual(bool(read.held_out[n]), bool(standard[n][1]))
            self.assertEqual(float(read.result[n]), standard[n][2])
            self.assertEqual(float(read.evaluated[n]), standard[n][4])
        labels = read.labels(4000, 0.25)
        self.assertAlmostEqual(float(labels[0]), 0.25 * standard[0][2] + 0.75 * float(torch.sigmoid(
            torch.tensor(standard[0][3] / 4000))), places=5)
        with open(self.path, "rb") as f:
            whole = f.read()
        with self.assertRaisesRegex(ValueError, "cut off"):
            list(data.each_sample(whole[:-3]))

    def test_a_short_run_writes_a_network_of_its_set(self):
        out = os.path.join(self.folder, "n.pbnn")
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            train.main(["--samples", self.path, "--set", "3", "--epochs", "3", "--out", out])
        # The mean's, the evaluation's, each epoch's, after the lean is taken
        # out, the integer network's.
        self.assertEqual(printed.getvalue().count("held-out loss"), 7)
        with open(out, "rb") as f:
            q, set_index, scales = netfile.from_bytes(f.read())
        self.assertEqual(set_index, 3)
        self.assertEqual(scales[:2], (model.POOL_SHIFT, model.HIDDEN_SHIFT))
        # The value is in the evaluation's units, not the scores': the
        # evaluation is 1.2 times the scores here, so a logit is about 600
        # of its units, not 500.
        units = scales[2] * model.ONE * model.WEIGHT_ONE / 256
        self.assertTrue(560 < units < 700, units)
        # The correction leaves the evaluation's lean as it was: over the
        # training positions its mean is 0 (but for the integers' rounding),
        # though the evaluation leans one way.
        read = data.read(self.path, 3)
        training = ~read.held_out
        values = model.integer_values(q, scales, read.indices[training], read.mask[training])
        self.assertLess(abs(float(values.to(torch.float64).mean())), 6)
        self.assertGreater(float(values.abs().to(torch.float64).mean()), 8)

    def test_the_evaluation_is_fitted_with_its_scale_and_its_lean(self):
        # Labels that are exactly a win chance of the evaluation at a scale
        # and with a lean: the fit finds both.
        generator = torch.Generator().manual_seed(3)
        evaluated = torch.randn(4000, generator=generator) * 2 + 0.5
        for a, b in ((0.7, -0.4), (1.3, 0.2)):
            a_fit, b_fit = train.fit_evaluation(evaluated, torch.sigmoid(a * evaluated + b))
            self.assertAlmostEqual(a_fit, a, places=3)
            self.assertAlmostEqual(b_fit, b, places=3)


if __name__ == "__main__":
    unittest.main()
