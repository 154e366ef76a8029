"""The samples the network trains on, as `pebblon_texel --network-samples`
writes them from datagen records (tools/tune/network_samples.h): read into
tensors, one set of cells at a time.

    samples = read(path, set_index)
    samples.indices  [N, cells, 4] uint8   each empty cell's direction inputs
    samples.mask     [N, cells] float       1 for a cell, 0 for padding
    samples.result   [N] float              of the game, the side to move's
    samples.searched [N] float              the search's score, evaluation units
    samples.evaluated [N] float             the engine's evaluation, the same units
    samples.held_out [N] bool               its game's index ends in 0

Needs Debian's python3-torch (/usr/bin/python3).
"""
import struct
from dataclasses import dataclass

import torch

MAGIC = b"PBNS"
VERSION = 2
HEAD = struct.Struct("<BBHfff")


@dataclass
class Samples:
    indices: torch.Tensor
    mask: torch.Tensor
    result: torch.Tensor
    searched: torch.Tensor
    evaluated: torch.Tensor
    held_out: torch.Tensor

    def __len__(self):
        return self.indices.shape[0]

    def labels(self, units, result_share):
        """A blend of the result and the search's score as a win chance."""
        return result_share * self.result + (1 - result_share) * torch.sigmoid(self.searched / units)

    def part(self, chosen):
        return Samples(self.indices[chosen], self.mask[chosen], self.result[chosen], self.searched[chosen],
                       self.evaluated[chosen], self.held_out[chosen])


def each_sample(data):
    """(set, held out, result, searched, evaluated, cells as bytes) of every
    sample."""
    if data[:4] != MAGIC or struct.unpack_from("<I", data, 4)[0] != VERSION:
        raise ValueError(f"not a samples file of version {VERSION}")
    at = 8
    while at < len(data):
        if at + HEAD.size > len(data):
            raise ValueError(f"a sample cut off at byte {at}")
        set_index, held_out, cells, result, searched, evaluated = HEAD.unpack_from(data, at)
        at += HEAD.size
        if at + 4 * cells > len(data):
            raise ValueError(f"a sample cut off at byte {at}")
        yield set_index, held_out, result, searched, evaluated, data[at:at + 4 * cells]
        at += 4 * cells


def read(path, set_index):
    with open(path, "rb") as f:
        data = f.read()
    kept = [s for s in each_sample(data) if s[0] == set_index]
    width = max((len(s[5]) // 4 for s in kept), default=1)
    indices = torch.zeros(len(kept), width, 4, dtype=torch.uint8)
    mask = torch.zeros(len(kept), width)
    for n, (_, _, _, _, _, cells) in enumerate(kept):
        count = len(cells) // 4
        indices[n, :count] = torch.frombuffer(bytearray(cells), dtype=torch.uint8).view(count, 4)
        mask[n, :count] = 1
    return Samples(indices, mask, torch.tensor([s[2] for s in kept]), torch.tensor([s[3] for s in kept]),
                   torch.tensor([s[4] for s in kept]), torch.tensor([bool(s[1]) for s in kept], dtype=torch.bool))


def to_bytes(samples):
    """A samples file of (set, held out, result, searched, evaluated, cells)
    tuples, the
    cells a list of four inputs each: what pebblon_texel writes, for tests."""
    out = [MAGIC, struct.pack("<I", VERSION)]
    for set_index, held_out, result, searched, evaluated, cells in samples:
        out.append(HEAD.pack(set_index, held_out, len(cells), result, searched, evaluated))
        out.append(bytes(i for four in cells for i in four))
    return b"".join(out)
