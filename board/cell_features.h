// The network's first layer over the cells, kept by the position: for each
// empty cell, its four direction inputs (board/network.h), and for each
// side's view the sum over the board's empty cells of the cell features of
// that side's network, which the evaluation pools. A stone changes the
// inputs of the cells whose shape codes it changes, so the sums follow the
// shapes' sync (board/position.h): a cell's old feature out, its new one in.
//
// What a caller may rely on: the sums equal a count from scratch of the
// features of the empty cells' inputs (recountFeatureSums); a cell's packed
// inputs are 0 exactly when it holds a stone; both views are computed with
// the same integers on every processor (the vector form equals the
// portable one bit for bit).
#pragma once

#include <cstdint>

#include "board/cell_shapes.h"
#include "board/network.h"

// The networks the evaluation uses, one per set of cells, and whether the
// set has one (read from a file or built in).
extern NetworkWeights NetworkSets[SHAPE_SET_COUNT];
extern bool networkLoaded[SHAPE_SET_COUNT];
// The networks of X's and O's views under the pattern-table variant in use
// (X's view is its own network: renju black's when X is black).
extern const NetworkWeights* networkX;
extern const NetworkWeights* networkO;
// Whether both views of the variant in use have a network: the network
// then corrects the evaluation of quiet positions. Refreshed with the
// variant.
extern bool networkInUse;
void refreshNetworkInUse();
// Whether the board keeps the feature sums (some set has a network): set
// at start-up, before any position is set up, never during a game. It
// needs the shapes tracked (their sync refreshes the codes it reads).
extern bool networkTracked;

// The sums of the features: [0] X's view, [1] O's. At most 400 cells of
// at most NETWORK_CLIP each: they fit 16 bits without a sign.
using FeatureSums = uint16_t[2][NETWORK_EMBEDDING];

// A cell's four direction inputs from X's view, a byte a direction
// (direction d in bits 8d ... 8d+7): X's shape code * 16 + O's. 0 for an
// occupied cell (an empty cell's codes are never 0).
inline uint32_t cellInputsOf(const uint64_t* cellSlots) {
    const uint8_t code = slotCodeX(cellSlots[0]);
    if (code == CODE_OCCUPIED || code == CODE_IN_FIVE) return 0;
    uint32_t packed = 0;
    for (uint32_t d = 0; d < DIRECTION_COUNT; ++d)
        packed |= uint32_t(slotShapeCodeX(cellSlots[d]) * NETWORK_CODES + slotShapeCodeO(cellSlots[d])) << (8 * d);
    return packed;
}

// The same inputs from O's view: each byte's two codes swapped.
constexpr uint32_t otherViewInputs(uint32_t packed) {
    return (packed & 0x0f0f0f0fu) << 4 | (packed >> 4 & 0x0f0f0f0fu);
}

// A cell's feature under a network: the four inputs' embedding rows and
// the bias summed, clipped to 0 ... NETWORK_CLIP. The embedding's bounds
// (NETWORK_EMBEDDING_BOUND) keep the sum within 16 bits.
void cellFeature(const NetworkWeights& weights, uint32_t packed, int16_t feature[NETWORK_EMBEDDING]);

// Moves both views' sums from a cell's old inputs to its new ones (0: none,
// an occupied cell), with networkX and networkO: in the form chosen by
// selectNetworkForms.
using CellFeatureForm = void (*)(FeatureSums& sums, uint32_t was, uint32_t now);
extern CellFeatureForm moveCellFeaturesForm;
inline void moveCellFeatures(FeatureSums& sums, uint32_t was, uint32_t now) { moveCellFeaturesForm(sums, was, now); }

// The two forms: portable, and with AVX2 vector instructions (only where
// the processor has them); both give the same sums, bit for bit.
void moveCellFeaturesPortable(FeatureSums& sums, uint32_t was, uint32_t now);
void moveCellFeaturesAvx2(FeatureSums& sums, uint32_t was, uint32_t now);

// The network's hidden layer before its shift, which the evaluation computes
// from the pooled sums: each neuron's bias plus its weights times the pool
// (each 0 ... NETWORK_CLIP), in 32 bits (the bias bound keeps it there). In
// the form chosen by selectNetworkForms; both forms give the same sums.
using HiddenLayerForm = void (*)(const NetworkWeights& weights, const uint8_t pool[NETWORK_EMBEDDING],
                                 int32_t hidden[NETWORK_HIDDEN]);
extern HiddenLayerForm hiddenLayerForm;
void hiddenLayerPortable(const NetworkWeights& weights, const uint8_t pool[NETWORK_EMBEDDING],
                         int32_t hidden[NETWORK_HIDDEN]);
void hiddenLayerAvx2(const NetworkWeights& weights, const uint8_t pool[NETWORK_EMBEDDING],
                     int32_t hidden[NETWORK_HIDDEN]);

// Chooses the vector forms when the processor has AVX2 and `vector` asks for
// them, else the portable ones; returns whether the vector forms were
// chosen. Called at start-up, before any search (the portable forms until
// then).
bool selectNetworkForms(bool vector);
