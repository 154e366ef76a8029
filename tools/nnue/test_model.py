"""The trainer learns a toy target (a network of the same shape with other
weights) from a small synthetic set in seconds, and the integer network it
exports computes what the floating-point one does, within rounding.
Needs Debian's python3-torch and python3-numpy (/usr/bin/python3)."""
import os
import random
import tempfile
import unittest

import torch

import model
import netfile
import reference

CELLS = 40


def synthetic(count, seed):
    """Positions of 10 to CELLS empty cells whose direction inputs come from
    the codes 0 ... 5 of each side (the common ones on a real board)."""
    rng = random.Random(seed)
    indices = torch.zeros(count, CELLS, 4, dtype=torch.long)
    mask = torch.zeros(count, CELLS)
    for n in range(count):
        used = rng.randint(10, CELLS)
        mask[n, :used] = 1
        for c in range(used):
            for d in range(4):
                indices[n, c, d] = rng.randrange(6) * model.CODES + rng.randrange(6)
    return indices, mask


def teacher():
    net = model.Net(seed=7)
    with torch.no_grad():
        net.embedding.mul_(4)
        net.output.mul_(4)
        net.keep_in_bounds()
    return net


class ModelTest(unittest.TestCase):
    def test_the_trainer_learns_a_toy_target(self):
        target = teacher()
        sets = []
        for count, seed in ((3000, 1), (500, 2)):
            indices, mask = synthetic(count, seed)
            with torch.no_grad():
                labels = torch.sigmoid(target(indices, mask))
            sets.append((indices, mask, labels))
        loss_of = torch.nn.BCEWithLogitsLoss()
        with torch.no_grad():
            # The least loss any network can reach: the labels' own entropy.
            least = float(loss_of(target(sets[1][0], sets[1][1]), sets[1][2]))
            student = model.Net(seed=1)
            first = float(loss_of(student(sets[1][0], sets[1][1]), sets[1][2]))
        losses = model.train(student, sets[0], sets[1], epochs=12, rate=0.02, seed=3)
        self.assertEqual(len(losses), 12)
        # Most of the way from where it started to the least loss.
        self.assertLess(losses[-1] - least, 0.1 * (first - least), (first, least, losses))

    def test_the_integer_network_computes_the_float_one_within_rounding(self):
        net = teacher()
        units = 4000
        q, scales = model.quantise(net, units)
        # What the export writes reads back the same.
        self.assertEqual(netfile.from_bytes(netfile.to_bytes(q, 0, scales)), (q, 0, scales))
        indices, mask = synthetic(200, 5)
        with torch.no_grad():
            logits = net(indices, mask)
        worst = 0.0
        for n in range(200):
            used = int(mask[n].sum())
            value = model.integer_value(q, scales, indices[n, :used].tolist())
            worst = max(worst, abs(value - units * float(logits[n])))
        # The cells, the pool and the hidden layer move in steps of 1/127;
        # with output weights near their bound (this teacher's) that costs
        # up to a tenth of a logit (0.075 the worst seen here), the rounding
        # of the weights themselves far less.
        self.assertLess(worst, 0.1 * units, worst)
        # The batched integer computation gives the same values.
        batched = model.integer_values(q, scales, indices, mask, chunk=64)
        for n in range(200):
            used = int(mask[n].sum())
            self.assertEqual(int(batched[n]), model.integer_value(q, scales, indices[n, :used].tolist()))
        # Scaled by units, not by a constant: twice the units, twice the value.
        q2, scales2 = model.quantise(net, 2 * units)
        self.assertEqual(scales2[2], 2 * scales[2])

    def test_the_engines_reference_is_what_the_trainer_computes_today(self):
        folder = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "fixtures")
        with tempfile.TemporaryDirectory() as scratch:
            reference.write(os.path.join(scratch, "reference"), 1)
            for name in ("reference.pbnn", "reference.txt"):
                with open(os.path.join(scratch, name), "rb") as new, open(os.path.join(folder, name), "rb") as kept:
                    self.assertEqual(new.read(), kept.read(), name)


if __name__ == "__main__":
    unittest.main()
