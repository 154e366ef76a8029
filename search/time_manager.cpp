#include "search/time_manager.h"

#include <algorithm>
#include <cmath>

namespace {

// A search stops once this share of its target has passed: the iteration it
// would start next takes, as a rule, as long as all before it or longer, and
// the iterations that end past that point end, on average, about the target.
constexpr double STOP_SHARE = 0.85;

}  // namespace

double ownMovesLeft(uint32_t stoneCount) {
    const int32_t toCome = std::max(EXPECTED_GAME_MOVES - int32_t(stoneCount), 0) + TAIL_MOVES;
    return std::max(double(MIN_MOVES_LEFT), toCome / 2.0);
}

double moveWeight(uint32_t stoneCount) {
    if (stoneCount <= uint32_t(EARLY_WEIGHT_FULL)) return EARLY_WEIGHT;
    if (stoneCount >= uint32_t(EARLY_WEIGHT_ENDS)) return 1.0;
    const double along = double(stoneCount - EARLY_WEIGHT_FULL) / (EARLY_WEIGHT_ENDS - EARLY_WEIGHT_FULL);
    return EARLY_WEIGHT + (1.0 - EARLY_WEIGHT) * along;
}

TimeBudget allotGameTime(const GameClock& clock) {
    const double movesLeft = ownMovesLeft(clock.stoneCount);
    // Enough for the shortest replies to every move the board allows, then
    // the reserve of the moves expected (never more than half the rest: a
    // game that runs long still gets moves worth the name).
    const double possible = std::max(1.0, (double(clock.cells) - clock.stoneCount + 1) / 2);
    const double last = std::min(clock.time / 2.0, SHORTEST_MOVE_MS * possible);
    const double kept =
        last + std::min((clock.time - last) / 2, movesLeft * std::max(clock.reserve, PER_MOVE_RESERVE_MS));
    const double usable = std::max(0.0, clock.time - kept);
    // This move's weight against the moves expected to come.
    double weights = 0;
    const int32_t count = int32_t(std::ceil(movesLeft));
    for (int32_t i = 0; i < count; ++i) weights += moveWeight(clock.stoneCount + 2 * uint32_t(i));
    weights *= movesLeft / count;
    // The increments of the moves to come are spent as they come, but only
    // after they have been earned.
    const double share = usable * moveWeight(clock.stoneCount) / weights + 0.9 * clock.inc;
    double maximum = std::min(share * MAXIMUM_TO_OPTIMUM, usable * MAXIMUM_SHARE_OF_LEFT + clock.inc);
    double optimum = std::min(share, maximum);
    // Never beyond the time left less the last replies', nor the per-move cap.
    const double onClock = std::max(1.0, clock.time - last);
    maximum = std::min(maximum, clock.turnTime > 0 ? std::min(onClock, double(clock.turnTime)) : onClock);
    optimum = std::min(optimum, maximum);
    TimeBudget budget;
    budget.maximum = std::max(1, int32_t(maximum));
    budget.optimum = std::max(1, int32_t(optimum));
    return budget;
}

double searchTarget(const TimeBudget& budget, const IterationReport& report) {
    // A best move that has stood for several iterations is unlikely to
    // change with one more; a new one needs confirming.
    const int32_t k = report.iterationsStable;
    const double stability = k >= 6 ? 0.9 : k >= 3 ? 1.1 : 1.4;
    const double changes = 1 + 0.6 * std::min(report.bestMoveChanges, 3.0);
    // A score that fell since the last move: the position is worse than it
    // looked, and the answer may be found deeper.
    double falling = report.failedLow ? 1.2 : 1.0;
    if (report.lastMoveScoreKnown) {
        const double drop = double(report.lastMoveScore) - report.score;
        falling *= std::clamp(1 + drop / 400, 1.0, 1.8);
    }
    // The opponent's threats are where the losing moves are.
    const double threats = report.opponentThreats ? 1.3 : 1.0;
    return std::min(double(budget.maximum), budget.optimum * stability * changes * falling * threats);
}

bool enoughTime(const TimeBudget& budget, const IterationReport& report) {
    return double(report.elapsed) > STOP_SHARE * searchTarget(budget, report);
}
