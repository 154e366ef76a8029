#include "search/level.h"

#include <algorithm>
#include <cmath>

#include "search/tt.h"

namespace {

// The most lines a level searches; the pick's weights live in an array of
// this size.
constexpr uint32_t MAX_LEVEL_LINES = 8;

// Levels 1 to 9. The budget doubles from level to level; the lines, the
// margin and the temperature (in the evaluation's units, a quarter of what
// the information line shows) shrink as the level rises, so that the low
// levels stray often and far from the best move and the high ones rarely
// and little.
constexpr LevelParameters LEVELS[MAX_LEVEL - 1] = {
    {4000, 6, 240, 120},     // 1
    {8000, 6, 200, 90},      // 2
    {16000, 5, 160, 70},     // 3
    {32000, 5, 120, 50},     // 4
    {64000, 4, 90, 36},      // 5
    {128000, 4, 64, 24},     // 6
    {256000, 3, 44, 16},     // 7
    {512000, 3, 28, 10},     // 8
    {1024000, 2, 16, 6},     // 9
};

constexpr bool linesFit() {
    for (const LevelParameters& level : LEVELS)
        if (level.lines > MAX_LEVEL_LINES) return false;
    return true;
}
static_assert(linesFit());

uint64_t splitMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

LevelParameters levelParameters(int32_t level) {
    if (level < MIN_LEVEL || level >= MAX_LEVEL) return {0, 1, 0, 0};
    return LEVELS[level - MIN_LEVEL];
}

uint32_t levelLines(int32_t level) { return levelParameters(level).lines; }

uint64_t levelNodeLimit(int32_t level, uint64_t managerLimit) {
    const uint64_t budget = levelParameters(level).nodes;
    if (budget == 0) return managerLimit;
    return managerLimit == 0 ? budget : std::min(budget, managerLimit);
}

size_t pickLevelLine(const std::vector<RootMove>& moves, size_t lines, const LevelParameters& level,
                     uint64_t random) {
    lines = std::min<size_t>({lines, moves.size(), MAX_LEVEL_LINES});
    if (lines < 2) return 0;
    const int32_t best = moves[0].score;
    // A proven result leaves nothing to choose: the fastest win, or the
    // loss that resists longest.
    if (best >= SCORE_MATE_IN_MAX_PLY || best <= -SCORE_MATE_IN_MAX_PLY) return 0;
    uint64_t weights[MAX_LEVEL_LINES] = {};
    uint64_t total = 0;
    for (size_t i = 0; i < lines; ++i) {
        const int32_t score = moves[i].score;
        // A proven loss (or a line left unscored) is never a near-best move.
        if (score <= -SCORE_MATE_IN_MAX_PLY) continue;
        const int32_t loss = std::max(best - score, 0);
        if (loss > level.margin || (level.temperature <= 0 && loss > 0)) continue;
        const double share = level.temperature > 0 ? std::exp(-double(loss) / level.temperature) : 1.0;
        weights[i] = std::max<uint64_t>(uint64_t(share * 65536.0), 1);
        total += weights[i];
    }
    // Unreachable while the best line counts itself, kept for safety.
    if (total == 0) return 0;
    uint64_t ticket = (random >> 16) % total;
    for (size_t i = 0; i < lines; ++i) {
        if (ticket < weights[i]) return i;
        ticket -= weights[i];
    }
    return 0;
}

uint64_t levelRandom(uint64_t seed, uint64_t positionKey, uint32_t stoneCount) {
    return splitMix(splitMix(seed) ^ splitMix(positionKey + stoneCount));
}

uint64_t nextLevelSeed(uint64_t seed) { return splitMix(seed); }
