// The playing levels' figures and their pick among the root lines: over many
// random numbers, the lines a pick may take (within the margin, no proven
// loss while the best line is not lost, the best line when it is a proven
// win or loss, only the lines searched) and how often it takes them (the
// temperature's weights).
#include "search/level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "search/tt.h"

namespace {

constexpr int32_t WIN_IN_1 = SCORE_MATE - 1;
constexpr int32_t WIN_IN_3 = SCORE_MATE - 3;
constexpr int32_t LOSS_IN_4 = -SCORE_MATE + 4;
constexpr int32_t LOSS_IN_10 = -SCORE_MATE + 10;
constexpr int DRAWS = 4000;

// Root moves with these scores, best first, on distinct cells.
std::vector<RootMove> linesScored(const std::vector<int32_t>& scores) {
    std::vector<RootMove> moves(scores.size());
    for (size_t i = 0; i < scores.size(); ++i) {
        moves[i].score = scores[i];
        moves[i].pv.push_back(MoveWord(i + 1));
    }
    return moves;
}

// How often each line is picked over DRAWS random numbers.
std::vector<int> pickCounts(const std::vector<RootMove>& moves, size_t lines, const LevelParameters& level) {
    std::vector<int> counts(moves.size(), 0);
    uint64_t random = 12345;
    for (int i = 0; i < DRAWS; ++i) {
        random = nextLevelSeed(random);
        const size_t line = pickLevelLine(moves, lines, level, random);
        EXPECT_LT(line, moves.size());
        if (line < moves.size()) ++counts[line];
    }
    return counts;
}

TEST(LevelPick, PicksOnlyTheLinesItMay) {
    struct Case {
        std::string name;
        std::vector<int32_t> scores;
        size_t lines;
        LevelParameters level;
        std::set<size_t> picked;  // every one of these is picked sometimes, no other ever
    };
    const LevelParameters anything = {0, 8, 100000, 100000};
    const Case cases[] = {
        {"the fastest win, whatever is near it", {WIN_IN_1, WIN_IN_3, 50}, 3, anything, {0}},
        {"a win found beside a quiet line", {WIN_IN_3, 40, 35}, 3, anything, {0}},
        {"every line lost: the longest resistance", {LOSS_IN_10, LOSS_IN_4}, 2, anything, {0}},
        {"never a proven loss while the best line is not lost", {10, 0, LOSS_IN_10, ROOT_SCORE_UNKNOWN}, 4,
         anything, {0, 1}},
        {"the margin", {100, 90, 40, 39}, 4, {0, 4, 60, 1000}, {0, 1, 2}},
        {"a margin of nothing", {100, 100, 99}, 3, {0, 3, 0, 50}, {0, 1}},
        {"no temperature: the best lines only", {100, 100, 90}, 3, {0, 3, 50, 0}, {0, 1}},
        {"only the lines searched", {100, 100, 100, 100}, 2, anything, {0, 1}},
        {"one line: no choice", {100, 100}, 1, anything, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> counts = pickCounts(linesScored(c.scores), c.lines, c.level);
        for (size_t i = 0; i < counts.size(); ++i) {
            if (c.picked.count(i)) EXPECT_GT(counts[i], 0) << "line " << i << " never picked";
            else EXPECT_EQ(counts[i], 0) << "line " << i << " picked";
        }
    }
}

TEST(LevelPick, ALineLosingOneTemperatureIsPickedAboutOneETimesAsOften) {
    const LevelParameters level = {0, 3, 1000, 40};
    const std::vector<int> counts = pickCounts(linesScored({200, 160, 120}), 3, level);
    // Weights 1, 1/e, 1/e^2 of their sum: 0.665, 0.245, 0.090.
    EXPECT_NEAR(counts[0] / double(DRAWS), 0.665, 0.03);
    EXPECT_NEAR(counts[1] / double(DRAWS), 0.245, 0.03);
    EXPECT_NEAR(counts[2] / double(DRAWS), 0.090, 0.03);
}

TEST(LevelPick, TheSameRandomNumberPicksTheSameLine) {
    const std::vector<RootMove> moves = linesScored({100, 95, 90, 85});
    const LevelParameters level = levelParameters(1);
    for (uint64_t random = 1; random < 200; ++random)
        EXPECT_EQ(pickLevelLine(moves, 4, level, random * 0x9E3779B97F4A7C15ull),
                  pickLevelLine(moves, 4, level, random * 0x9E3779B97F4A7C15ull));
    EXPECT_EQ(levelRandom(7, 0x1234, 5), levelRandom(7, 0x1234, 5));
    EXPECT_NE(levelRandom(7, 0x1234, 5), levelRandom(8, 0x1234, 5));
    EXPECT_NE(levelRandom(7, 0x1234, 5), levelRandom(7, 0x1235, 5));
}

TEST(LevelFigures, TheBudgetGrowsAndTheStrayingShrinksWithTheLevel) {
    for (int32_t level = MIN_LEVEL; level + 1 < MAX_LEVEL; ++level) {
        SCOPED_TRACE(level);
        const LevelParameters low = levelParameters(level), high = levelParameters(level + 1);
        EXPECT_GT(high.nodes, low.nodes);
        EXPECT_LE(high.lines, low.lines);
        EXPECT_LT(high.margin, low.margin);
        EXPECT_LT(high.temperature, low.temperature);
        EXPECT_GE(low.lines, 2u);
    }
    // Full strength: no budget, no lines of its own.
    EXPECT_EQ(levelParameters(MAX_LEVEL).nodes, 0u);
    EXPECT_EQ(levelLines(MAX_LEVEL), 1u);
}

TEST(LevelFigures, TheNodeLimitIsTheSmallerOfTheManagersAndTheLevels) {
    const uint64_t budget = levelParameters(3).nodes;
    struct Case {
        int32_t level;
        uint64_t managerLimit, limit;
    };
    const Case cases[] = {
        {MAX_LEVEL, 0, 0},
        {MAX_LEVEL, 5000, 5000},
        {3, 0, budget},
        {3, budget / 2, budget / 2},
        {3, budget * 2, budget},
    };
    for (const Case& c : cases)
        EXPECT_EQ(levelNodeLimit(c.level, c.managerLimit), c.limit) << c.level << " " << c.managerLimit;
}

}  // namespace
