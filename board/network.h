// The shape and the weights of the evaluation network, in the integers the
// engine computes with.
//
// Every empty cell has, for each direction, the pair of its two shape codes
// (board/cell_shapes.h), the side whose view it is first: an input of
// NETWORK_INPUTS. The cell's feature is the sum of its four inputs' rows of
// the embedding plus the embedding's bias, clipped to 0 ... NETWORK_CLIP;
// the features of the board's empty cells are summed and shifted right by
// poolShift, a hidden layer of NETWORK_HIDDEN (int8 weights, int32 biases)
// follows, clipped the same way after a shift right by hiddenShift, and one
// output, times outputScale and shifted right by 8, is the value in the
// evaluation's units for the side to move. One network per set of cells the
// rules tell apart (renju black to move, renju white to move, freestyle,
// standard: ShapeSet).
//
// NETWORK_ARCHITECTURE names this layout; a file of another layout is not
// read.
#pragma once

#include <cstdint>

#include "board/cell_shapes.h"

// A direction's input: own code * 16 + the other side's code, each 0 ... 15.
constexpr uint32_t NETWORK_CODES = 16;
constexpr uint32_t NETWORK_INPUTS = NETWORK_CODES * NETWORK_CODES;
constexpr uint32_t NETWORK_EMBEDDING = 32;
constexpr uint32_t NETWORK_HIDDEN = 32;
constexpr int32_t NETWORK_CLIP = 127;
// The largest size of an embedding weight or bias: a cell's five terms
// then sum within 16 bits, which the vector form adds in.
constexpr int32_t NETWORK_EMBEDDING_BOUND = 6553;
// The largest size of a hidden or output bias: a neuron's sum then stays
// within 32 bits.
constexpr int32_t NETWORK_BIAS_BOUND = 1 << 24;
constexpr uint32_t NETWORK_ARCHITECTURE = 1;

// How the layers' integers are brought back to the next layer's range, and
// the output to the evaluation's units. A file's scales are checked against
// these bounds.
struct NetworkScales {
    int32_t poolShift;    // 0 ... 31
    int32_t hiddenShift;  // 0 ... 31
    int32_t outputScale;  // 1 ... 65535
};

struct NetworkWeights {
    int16_t embedding[NETWORK_INPUTS][NETWORK_EMBEDDING];
    int16_t embeddingBias[NETWORK_EMBEDDING];
    int8_t hidden[NETWORK_HIDDEN][NETWORK_EMBEDDING];
    int32_t hiddenBias[NETWORK_HIDDEN];
    int8_t output[NETWORK_HIDDEN];
    int32_t outputBias;
    NetworkScales scales;
};
