#!/usr/bin/env python3
"""Writes the reference the engine's network is held to: a network drawn
from a seed (OUT.pbnn) and positions drawn from the same seed with what the
trainer computes for them (OUT.txt), one a line:

    value units*logit idx idx idx idx idx idx idx idx ...

value is the integer network's (model.integer_value), units*logit the
floating-point network's, and the indices are each empty cell's four
direction inputs in turn.

    /usr/bin/python3 tools/nnue/reference.py --seed 1 tests/fixtures/reference
"""
import argparse
import random

import torch

import model
import netfile

UNITS = 4000
POSITIONS = 64


def write(stem, seed):
    net = model.Net(seed=seed)
    with torch.no_grad():
        # Weights of a trained network's size: larger than the start's.
        net.embedding.mul_(4)
        net.hidden.mul_(2)
        net.output.mul_(3)
        # And biases, which a network starts without, drawn from the seed:
        # the engine must add every one of them.
        generator = torch.Generator().manual_seed(seed + 1)
        net.hidden_bias.copy_(torch.randn(model.HIDDEN, generator=generator) * 0.3)
        net.output_bias.copy_(torch.randn((), generator=generator) * 0.5)
        net.keep_in_bounds()
    q, scales = model.quantise(net, UNITS)
    with open(stem + ".pbnn", "wb") as out:
        out.write(netfile.to_bytes(q, 0, scales))
    rng = random.Random(seed)
    lines = []
    for _ in range(POSITIONS):
        # From a nearly full board to an empty 20 x 20 one; the codes of a
        # real board, mostly low, now and then any.
        cells = []
        for _ in range(rng.choice([3, 40, 150, 225, 400])):
            cells.append([min(15, int(rng.expovariate(0.6))) * model.CODES + min(15, int(rng.expovariate(0.6)))
                          for _ in range(4)])
        with torch.no_grad():
            logit = float(net(torch.tensor([cells]), torch.ones(1, len(cells))))
        value = model.integer_value(q, scales, cells)
        lines.append(" ".join([str(value), repr(UNITS * logit)] + [str(i) for four in cells for i in four]))
    with open(stem + ".txt", "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("stem", help="writes STEM.pbnn and STEM.txt")
    args = parser.parse_args()
    write(args.stem, args.seed)


if __name__ == "__main__":
    main()
