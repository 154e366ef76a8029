// The vector forms of moveCellFeatures and of the hidden layer, for
// processors with AVX2: the same 16-bit sums as the portable form, 16 lanes
// at a time, and the same 32-bit neurons. This file alone is built for AVX2
// (see CMakeLists.txt); it runs only where the processor has it
// (selectNetworkForms).
#include <immintrin.h>

#include <bit>

#include "board/cell_features.h"

namespace {

static_assert(NETWORK_EMBEDDING == 32, "two registers of 16 lanes a feature, one of 32 bytes a pool");
static_assert(NETWORK_HIDDEN % 8 == 0, "neurons eight at a time");

inline __m256i load(const int16_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

// The two halves of a cell's feature before the clip: the rows of its four
// inputs and the bias. Their sum stays within 16 bits
// (NETWORK_EMBEDDING_BOUND), as in the portable form.
inline void preActivation(const NetworkWeights& w, uint32_t packed, __m256i& low, __m256i& high) {
    const int16_t* r0 = w.embedding[packed & 0xff];
    const int16_t* r1 = w.embedding[packed >> 8 & 0xff];
    const int16_t* r2 = w.embedding[packed >> 16 & 0xff];
    const int16_t* r3 = w.embedding[packed >> 24];
    low = _mm256_add_epi16(_mm256_add_epi16(load(w.embeddingBias), load(r0)),
                           _mm256_add_epi16(_mm256_add_epi16(load(r1), load(r2)), load(r3)));
    high = _mm256_add_epi16(_mm256_add_epi16(load(w.embeddingBias + 16), load(r0 + 16)),
                            _mm256_add_epi16(_mm256_add_epi16(load(r1 + 16), load(r2 + 16)), load(r3 + 16)));
}

inline __m256i clipped(__m256i v) {
    return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), _mm256_set1_epi16(NETWORK_CLIP));
}

inline void moveView(const NetworkWeights& w, uint16_t* sums, uint32_t was, uint32_t now) {
    __m256i* at = reinterpret_cast<__m256i*>(sums);
    __m256i low = _mm256_loadu_si256(at), high = _mm256_loadu_si256(at + 1);
    __m256i wasLow = _mm256_setzero_si256(), wasHigh = wasLow, nowLow = wasLow, nowHigh = wasLow;
    const uint32_t changed = was ^ now;
    // A cell mostly changes in one direction, the line of the stone that
    // changed it: its new sum before the clip is then the old one with that
    // direction's row swapped. Wrapping in between is harmless, as the end
    // is within 16 bits.
    uint32_t byteChanged = changed | changed >> 4;
    byteChanged |= byteChanged >> 2;
    byteChanged |= byteChanged >> 1;
    const bool fewChanged = was && now && std::popcount(byteChanged & 0x01010101u) <= 2;
    if (was) preActivation(w, was, wasLow, wasHigh);
    if (fewChanged) {
        nowLow = wasLow;
        nowHigh = wasHigh;
        for (uint32_t shift = 0; shift < 32; shift += 8) {
            if ((changed >> shift & 0xff) == 0) continue;
            const int16_t* out = w.embedding[was >> shift & 0xff];
            const int16_t* in = w.embedding[now >> shift & 0xff];
            nowLow = _mm256_add_epi16(nowLow, _mm256_sub_epi16(load(in), load(out)));
            nowHigh = _mm256_add_epi16(nowHigh, _mm256_sub_epi16(load(in + 16), load(out + 16)));
        }
    } else if (now) {
        preActivation(w, now, nowLow, nowHigh);
    }
    if (was) {
        low = _mm256_sub_epi16(low, clipped(wasLow));
        high = _mm256_sub_epi16(high, clipped(wasHigh));
    }
    if (now) {
        low = _mm256_add_epi16(low, clipped(nowLow));
        high = _mm256_add_epi16(high, clipped(nowHigh));
    }
    _mm256_storeu_si256(at, low);
    _mm256_storeu_si256(at + 1, high);
}

}  // namespace

void moveCellFeaturesAvx2(FeatureSums& sums, uint32_t was, uint32_t now) {
    moveView(*networkX, sums[0], was, now);
    moveView(*networkO, sums[1], otherViewInputs(was), otherViewInputs(now));
}

void hiddenLayerAvx2(const NetworkWeights& w, const uint8_t pool[NETWORK_EMBEDDING], int32_t hidden[NETWORK_HIDDEN]) {
    // Pool bytes (0 ... 127) times int8 weights, two at a time into 16 bits
    // (at most 2 * 127 * 128: no saturation), then pairs of those into 32.
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pool));
    const __m256i ones = _mm256_set1_epi16(1);
    for (uint32_t k = 0; k < NETWORK_HIDDEN; k += 8) {
        __m256i s[8];
        for (uint32_t i = 0; i < 8; ++i) {
            const __m256i row = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w.hidden[k + i]));
            s[i] = _mm256_madd_epi16(_mm256_maddubs_epi16(p, row), ones);
        }
        // Eight lanes of each neuron summed: pairwise within each half,
        // then the two halves added.
        const __m256i ab = _mm256_hadd_epi32(_mm256_hadd_epi32(s[0], s[1]), _mm256_hadd_epi32(s[2], s[3]));
        const __m256i cd = _mm256_hadd_epi32(_mm256_hadd_epi32(s[4], s[5]), _mm256_hadd_epi32(s[6], s[7]));
        const __m256i total = _mm256_add_epi32(_mm256_permute2x128_si256(ab, cd, 0x20),
                                               _mm256_permute2x128_si256(ab, cd, 0x31));
        const __m256i bias = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w.hiddenBias + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(hidden + k), _mm256_add_epi32(total, bias));
    }
}
