#!/usr/bin/env python3
"""Trains the evaluation network of one set of cells on the samples of
`pebblon_texel --network-samples` and writes it in the engine's file form.

    /usr/bin/python3 tools/nnue/train.py --samples build-tune/standard.pbns \\
        --set 3 --epochs 20 --seed 1 --out standard.pbnn

The samples of games whose index ends in 0 are held out: after each epoch
it prints their loss (cross-entropy against the labels), beside the loss of
always saying the labels' mean and that of the engine's evaluation (at the
scale that fits the training samples best); at the end, how far the integer network is
from the floating-point one on held-out positions. The labels blend the
game's result (--result-share) with the search's score as a win chance,
--units of the evaluation to a logit, which the export keeps: the engine's
value is the logit times --units.

Needs Debian's python3-torch and python3-numpy (/usr/bin/python3).
"""
import argparse
import sys
import time

import torch

import data
import model
import netfile


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--set", type=int, required=True, choices=range(len(netfile.SETS)),
                        help="0 renju black to move, 1 renju white, 2 freestyle, 3 standard")
    parser.add_argument("--epochs", type=int, default=20)
    parser.add_argument("--rate", type=float, default=0.005)
    parser.add_argument("--batch", type=int, default=256)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--units", type=float, default=500)
    parser.add_argument("--result-share", type=float, default=0.0)
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv)
    torch.set_num_threads(args.threads)
    began = time.time()
    samples = data.read(args.samples, args.set)
    if len(samples) == 0:
        sys.exit(f"train.py: no sample of set {args.set} in {args.samples}")
    labels = samples.labels(args.units, args.result_share)
    held = samples.held_out
    train_set = (samples.indices[~held], samples.mask[~held], labels[~held])
    valid_set = (samples.indices[held], samples.mask[held], labels[held])
    print(f"{len(samples)} samples of set {args.set} ({int(held.sum())} held out), "
          f"read in {time.time() - began:.0f} s", flush=True)
    if valid_set[0].shape[0] == 0 or train_set[0].shape[0] == 0:
        sys.exit("train.py: the samples need games held out and games to train on")
    mean = train_set[2].mean()
    constant = float(torch.nn.functional.binary_cross_entropy(mean.expand_as(valid_set[2]), valid_set[2]))
    print(f"held-out loss of the labels' mean: {constant:.5f}", flush=True)
    # The engine's evaluation as it plays, at the scale that fits the
    # training labels best: what the network has to beat.
    evaluated_train, evaluated_valid = samples.evaluated[~held], samples.evaluated[held]
    def evaluation_loss(evaluated, wanted, scale):
        chance = torch.sigmoid(evaluated * scale / args.units).clamp(1e-6, 1 - 1e-6)
        return float(torch.nn.functional.binary_cross_entropy(chance, wanted))
    scale = min((0.1 * k for k in range(1, 41)),
                key=lambda scale: evaluation_loss(evaluated_train, train_set[2], scale))
    print(f"held-out loss of the engine's evaluation (times {scale:.1f}): "
          f"{evaluation_loss(evaluated_valid, valid_set[2], scale):.5f}", flush=True)
    net = model.Net(seed=args.seed)
    model.train(net, train_set, valid_set, args.epochs, rate=args.rate, batch=args.batch, seed=args.seed,
                report=lambda epoch, loss: print(f"epoch {epoch + 1}: held-out loss {loss:.5f} "
                                                 f"({time.time() - began:.0f} s)", flush=True))
    q, scales = model.quantise(net, args.units)
    with open(args.out, "wb") as out:
        out.write(netfile.to_bytes(q, args.set, scales))
    # The integer network against the floating-point one, on a few hundred
    # held-out positions (the integer form is slow in Python).
    with torch.no_grad():
        count = min(300, valid_set[0].shape[0])
        logits = net(valid_set[0][:count], valid_set[1][:count])
    gaps = []
    for n in range(count):
        used = int(valid_set[1][n].sum())
        value = model.integer_value(q, scales, valid_set[0][n, :used].tolist())
        gaps.append(abs(value / args.units - float(logits[n])))
    print(f"integer network against floating point, {count} held-out positions: "
          f"mean {sum(gaps) / count:.4f}, largest {max(gaps):.4f} logits; written {args.out}", flush=True)


if __name__ == "__main__":
    main()
