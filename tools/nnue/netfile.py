#!/usr/bin/env python3
"""The file form of one evaluation network, as the engine reads it
(search/network_file.h): a 32-byte header (magic PBNN, format version,
architecture, set, pool shift, hidden shift, output scale, payload bytes),
the integer weights, and an FNV-1a checksum of every byte before it, all
little-endian.

The weights are plain Python lists of whole numbers, so this file needs no
package beyond the standard library:

    embedding       INPUTS rows of EMBEDDING int16 (input-major)
    embedding_bias  EMBEDDING int16
    hidden          HIDDEN rows of EMBEDDING int8 (neuron-major)
    hidden_bias     HIDDEN int32
    output          HIDDEN int8
    output_bias     int32

    /usr/bin/python3 tools/nnue/netfile.py --pattern out.pbnn

writes the pattern network (every weight a formula of its place, see
pattern_network) that the engine's tests read to check the two sides agree
on the layout.
"""
import argparse
import struct

MAGIC = b"PBNN"
VERSION = 1
ARCHITECTURE = 1
CODES = 16
INPUTS = CODES * CODES
EMBEDDING = 32
HIDDEN = 32
SETS = ("renju_black", "renju_white", "freestyle", "standard")
PAYLOAD_BYTES = INPUTS * EMBEDDING * 2 + EMBEDDING * 2 + HIDDEN * EMBEDDING + HIDDEN * 4 + HIDDEN + 4


def checksum(data):
    """FNV-1a, 32 bits."""
    value = 2166136261
    for byte in data:
        value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return value


def _shaped(name, rows, width):
    if len(rows) != width[0] or any(len(row) != width[1] for row in rows):
        raise ValueError(f"{name}: not {width[0]} rows of {width[1]}")


def to_bytes(net, set_index, scales):
    """The file's bytes. `scales` is (pool_shift, hidden_shift, output_scale)."""
    _shaped("embedding", net["embedding"], (INPUTS, EMBEDDING))
    _shaped("hidden", net["hidden"], (HIDDEN, EMBEDDING))
    if not 0 <= set_index < len(SETS):
        raise ValueError(f"set {set_index} is not one of 0 ... {len(SETS) - 1}")
    header = MAGIC + struct.pack("<7I", VERSION, ARCHITECTURE, set_index, *(s & 0xFFFFFFFF for s in scales),
                                 PAYLOAD_BYTES)
    payload = b"".join([
        struct.pack(f"<{INPUTS * EMBEDDING}h", *(w for row in net["embedding"] for w in row)),
        struct.pack(f"<{EMBEDDING}h", *net["embedding_bias"]),
        struct.pack(f"<{HIDDEN * EMBEDDING}b", *(w for row in net["hidden"] for w in row)),
        struct.pack(f"<{HIDDEN}i", *net["hidden_bias"]),
        struct.pack(f"<{HIDDEN}b", *net["output"]),
        struct.pack("<i", net["output_bias"]),
    ])
    assert len(payload) == PAYLOAD_BYTES
    body = header + payload
    return body + struct.pack("<I", checksum(body))


def from_bytes(data):
    """(net, set index, scales) of a file's bytes; ValueError if it is not one."""
    if data[:4] != MAGIC:
        raise ValueError("not a network file (it does not begin with PBNN)")
    if len(data) != 32 + PAYLOAD_BYTES + 4:
        raise ValueError(f"{len(data)} bytes, a network file is {32 + PAYLOAD_BYTES + 4}")
    version, architecture, set_index, *scales, payload = struct.unpack_from("<3I3iI", data, 4)
    if (version, architecture, payload) != (VERSION, ARCHITECTURE, PAYLOAD_BYTES):
        raise ValueError(f"version {version}, architecture {architecture}: not this layout")
    if struct.unpack_from("<I", data, len(data) - 4)[0] != checksum(data[:-4]):
        raise ValueError("checksum does not match")
    at = 32

    def take(fmt, count):
        nonlocal at
        values = list(struct.unpack_from(f"<{count}{fmt}", data, at))
        at += struct.calcsize(f"<{count}{fmt}")
        return values

    flat = take("h", INPUTS * EMBEDDING)
    net = {"embedding": [flat[i * EMBEDDING:(i + 1) * EMBEDDING] for i in range(INPUTS)],
           "embedding_bias": take("h", EMBEDDING)}
    flat = take("b", HIDDEN * EMBEDDING)
    net["hidden"] = [flat[k * EMBEDDING:(k + 1) * EMBEDDING] for k in range(HIDDEN)]
    net["hidden_bias"] = take("i", HIDDEN)
    net["output"] = take("b", HIDDEN)
    net["output_bias"] = take("i", 1)[0]
    return net, set_index, tuple(scales)


def pattern_network():
    """Every weight a formula of its place, over each type's range and sign;
    the engine's tests check the same formulas after reading the file."""
    return {
        "embedding": [[(i * 37 + j * 11) % 2001 - 1000 for j in range(EMBEDDING)] for i in range(INPUTS)],
        "embedding_bias": [j * 3 - 40 for j in range(EMBEDDING)],
        "hidden": [[(k * 13 + j * 7) % 255 - 127 for j in range(EMBEDDING)] for k in range(HIDDEN)],
        "hidden_bias": [k * 100000 - 1500000 for k in range(HIDDEN)],
        "output": [k * 4 - 64 for k in range(HIDDEN)],
        "output_bias": -123456,
    }


PATTERN_SET = 2
PATTERN_SCALES = (6, 7, 300)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--pattern", metavar="OUT", required=True, help="write the pattern network to OUT")
    args = parser.parse_args()
    with open(args.pattern, "wb") as out:
        out.write(to_bytes(pattern_network(), PATTERN_SET, PATTERN_SCALES))


if __name__ == "__main__":
    main()
