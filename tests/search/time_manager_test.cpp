// The time manager driven with an injected clock: a made-up search whose
// iterations each take longer than the one before, its best move settling
// after a few, played through whole games. A game of typical length uses
// most of the clock, a long one never runs out, a move never takes more
// than a tenth of the time left or the turn cap, and an unsettled search
// takes more than a settled one.
#include "search/time_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A search as the time manager sees it: iteration i ends at first *
// growth^(i-1) ms; the best move changes at each of the iterations listed.
struct MadeUpSearch {
    double first = 2;
    double growth = 1.5;
    std::vector<int> changesAt = {1, 2, 3};
};

// The ms the move takes: the end of the first iteration after which the
// manager stops, or the maximum, where the hard limit cuts the search.
int64_t playMove(const TimeBudget& budget, const MadeUpSearch& search) {
    double changes = 0;
    int lastChange = 0;
    for (int i = 1;; ++i) {
        const int64_t end = int64_t(std::ceil(search.first * std::pow(search.growth, i - 1)));
        if (end >= budget.maximum) return budget.maximum;
        changes *= 0.505;
        if (std::find(search.changesAt.begin(), search.changesAt.end(), i) != search.changesAt.end()) {
            changes += 1;
            lastChange = i;
        }
        IterationReport report;
        report.elapsed = end;
        report.completedDepth = i;
        report.lastBestMoveDepth = lastChange;
        report.bestMoveChanges = changes;
        if (enoughTime(budget, report)) return end;
    }
}

struct GameTimes {
    std::vector<int64_t> moves;  // ms of each of the engine's moves
    int64_t left = 0;            // on the clock at the end
    int64_t leastLeft = 0;       // the least it had before any move
};

// The engine's moves of a game of `plies` moves in all, the opening's three
// stones included; the clock loses what each move takes and gains the
// increment, as a manager keeps it.
GameTimes playGame(int32_t clockMs, int32_t inc, int32_t turnTime, uint32_t plies, const MadeUpSearch& search) {
    GameTimes game;
    int64_t left = clockMs;
    game.leastLeft = left;
    for (uint32_t count = 3; count < plies; count += 2) {
        MoveClocks clocks;
        clocks.time = int32_t(std::max<int64_t>(left - 10, 1));  // the reply's margin, as the front end takes it off
        clocks.inc = inc;
        clocks.turnTime = turnTime > 0 ? turnTime - 10 : 0;
        clocks.reserve = clockMs >> 10;
        clocks.stoneCount = count;
        const TimeBudget budget = allotTime(clocks);
        EXPECT_GE(budget.optimum, 1);
        EXPECT_LE(budget.optimum, budget.maximum);
        EXPECT_LE(budget.maximum, std::max<int64_t>(1, (left - 10) / MIN_MOVES_TO_GO)) << "at " << count;
        if (turnTime > 0) {
            EXPECT_LE(budget.maximum, turnTime - 10);
        }
        const int64_t took = playMove(budget, search);
        game.moves.push_back(took);
        left -= took;
        game.leastLeft = std::min(game.leastLeft, left);
        left += inc;
    }
    game.left = left;
    return game;
}

int64_t total(const std::vector<int64_t>& times) {
    int64_t sum = 0;
    for (int64_t t : times) sum += t;
    return sum;
}

TEST(TimeManager, TheClocksAManagerSends) {
    const struct {
        const char* name;
        int32_t time, turn;
        int32_t optimum, maximum;  // -1: a share of the game clock, checked below
    } cases[] = {
        {"no clock at all: at once", 0, 0, 1, 1},
        {"a turn time alone: the whole turn", 0, 990, 990, 990},
        {"the game clock has run out: at once", 1, 990, 1, 1},
        {"a game clock: a share of it", 9990, 0, -1, -1},
        {"a game clock whose share is beyond the turn cap: the cap", 59990, 990, 990, 990},
    };
    for (const auto& c : cases) {
        MoveClocks clocks;
        clocks.time = c.time;
        clocks.turnTime = c.turn;
        clocks.stoneCount = 10;
        const TimeBudget budget = allotTime(clocks);
        if (c.optimum >= 0) {
            EXPECT_EQ(budget.optimum, c.optimum) << c.name;
            EXPECT_EQ(budget.maximum, c.maximum) << c.name;
        } else {
            // Of the moves planned for, this one's share.
            EXPECT_GT(budget.optimum, c.time / (2 * MAX_MOVES_TO_GO)) << c.name;
            EXPECT_LT(budget.optimum, c.time / (MAX_MOVES_TO_GO / 2)) << c.name;
            EXPECT_GT(budget.maximum, budget.optimum) << c.name;
        }
    }
}

TEST(TimeManager, TheMovesPlannedForAreTheGamesNotTheBoards) {
    // A 15 x 15 board would allow 110 more moves of the engine's at the
    // start; games rarely last half as long.
    EXPECT_EQ(movesToGo(4, 225), MAX_MOVES_TO_GO);
    EXPECT_EQ(movesToGo(180, 225), 22);
    EXPECT_EQ(movesToGo(224, 225), 1);
    EXPECT_EQ(movesToGo(25, 25), 1);
    // The middle game's moves all matter; those of a long game less.
    EXPECT_NEAR(moveImportance(10), moveImportance(40), 0.02);
    EXPECT_GT(moveImportance(60), moveImportance(100));
    EXPECT_GT(moveImportance(100), moveImportance(160));
}

TEST(TimeManager, AGameOfTypicalLengthUsesMostOfTheClock) {
    const struct {
        const char* name;
        int32_t clock, inc, turn;
    } cases[] = {
        {"10 s a game, 1 s a move at most", 10000, 0, 1000},
        {"60 s a game, 5 s a move at most", 60000, 0, 5000},
        {"10 s a game and 100 ms a move", 10000, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Renju games between two builds at 10 s last 58 moves on average.
        const GameTimes game = playGame(c.clock, c.inc, c.turn, 60, MadeUpSearch{});
        const double available = c.clock + double(c.inc) * game.moves.size();
        const double used = double(total(game.moves)) / available;
        EXPECT_GT(used, 0.4);
        EXPECT_LT(used, 0.95);
        EXPECT_GT(game.left, 0);
    }
}

TEST(TimeManager, ALongGameNeverRunsOut) {
    for (uint32_t plies : {90u, 150u, 225u}) {
        for (int32_t inc : {0, 100}) {
            SCOPED_TRACE(testing::Message() << plies << " moves, increment " << inc);
            // An unsettled search all game long wants the most time.
            MadeUpSearch unsettled;
            unsettled.changesAt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
            const GameTimes game = playGame(10000, inc, 0, plies, unsettled);
            EXPECT_GT(game.leastLeft, 0);
        }
    }
}

TEST(TimeManager, AnUnsettledSearchTakesLongerThanASettledOne) {
    MoveClocks clocks;
    clocks.time = 9000;
    clocks.stoneCount = 12;
    const TimeBudget budget = allotTime(clocks);
    MadeUpSearch settled;
    settled.changesAt = {1};
    MadeUpSearch changing;
    changing.changesAt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_GT(playMove(budget, changing), playMove(budget, settled));

    IterationReport calm;
    calm.completedDepth = 16;
    calm.lastBestMoveDepth = 2;  // settled since depth 2: cut to 1 / 1.3^3
    EXPECT_NEAR(timeReduction(calm), 1.3 * 1.3 * 1.3, 1e-9);
    const double settledBudget = searchBudget(budget, calm);
    EXPECT_NEAR(settledBudget, budget.optimum * 715.0 / 628.0 / (1.3 * 1.3 * 1.3), 1e-6);
    IterationReport fresh = calm;
    fresh.lastBestMoveDepth = 15;
    EXPECT_NEAR(searchBudget(budget, fresh), budget.optimum * 715.0 / 628.0, 1e-6);
    IterationReport changed = calm;
    changed.bestMoveChanges = 2;
    EXPECT_NEAR(searchBudget(budget, changed), 3 * settledBudget, 1e-6);
    calm.elapsed = int64_t(settledBudget) + 1;
    EXPECT_TRUE(enoughTime(budget, calm));
    calm.elapsed = int64_t(settledBudget) - 1;
    EXPECT_FALSE(enoughTime(budget, calm));
}

}  // namespace
