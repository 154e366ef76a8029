// The network's integer work in both forms: the vector form's feature sums
// equal the portable form's bit for bit, over random networks whose weights
// reach the bounds (so that the clip and the 16-bit sums are exercised),
// whether a cell changes in one direction, two or all; a cell's feature is
// taken out exactly as it was put in; and the hidden layer's neurons agree
// between the forms, at the extremes of the pool and the weights too.
#include "board/cell_features.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/platform.h"

namespace {

struct RandomNetworks {
    explicit RandomNetworks(uint32_t seed) {
        std::mt19937 rng(seed);
        // Mostly small weights, some at the bounds.
        const auto weight = [&rng] {
            const uint32_t kind = rng() % 10;
            if (kind == 0) return int16_t(NETWORK_EMBEDDING_BOUND);
            if (kind == 1) return int16_t(-NETWORK_EMBEDDING_BOUND);
            return int16_t(int32_t(rng() % 161) - 80);
        };
        for (NetworkWeights* w : {&NetworkSets[SHAPES_RENJU_BLACK], &NetworkSets[SHAPES_RENJU_WHITE]}) {
            for (auto& row : w->embedding)
                for (int16_t& v : row) v = weight();
            for (int16_t& v : w->embeddingBias) v = weight();
        }
        networkX = &NetworkSets[SHAPES_RENJU_BLACK];
        networkO = &NetworkSets[SHAPES_RENJU_WHITE];
    }
    ~RandomNetworks() { std::memset(static_cast<void*>(NetworkSets), 0, sizeof NetworkSets); }
};

TEST(CellFeatures, TheVectorFormGivesThePortableFormsSums) {
    if (!processorHasAvx2()) GTEST_SKIP() << "this processor has no AVX2";
    RandomNetworks networks(5);
    std::mt19937 rng(6);
    alignas(32) FeatureSums portable = {}, vector = {};
    std::vector<uint32_t> standing;  // the inputs of the cells put in, to take out later
    const auto randomInputs = [&rng] {
        uint32_t packed = 0;
        for (int d = 0; d < 4; ++d) packed |= uint32_t(16 + rng() % 240) << (8 * d);
        return packed;
    };
    // A stone changes a cell's input in its own line's direction alone, a
    // synced run of stones in one or two more: the vector form takes a
    // short way there.
    const auto changeSome = [&rng](uint32_t packed) {
        const uint32_t directions = 1 + rng() % 3;
        for (uint32_t i = 0; i < directions; ++i) {
            const uint32_t shift = 8 * (rng() % 4);
            packed = (packed & ~(0xffu << shift)) | uint32_t(16 + rng() % 240) << shift;
        }
        return packed;
    };
    for (int step = 0; step < 40000; ++step) {
        // Cells come in (up to 400, the largest board), change and go.
        uint32_t was = 0, now = randomInputs();
        const uint32_t kind = rng() % 3;
        if (!standing.empty() && (kind == 0 || standing.size() == 400)) {
            const size_t at = rng() % standing.size();
            was = standing[at];
            if (rng() % 4) now = changeSome(was);
            if (rng() % 3 == 0) {
                now = 0;
                standing[at] = standing.back();
                standing.pop_back();
            } else {
                standing[at] = now;
            }
        } else {
            standing.push_back(now);
        }
        moveCellFeaturesPortable(portable, was, now);
        moveCellFeaturesAvx2(vector, was, now);
        ASSERT_EQ(std::memcmp(portable, vector, sizeof portable), 0) << "step " << step;
    }
    // Every cell taken out again: nothing is left.
    for (uint32_t packed : standing) moveCellFeaturesAvx2(vector, packed, 0);
    const FeatureSums zero = {};
    EXPECT_EQ(std::memcmp(vector, zero, sizeof zero), 0);
}

TEST(CellFeatures, TheVectorFormGivesThePortableFormsHiddenLayer) {
    if (!processorHasAvx2()) GTEST_SKIP() << "this processor has no AVX2";
    std::mt19937 rng(8);
    NetworkWeights& w = NetworkSets[SHAPES_FREESTYLE];
    for (int round = 0; round < 200; ++round) {
        // Weights over the whole int8 range, biases up to their bound; the
        // pool from empty to full, the first rounds at the extremes.
        for (auto& row : w.hidden)
            for (int8_t& v : row) v = round == 0 ? int8_t(-128) : round == 1 ? int8_t(127) : int8_t(rng());
        for (int32_t& b : w.hiddenBias)
            b = int32_t(rng() % (2 * uint32_t(NETWORK_BIAS_BOUND) + 1)) - NETWORK_BIAS_BOUND;
        alignas(32) uint8_t pool[NETWORK_EMBEDDING];
        for (uint8_t& p : pool) p = round < 2 ? uint8_t(NETWORK_CLIP) : uint8_t(rng() % (NETWORK_CLIP + 1));
        alignas(32) int32_t portable[NETWORK_HIDDEN], vector[NETWORK_HIDDEN];
        hiddenLayerPortable(w, pool, portable);
        hiddenLayerAvx2(w, pool, vector);
        for (uint32_t k = 0; k < NETWORK_HIDDEN; ++k) ASSERT_EQ(portable[k], vector[k]) << "round " << round << ", neuron " << k;
    }
    // A neuron by hand: its bias and its weights times the pool.
    alignas(32) uint8_t pool[NETWORK_EMBEDDING] = {};
    pool[0] = 3;
    pool[31] = 127;
    w.hidden[5][0] = -7;
    w.hidden[5][31] = 100;
    w.hiddenBias[5] = 11;
    alignas(32) int32_t hidden[NETWORK_HIDDEN];
    hiddenLayerPortable(w, pool, hidden);
    EXPECT_EQ(hidden[5], 11 - 21 + 12700);
    std::memset(static_cast<void*>(NetworkSets), 0, sizeof NetworkSets);
}

TEST(CellFeatures, AFeatureIsTheClippedSumOfItsRowsInEitherView) {
    RandomNetworks networks(7);
    const uint32_t packed = 0x10213243;  // inputs 0x43, 0x32, 0x21, 0x10 in directions 0 ... 3
    EXPECT_EQ(otherViewInputs(packed), 0x01122334u);
    int16_t feature[NETWORK_EMBEDDING];
    cellFeature(*networkO, otherViewInputs(packed), feature);
    for (uint32_t j = 0; j < NETWORK_EMBEDDING; ++j) {
        const NetworkWeights& w = *networkO;
        const int32_t sum = w.embeddingBias[j] + w.embedding[0x34][j] + w.embedding[0x23][j] + w.embedding[0x12][j] +
                            w.embedding[0x01][j];
        EXPECT_EQ(feature[j], std::clamp(sum, 0, NETWORK_CLIP)) << j;
    }
    FeatureSums sums = {};
    moveCellFeaturesPortable(sums, 0, packed);
    for (uint32_t j = 0; j < NETWORK_EMBEDDING; ++j) EXPECT_EQ(sums[1][j], uint16_t(feature[j]));
}

}  // namespace
