"""The evaluation network in floating point for training, its quantisation to
the integers the engine computes with (board/network.h), and that integer
computation again here, as the reference the engine is held to.

A position is given from the side to move's view as, for each of its empty
cells, four input indices (one a direction: own shape code * 16 + the other
side's), padded to a fixed number of cells with a mask.

In floating point, with the integer form's scales:
    cell    = clamp(sum of the four embedding rows + bias, 0, 1)
    pool    = clamp(sum of the cells / 2 ** POOL_SHIFT, 0, 1)
    hidden  = clamp(W pool + B, 0, 1)
    logit   = O hidden + b
In integers: a cell's 1 is 127, an embedding weight is round(127 w) (int16),
a hidden weight round(64 w) (int8, so |w| <= 127 / 64), its bias round(127 *
64 b) and the shift back 6 (each shift rounds to the nearest); an output weight round(64 w) (int8) and its
bias round(127 * 64 b), so the output is 127 * 64 times the logit; the
engine's value, output * outputScale >> 8, is the logit times `units`, the
evaluation's units to a logit of the win chance.

Needs Debian's python3-torch and python3-numpy (/usr/bin/python3).
"""
import numpy as np
import torch

import netfile

CODES = netfile.CODES
INPUTS = netfile.INPUTS
EMBEDDING = netfile.EMBEDDING
HIDDEN = netfile.HIDDEN
POOL_SHIFT = 5
HIDDEN_SHIFT = 6
ONE = 127
WEIGHT_ONE = 64
# The bound a hidden or output weight keeps so that it fits an int8.
WEIGHT_BOUND = 127 / WEIGHT_ONE
# The bound of an embedding weight or bias (the engine's
# NETWORK_EMBEDDING_BOUND, 6553, over ONE).
EMBEDDING_BOUND = 6553 / ONE
# The bound of a hidden or output bias (NETWORK_BIAS_BOUND): the engine's
# sums then stay within 32 bits.
BIAS_BOUND = 1 << 24


class Net(torch.nn.Module):
    def __init__(self, seed=1):
        super().__init__()
        generator = torch.Generator().manual_seed(seed)
        self.embedding = torch.nn.Parameter(torch.randn(INPUTS, EMBEDDING, generator=generator) * 0.05)
        self.embedding_bias = torch.nn.Parameter(torch.full((EMBEDDING,), 0.05))
        self.hidden = torch.nn.Parameter(torch.randn(HIDDEN, EMBEDDING, generator=generator) * 0.3)
        self.hidden_bias = torch.nn.Parameter(torch.zeros(HIDDEN))
        self.output = torch.nn.Parameter(torch.randn(HIDDEN, generator=generator) * 0.3)
        self.output_bias = torch.nn.Parameter(torch.zeros(()))

    def forward(self, indices, mask):
        """The logit of each position's win chance for the side to move.
        indices: [N, cells, 4] of whole numbers; mask: [N, cells] float, 1 for
        a cell."""
        cells = (self.embedding[indices.long()].sum(dim=2) + self.embedding_bias).clamp(0, 1)
        pool = ((cells * mask.unsqueeze(2)).sum(dim=1) / 2 ** POOL_SHIFT).clamp(0, 1)
        hidden = (pool @ self.hidden.T + self.hidden_bias).clamp(0, 1)
        return hidden @ self.output + self.output_bias

    def keep_in_bounds(self):
        """After each step: every weight stays where its integer fits."""
        with torch.no_grad():
            # A cell's five terms sum within 16 bits, as the engine adds them.
            self.embedding.clamp_(-EMBEDDING_BOUND, EMBEDDING_BOUND)
            self.embedding_bias.clamp_(-EMBEDDING_BOUND, EMBEDDING_BOUND)
            self.hidden.clamp_(-WEIGHT_BOUND, WEIGHT_BOUND)
            self.output.clamp_(-WEIGHT_BOUND, WEIGHT_BOUND)


def quantise(net, units):
    """The network's integer weights (netfile's form) and scales, for an
    evaluation where `units` make one logit."""
    def ints(tensor, scale):
        return np.rint(tensor.detach().numpy().astype(np.float64) * scale).astype(np.int64)
    q = {
        "embedding": ints(net.embedding, ONE).clip(-6553, 6553).tolist(),
        "embedding_bias": ints(net.embedding_bias, ONE).clip(-6553, 6553).tolist(),
        "hidden": ints(net.hidden, WEIGHT_ONE).clip(-127, 127).tolist(),
        "hidden_bias": ints(net.hidden_bias, ONE * WEIGHT_ONE).clip(-BIAS_BOUND, BIAS_BOUND).tolist(),
        "output": ints(net.output, WEIGHT_ONE).clip(-127, 127).tolist(),
        "output_bias": int(ints(net.output_bias, ONE * WEIGHT_ONE).clip(-BIAS_BOUND, BIAS_BOUND)),
    }
    output_scale = int(round(units * 256 / (ONE * WEIGHT_ONE)))
    return q, (POOL_SHIFT, HIDDEN_SHIFT, max(1, min(65535, output_scale)))


def rounded_shift(values, shift):
    """values / 2 ** shift, to the nearest whole number (halves up): a floor
    would pull every pooled and hidden value the same way."""
    return (values + ((1 << shift) >> 1)) >> shift


def integer_value(q, scales, cells):
    """The engine's value of one position: `cells` is a list of four input
    indices per empty cell. What the engine computes, in Python's integers."""
    pool_shift, hidden_shift, output_scale = scales
    embedding = np.asarray(q["embedding"], dtype=np.int64)
    total = np.zeros(EMBEDDING, dtype=np.int64)
    for four in cells:
        feature = embedding[list(four)].sum(axis=0) + np.asarray(q["embedding_bias"], dtype=np.int64)
        total += feature.clip(0, ONE)
    pool = rounded_shift(total, pool_shift).clip(0, ONE)
    hidden = np.asarray(q["hidden"], dtype=np.int64) @ pool + np.asarray(q["hidden_bias"], dtype=np.int64)
    hidden = rounded_shift(hidden, hidden_shift).clip(0, ONE)
    output = int(np.asarray(q["output"], dtype=np.int64) @ hidden) + q["output_bias"]
    return (output * output_scale) >> 8


def integer_values(q, scales, indices, mask, chunk=500):
    """integer_value of many positions at once (indices [N, cells, 4], mask
    [N, cells]), in torch's 64-bit integers, a chunk of positions at a time."""
    pool_shift, hidden_shift, output_scale = scales
    embedding = torch.tensor(q["embedding"], dtype=torch.int64)
    embedding_bias = torch.tensor(q["embedding_bias"], dtype=torch.int64)
    hidden_weights = torch.tensor(q["hidden"], dtype=torch.int64)
    hidden_bias = torch.tensor(q["hidden_bias"], dtype=torch.int64)
    output_weights = torch.tensor(q["output"], dtype=torch.int64)
    values = []
    for start in range(0, indices.shape[0], chunk):
        cells = (embedding[indices[start:start + chunk].long()].sum(dim=2) + embedding_bias).clamp(0, ONE)
        total = (cells * mask[start:start + chunk].to(torch.int64).unsqueeze(2)).sum(dim=1)
        pool = rounded_shift(total, pool_shift).clamp(0, ONE)
        hidden = rounded_shift(pool @ hidden_weights.T + hidden_bias, hidden_shift).clamp(0, ONE)
        output = hidden @ output_weights + q["output_bias"]
        values.append((output * output_scale) >> 8)
    return torch.cat(values)


def train(net, train_set, valid_set, epochs, rate=0.01, batch=256, seed=1, report=None):
    """Adam on the cross-entropy of the labels (win chances) against the
    logits; returns the validation loss after each epoch. A set is
    (indices, mask, labels) tensors, and may add a fourth, logits the
    network's are added to (a correction of another evaluation's)."""
    torch.manual_seed(seed)
    optimiser = torch.optim.Adam(net.parameters(), lr=rate)
    loss_of = torch.nn.BCEWithLogitsLoss()
    losses = []
    count = train_set[0].shape[0]

    def logits(sets, chosen=slice(None)):
        out = net(sets[0][chosen], sets[1][chosen])
        return out + sets[3][chosen] if len(sets) > 3 else out

    for epoch in range(epochs):
        order = torch.randperm(count)
        for start in range(0, count, batch):
            chosen = order[start:start + batch]
            optimiser.zero_grad()
            loss = loss_of(logits(train_set, chosen), train_set[2][chosen])
            loss.backward()
            optimiser.step()
            net.keep_in_bounds()
        with torch.no_grad():
            losses.append(float(loss_of(logits(valid_set), valid_set[2])))
        if report:
            report(epoch, losses[-1])
    return losses
