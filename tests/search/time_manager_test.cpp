// The time manager under a game clock, driven with an injected clock: a
// made-up search whose iterations each take longer than all before it, its
// best move settling after a few, played through whole games. A game of the
// expected length uses nearly the whole clock, a long one never runs out and
// keeps a reserve, the early middle game gets more than the end, and an
// unsettled search or the opponent's threats take more than a settled one.
#include "search/time_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A search as the time manager sees it: iteration i ends at first * growth^i
// ms; the best move changes at each of the iterations listed.
struct MadeUpSearch {
    double first = 2;
    double growth = 1.5;
    std::vector<int> changesAt = {1, 2, 3};
    bool threats = false;
    int32_t score = 0;
    int32_t lastMoveScore = 0;
    bool lastMoveScoreKnown = false;
};

// The ms the move takes: the end of the first iteration after which the
// manager stops, or the maximum, where the hard limit cuts the search.
int64_t playMove(const TimeBudget& budget, const MadeUpSearch& search) {
    double changes = 0;
    int stable = 0;
    for (int i = 1;; ++i) {
        const int64_t end = int64_t(std::ceil(search.first * std::pow(search.growth, i - 1)));
        if (end >= budget.maximum) return budget.maximum;
        changes *= 0.505;
        const bool changed = std::find(search.changesAt.begin(), search.changesAt.end(), i) != search.changesAt.end();
        changes += changed ? 1 : 0;
        stable = changed ? 0 : stable + 1;
        IterationReport report;
        report.elapsed = end;
        report.iterationsStable = stable;
        report.bestMoveChanges = changes;
        report.score = search.score;
        report.lastMoveScore = search.lastMoveScore;
        report.lastMoveScoreKnown = search.lastMoveScoreKnown;
        report.opponentThreats = search.threats;
        if (enoughTime(budget, report)) return end;
    }
}

struct GameTimes {
    std::vector<int64_t> moves;  // ms of each of the engine's moves
    int64_t left = 0;            // on the clock at the end
    int64_t leastLeft = 0;       // the least it ever had before a move
};

// The engine's moves of a game of `plies` moves in all, the opening's
// `stones` included, the engine moving at the odd counts; the clock loses
// what each move takes and gains the increment.
GameTimes playGame(int32_t clockMs, int32_t inc, int32_t turnTime, uint32_t plies, const MadeUpSearch& search,
                   uint32_t stones = 3) {
    GameTimes game;
    int64_t left = clockMs;
    game.leastLeft = left;
    for (uint32_t count = stones; count < plies; count += 2) {
        GameClock clock;
        clock.time = int32_t(left) - 10;  // the reply's margin, as the front end takes it off
        clock.inc = inc;
        clock.turnTime = turnTime > 0 ? turnTime - 10 : 0;
        clock.reserve = clockMs >> 10;
        clock.stoneCount = count;
        const TimeBudget budget = allotGameTime(clock);
        EXPECT_GE(budget.optimum, 1);
        EXPECT_LE(budget.optimum, budget.maximum);
        EXPECT_LE(budget.maximum, std::max<int64_t>(1, left - 10)) << "move at " << count << " stones";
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

TEST(TimeManager, AGameOfTheExpectedLengthUsesNearlyTheWholeClock) {
    const struct {
        const char* name;
        int32_t clock, inc, turn;
    } cases[] = {
        {"10 s a game, 1 s a move at most", 10000, 0, 1000},
        {"60 s a game, 5 s a move at most", 60000, 0, 5000},
        {"60 s a game, no cap", 60000, 0, 0},
        {"10 s a game and 100 ms a move", 10000, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GameTimes game = playGame(c.clock, c.inc, c.turn, EXPECTED_GAME_MOVES, MadeUpSearch{});
        const double available = c.clock + double(c.inc) * game.moves.size();
        const double used = double(total(game.moves)) / available;
        EXPECT_GT(used, 0.7);
        EXPECT_LT(used, 0.97);
        EXPECT_GT(game.left, 0);
    }
}

TEST(TimeManager, ALongGameNeverRunsOutAndKeepsAReserve) {
    for (uint32_t plies : {90u, 150u, 225u}) {
        for (int32_t inc : {0, 100}) {
            SCOPED_TRACE(testing::Message() << plies << " moves, increment " << inc);
            // An unsettled search all game long wants the most time.
            MadeUpSearch unsettled;
            unsettled.changesAt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
            unsettled.threats = true;
            const GameTimes game = playGame(10000, inc, 0, plies, unsettled);
            EXPECT_GT(game.leastLeft, 0);
            // What is left before the last move is still worth a move.
            EXPECT_GE(game.left, inc > 0 ? inc : 10);
        }
    }
}

TEST(TimeManager, TheEarlyMiddleGameGetsMoreThanTheEnd) {
    const GameTimes game = playGame(10000, 0, 1000, 90, MadeUpSearch{});
    // Moves 4-20 against moves 60-90 of a long game.
    int64_t early = 0, late = 0;
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const uint32_t count = 3 + 2 * uint32_t(i);
        if (count >= 4 && count <= 20) early = std::max(early, game.moves[i]);
        if (count >= 60) late = std::max(late, game.moves[i]);
    }
    EXPECT_GT(early, late);
    // Early moves take hundreds of ms of a 10 s game, not a sliver.
    EXPECT_GT(early, 200);
}

TEST(TimeManager, UnsettledSearchesAndThreatsTakeLongerThanSettledOnes) {
    GameClock clock;
    clock.time = 9000;
    clock.turnTime = 0;
    clock.stoneCount = 12;
    const TimeBudget budget = allotGameTime(clock);
    MadeUpSearch settled;
    settled.changesAt = {1};
    MadeUpSearch changing;
    changing.changesAt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    MadeUpSearch threatened = settled;
    threatened.threats = true;
    MadeUpSearch falling = settled;
    falling.lastMoveScore = 400;
    falling.lastMoveScoreKnown = true;
    falling.score = -200;
    const int64_t base = playMove(budget, settled);
    EXPECT_GT(playMove(budget, changing), base);
    EXPECT_GE(playMove(budget, threatened), base);
    EXPECT_GE(playMove(budget, falling), base);

    IterationReport report;
    report.iterationsStable = 8;
    const double calm = searchTarget(budget, report);
    for (IterationReport more : {report, report, report, report}) {
        static int which = 0;
        switch (which++) {
            case 0: more.iterationsStable = 1; break;
            case 1: more.bestMoveChanges = 2; break;
            case 2: more.opponentThreats = true; break;
            case 3:
                more.lastMoveScoreKnown = true;
                more.lastMoveScore = 300;
                more.score = -100;
                break;
        }
        EXPECT_GT(searchTarget(budget, more), calm) << which;
        EXPECT_LE(searchTarget(budget, more), budget.maximum);
    }
}

TEST(TimeManager, TheBudgetFollowsTheClock) {
    GameClock clock;
    clock.stoneCount = 10;
    clock.time = 5000;
    const TimeBudget less = allotGameTime(clock);
    clock.time = 15000;
    const TimeBudget more = allotGameTime(clock);
    // Three times the clock: about three times the share.
    EXPECT_GT(more.optimum, 2.5 * less.optimum);
    // Past the early middle game every move weighs the same: the shares of
    // the moves to come fit in what is left, less their reserve.
    clock.stoneCount = 40;
    const int32_t late = allotGameTime(clock).optimum;
    EXPECT_LT(late * ownMovesLeft(40), 15000 - ownMovesLeft(40) * PER_MOVE_RESERVE_MS);
    EXPECT_GT(late * ownMovesLeft(40), 0.8 * 15000);
    // An early move weighs more than a late one.
    EXPECT_GT(moveWeight(10), moveWeight(30));
    EXPECT_GT(moveWeight(30), moveWeight(40));
    // The game's length: fewer moves to come, a larger share of what is left.
    EXPECT_GT(ownMovesLeft(6), ownMovesLeft(30));
    EXPECT_EQ(ownMovesLeft(200), MIN_MOVES_LEFT);
    // A clock of 1 ms, or all of it kept back: at once, never nothing.
    clock.time = 1;
    EXPECT_EQ(allotGameTime(clock).maximum, 1);
    EXPECT_EQ(allotGameTime(clock).optimum, 1);
}

}  // namespace
