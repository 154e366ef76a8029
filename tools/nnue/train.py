#!/usr/bin/env python3
"""Trains the evaluation network of one set of cells on the samples of
`pebblon_texel --network-samples` and writes it in the engine's file form.

    /usr/bin/python3 tools/nnue/train.py --samples build-tune/renju.pbns \\
        --set 0 --epochs 10 --seed 1 --out renju_black.pbnn

The network is a correction of the engine's evaluation (which the samples
carry): the engine adds its value to the evaluation of quiet positions. The
logit of a position's win chance is the evaluation over --units plus the
network's output, fitted to labels that blend the game's result
(--result-share) with the search's score as a win chance at the same
units; the export keeps the units, so that the network's value is in the
evaluation's. The evaluation leans towards the side to move, and the
search is tuned to that lean: the correction's mean over the training
positions is taken out after the training.

The samples of games whose index ends in 0 are held out: it prints the loss
(cross-entropy against the labels) of always saying the labels' mean and of
the engine's evaluation alone (at the scale that fits the training samples
best), then after each epoch that of the corrected evaluation; at the end,
the integer network's, and how far it is from the floating-point one.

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
    # The network corrects the evaluation as it is (the scale that fits
    # best above is well below 1 only because the evaluation leans towards
    # the side to move, which the search is tuned to and a scale would
    # squeeze): the logit is the evaluation over --units plus the
    # network's. Its mean over the training positions is taken out after,
    # so that the lean stays.
    base = samples.evaluated / args.units
    train_set += (base[~held],)
    valid_set += (base[held],)
    net = model.Net(seed=args.seed)
    model.train(net, train_set, valid_set, args.epochs, rate=args.rate, batch=args.batch, seed=args.seed,
                report=lambda epoch, loss: print(f"epoch {epoch + 1}: held-out loss {loss:.5f} "
                                                 f"({time.time() - began:.0f} s)", flush=True))
    with torch.no_grad():
        lean = float(torch.cat([net(train_set[0][start:start + 2000], train_set[1][start:start + 2000])
                                for start in range(0, train_set[0].shape[0], 2000)]).mean())
        net.output_bias -= lean
        lean_loss = float(torch.nn.functional.binary_cross_entropy_with_logits(
            net(valid_set[0], valid_set[1]) + valid_set[3], valid_set[2]))
    print(f"the correction's mean over the training positions, {lean * args.units:.0f}, taken out: "
          f"held-out loss then {lean_loss:.5f}", flush=True)
    q, scales = model.quantise(net, args.units)
    with open(args.out, "wb") as out:
        out.write(netfile.to_bytes(q, args.set, scales))
    # The integer network, as the engine computes it, on every held-out
    # position: its loss, and how far it is from the floating-point one.
    with torch.no_grad():
        logits = net(valid_set[0], valid_set[1])
    values = model.integer_values(q, scales, valid_set[0], valid_set[1]).to(torch.float64)
    gaps = (values / args.units - logits.to(torch.float64)).abs()
    values = values + samples.evaluated[held].to(torch.float64)
    chance = torch.sigmoid(values / args.units).clamp(1e-6, 1 - 1e-6).to(torch.float32)
    integer_loss = float(torch.nn.functional.binary_cross_entropy(chance, valid_set[2]))
    print(f"integer network: held-out loss {integer_loss:.5f}; against floating point, mean "
          f"{float(gaps.mean()):.4f}, largest {float(gaps.max()):.4f} logits; written {args.out} "
          f"({time.time() - began:.0f} s)", flush=True)

if __name__ == "__main__":
    main()
