#!/usr/bin/env python3
"""Trains the evaluation network of one set of cells on the samples of
`pebblon_texel --network-samples` and writes it in the engine's file form.

    /usr/bin/python3 tools/nnue/train.py --samples build-tune/renju.pbns \\
        --set 0 --epochs 10 --seed 1 --out renju_black.pbnn

The network is a correction of the engine's evaluation (which the samples
carry): the engine adds its value to the evaluation of quiet positions. The
labels blend the game's result (--result-share) with the search's score as
a win chance (score over --units as a logit). The evaluation is first
fitted to them as a logit a * evaluation / --units + b (b: its lean towards
the side to move; a: how far its scale is off), and the network's output is
added to that logit. The export writes the network's value in the
evaluation's own units (--units / a), and its mean over the training
positions is taken out, so that the engine's evaluation keeps its scale and
its lean, which the search is tuned to, and changes only where the network
judges positions otherwise.

The samples of games whose index ends in 0 are held out: it prints the loss
(cross-entropy against the labels) of always saying the labels' mean and of
the engine's evaluation alone (fitted as above), then after each epoch that
of the corrected evaluation; at the end,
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


def fit_evaluation(evaluated, labels):
    """The a and b of the logit a * evaluated + b that fits the labels best
    (cross-entropy), a kept positive."""
    a = torch.ones(1, dtype=torch.float64, requires_grad=True)
    b = torch.zeros(1, dtype=torch.float64, requires_grad=True)
    x, y = evaluated.to(torch.float64), labels.to(torch.float64)
    optimiser = torch.optim.LBFGS([a, b], max_iter=100, line_search_fn="strong_wolfe")

    def closure():
        optimiser.zero_grad()
        loss = torch.nn.functional.binary_cross_entropy_with_logits(a * x + b, y)
        loss.backward()
        return loss

    optimiser.step(closure)
    return max(float(a), 0.05), float(b)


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
    # The engine's evaluation as a win chance: the logit a * evaluation /
    # --units + b that fits the training labels best. b is the evaluation's
    # lean towards the side to move (which the search is tuned to), a how
    # far its scale is from the labels'. What the network has to beat.
    evaluated = samples.evaluated / args.units
    a, b = fit_evaluation(evaluated[~held], train_set[2])
    base = a * evaluated + b
    evaluation_loss = float(torch.nn.functional.binary_cross_entropy_with_logits(base[held], valid_set[2]))
    print(f"held-out loss of the engine's evaluation (logit {a:.3f} * evaluation / {args.units:g} "
          f"{b:+.3f}): {evaluation_loss:.5f}", flush=True)
    # The network corrects that logit. Its value is then written in the
    # evaluation's own units (--units / a), so that the engine adds it to
    # the evaluation as it is: neither its scale nor its lean change, only
    # the positions the network judges otherwise; the network's mean over
    # the training positions is taken out after the training for the same
    # reason.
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
    print(f"the correction's mean over the training positions, {lean * args.units / a:.0f}, taken out: "
          f"held-out loss then {lean_loss:.5f}", flush=True)
    units = args.units / a
    q, scales = model.quantise(net, units)
    with open(args.out, "wb") as out:
        out.write(netfile.to_bytes(q, args.set, scales))
    # The integer network, as the engine computes it, on every held-out
    # position: its loss, and how far it is from the floating-point one.
    with torch.no_grad():
        logits = net(valid_set[0], valid_set[1])
    values = model.integer_values(q, scales, valid_set[0], valid_set[1]).to(torch.float64)
    gaps = (values / units - logits.to(torch.float64)).abs()
    values = values + samples.evaluated[held].to(torch.float64)
    chance = torch.sigmoid(values / units + b).clamp(1e-6, 1 - 1e-6).to(torch.float32)
    integer_loss = float(torch.nn.functional.binary_cross_entropy(chance, valid_set[2]))
    print(f"integer network: held-out loss {integer_loss:.5f}; against floating point, mean "
          f"{float(gaps.mean()):.4f}, largest {float(gaps.max()):.4f} logits; written {args.out} "
          f"({time.time() - began:.0f} s)", flush=True)

if __name__ == "__main__":
    main()
