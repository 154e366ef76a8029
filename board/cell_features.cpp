#include "board/cell_features.h"

#include <algorithm>

#include "platform/platform.h"

NetworkWeights NetworkSets[SHAPE_SET_COUNT];
bool networkLoaded[SHAPE_SET_COUNT];
constinit const NetworkWeights* networkX = &NetworkSets[SHAPES_RENJU_BLACK];
constinit const NetworkWeights* networkO = &NetworkSets[SHAPES_RENJU_WHITE];
bool networkInUse = false;
bool networkTracked = false;
CellFeatureForm moveCellFeaturesForm = moveCellFeaturesPortable;
HiddenLayerForm hiddenLayerForm = hiddenLayerPortable;

void refreshNetworkInUse() {
    networkInUse = networkLoaded[networkX - NetworkSets] && networkLoaded[networkO - NetworkSets];
}

void cellFeature(const NetworkWeights& w, uint32_t packed, int16_t feature[NETWORK_EMBEDDING]) {
    const int16_t* rows[DIRECTION_COUNT];
    for (uint32_t d = 0; d < DIRECTION_COUNT; ++d) rows[d] = w.embedding[packed >> (8 * d) & 0xff];
    // In 16 bits, which the bounds of the embedding allow: the compiler
    // then adds many lanes at once even without the vector form.
    for (uint32_t j = 0; j < NETWORK_EMBEDDING; ++j) {
        const int16_t sum = int16_t(w.embeddingBias[j] + rows[0][j] + rows[1][j] + rows[2][j] + rows[3][j]);
        feature[j] = std::clamp<int16_t>(sum, 0, NETWORK_CLIP);
    }
}

namespace {

// One view's sums from the old feature to the new; in 16 bits without a
// sign, where a difference that wraps comes back exactly once added.
void moveView(const NetworkWeights& w, uint16_t* sums, uint32_t was, uint32_t now) {
    int16_t before[NETWORK_EMBEDDING] = {}, after[NETWORK_EMBEDDING] = {};
    if (was) cellFeature(w, was, before);
    if (now) cellFeature(w, now, after);
    for (uint32_t j = 0; j < NETWORK_EMBEDDING; ++j) sums[j] = uint16_t(sums[j] + after[j] - before[j]);
}

}  // namespace

void moveCellFeaturesPortable(FeatureSums& sums, uint32_t was, uint32_t now) {
    moveView(*networkX, sums[0], was, now);
    moveView(*networkO, sums[1], otherViewInputs(was), otherViewInputs(now));
}

void hiddenLayerPortable(const NetworkWeights& w, const uint8_t pool[NETWORK_EMBEDDING],
                         int32_t hidden[NETWORK_HIDDEN]) {
    for (uint32_t k = 0; k < NETWORK_HIDDEN; ++k) {
        int32_t sum = w.hiddenBias[k];
        for (uint32_t j = 0; j < NETWORK_EMBEDDING; ++j) sum += int32_t(w.hidden[k][j]) * pool[j];
        hidden[k] = sum;
    }
}

bool selectNetworkForms(bool vector) {
    const bool avx2 = vector && processorHasAvx2();
    moveCellFeaturesForm = avx2 ? moveCellFeaturesAvx2 : moveCellFeaturesPortable;
    hiddenLayerForm = avx2 ? hiddenLayerAvx2 : hiddenLayerPortable;
    return avx2;
}
