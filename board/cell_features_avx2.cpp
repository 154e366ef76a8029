// The vector form of moveCellFeatures, for processors with AVX2: the same
// 16-bit sums as the portable form, 16 lanes at a time. This file alone is
// built for AVX2 (see CMakeLists.txt); it runs only where the processor has
// it (selectCellFeatureForm).
#include <immintrin.h>

#include "board/cell_features.h"

namespace {

static_assert(NETWORK_EMBEDDING == 32, "two registers of 16 lanes a feature");

inline __m256i load(const int16_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

// The two halves of a cell's feature: the rows of its four inputs and the
// bias, clipped to 0 ... NETWORK_CLIP. Their sum stays within 16 bits
// (NETWORK_EMBEDDING_BOUND), as in the portable form.
inline void feature(const NetworkWeights& w, uint32_t packed, __m256i& low, __m256i& high) {
    const int16_t* r0 = w.embedding[packed & 0xff];
    const int16_t* r1 = w.embedding[packed >> 8 & 0xff];
    const int16_t* r2 = w.embedding[packed >> 16 & 0xff];
    const int16_t* r3 = w.embedding[packed >> 24];
    low = _mm256_add_epi16(_mm256_add_epi16(load(w.embeddingBias), load(r0)),
                           _mm256_add_epi16(_mm256_add_epi16(load(r1), load(r2)), load(r3)));
    high = _mm256_add_epi16(_mm256_add_epi16(load(w.embeddingBias + 16), load(r0 + 16)),
                            _mm256_add_epi16(_mm256_add_epi16(load(r1 + 16), load(r2 + 16)), load(r3 + 16)));
    const __m256i zero = _mm256_setzero_si256(), clip = _mm256_set1_epi16(NETWORK_CLIP);
    low = _mm256_min_epi16(_mm256_max_epi16(low, zero), clip);
    high = _mm256_min_epi16(_mm256_max_epi16(high, zero), clip);
}

inline void moveView(const NetworkWeights& w, uint16_t* sums, uint32_t was, uint32_t now) {
    __m256i* at = reinterpret_cast<__m256i*>(sums);
    __m256i low = _mm256_loadu_si256(at), high = _mm256_loadu_si256(at + 1);
    __m256i featureLow, featureHigh;
    if (was) {
        feature(w, was, featureLow, featureHigh);
        low = _mm256_sub_epi16(low, featureLow);
        high = _mm256_sub_epi16(high, featureHigh);
    }
    if (now) {
        feature(w, now, featureLow, featureHigh);
        low = _mm256_add_epi16(low, featureLow);
        high = _mm256_add_epi16(high, featureHigh);
    }
    _mm256_storeu_si256(at, low);
    _mm256_storeu_si256(at + 1, high);
}

}  // namespace

void moveCellFeaturesAvx2(FeatureSums& sums, uint32_t was, uint32_t now) {
    moveView(*networkX, sums[0], was, now);
    moveView(*networkO, sums[1], otherViewInputs(was), otherViewInputs(now));
}
