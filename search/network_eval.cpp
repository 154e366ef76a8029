/*
 * Computes the network's correction to the static evaluation in integer arithmetic. Two paths meet
 * in networkHead: networkCorrection feeds it the feature sums the position's record keeps, while
 * networkInputs and networkValue build the sums afresh from the board.
 */
#include "search/network_eval.h"

#include <algorithm>

#include "board/cell_features.h"
#include "search/evaluate.h"

namespace {

// values / 2^shift to the nearest whole number, halves up, as the trainer
// rounds: a floor would pull every value the same way.
int64_t roundedShift(int64_t value, int32_t shift) { return (value + ((int64_t(1) << shift) >> 1)) >> shift; }

}  // namespace

// Writes one row per empty cell, packed without gaps, so inputs needs room for boardSize *
// boardSize rows. The rows do not say which cell they came from.
uint32_t networkInputs(const Position& pos, uint32_t colour, uint8_t (*inputs)[DIRECTION_COUNT]) {
    uint32_t count = 0;
    for (uint32_t x = 0; x < pos.boardSize; ++x)
        for (uint32_t y = 0; y < pos.boardSize; ++y) {
            const uint32_t cell = cellIndex(x, y);
            if (pos.cells[cell] != 0) continue;
            for (uint32_t d = 0; d < DIRECTION_COUNT; ++d) {
                const uint64_t slot = pos.slots[cell][d];
                const uint32_t own = colour == COLOUR_X ? slotShapeCodeX(slot) : slotShapeCodeO(slot);
                const uint32_t other = colour == COLOUR_X ? slotShapeCodeO(slot) : slotShapeCodeX(slot);
                inputs[count][d] = uint8_t(own * NETWORK_CODES + other);
            }
            ++count;
        }
    return count;
}

int32_t networkValue(const NetworkWeights& w, const uint8_t (*inputs)[DIRECTION_COUNT], uint32_t count) {
    uint16_t sums[NETWORK_EMBEDDING] = {};
    for (uint32_t c = 0; c < count; ++c) {
        uint32_t packed = 0;
        // Direction d takes byte d: codes 1 and 2 in the first two directions give 0x0201.
        for (uint32_t d = 0; d < DIRECTION_COUNT; ++d) packed |= uint32_t(inputs[c][d]) << (8 * d);
        int16_t feature[NETWORK_EMBEDDING];
        cellFeature(w, packed, feature);
        // The signed features are added modulo 65536, so partial sums may wrap harmlessly; the
        // head reads the total as unsigned.
        for (uint32_t j = 0; j < NETWORK_EMBEDDING; ++j) sums[j] = uint16_t(sums[j] + feature[j]);
    }
    return networkHead(w, sums);
}

int32_t networkHead(const NetworkWeights& w, const uint16_t sums[NETWORK_EMBEDDING]) {
    // In 32 bits: a neuron's sum is its bias (NETWORK_BIAS_BOUND) and 32
    // products of at most 127 * 127.
    alignas(32) uint8_t pool[NETWORK_EMBEDDING];
    // The sums are unsigned, so only the upper end needs clipping before the narrowing to 8 bits.
    for (uint32_t j = 0; j < NETWORK_EMBEDDING; ++j)
        pool[j] = uint8_t(std::min(int32_t(roundedShift(sums[j], w.scales.poolShift)), NETWORK_CLIP));
    alignas(32) int32_t hidden[NETWORK_HIDDEN];
    hiddenLayerForm(w, pool, hidden);
    int32_t output = w.outputBias;
    // Hidden sums are signed: the clamp makes a negative one add nothing to the output.
    for (uint32_t k = 0; k < NETWORK_HIDDEN; ++k)
        output += int32_t(w.output[k]) *
                  int32_t(std::clamp<int64_t>(roundedShift(hidden[k], w.scales.hiddenShift), 0, NETWORK_CLIP));
    // Widened before the multiplication so that the product cannot overflow; the scale counts in
    // 256ths, so 128 halves the output.
    return int32_t((int64_t(output) * w.scales.outputScale) >> 8);
}

int32_t networkCorrection(Position& pos) {
    // Must come before the record's featureSums are read, which may otherwise lag behind the
    // stones.
    syncShapes(pos);
    const bool xToMove = pos.sideToMove == 1;
    // The network is dereferenced untested, so one must be in use; evaluate checks that first.
    const int32_t value =
        networkHead(xToMove ? *networkX : *networkO, pos.current->featureSums[xToMove ? 0 : 1]);
    // Bounds the value before evaluate multiplies it by NETWORK_SHARE.
    return std::clamp(value, -EVAL_LIMIT, EVAL_LIMIT);
}
