#include "search/time_manager.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps a sum of importances away from zero.
constexpr double TINY = 2.2250738585072014e-308;
// The stopping budget's scale: the optimum times 715/628 before the other
// factors (the share a search ends near, as iterations overshoot it).
constexpr double BUDGET_SCALE = 715.0 / 628.0;

}  // namespace

double moveImportance(uint32_t stoneCount) {
    return std::pow(1 + std::exp((double(stoneCount) - 64.5) * 0.14598540145985403), -0.171);
}

int32_t movesToGo(uint32_t stoneCount, uint32_t cells) {
    const int32_t empty = int32_t(cells) - int32_t(stoneCount);
    return std::clamp(empty / 2, 1, MAX_MOVES_TO_GO);
}

TimeBudget allotTime(const MoveClocks& clocks) {
    TimeBudget budget;
    // A clock that was not given (0) does not limit the move.
    int32_t cap;
    if (clocks.turnTime > 0 && clocks.time > 0) cap = std::min(clocks.turnTime, clocks.time);
    else cap = std::max(clocks.turnTime, clocks.time);
    if (cap <= 1) return budget;
    budget.optimum = budget.maximum = cap;
    // The turn time alone: the whole of it, which the search ends sooner
    // when its best move has settled.
    if (clocks.time == 0) return budget;

    // The share of this move against the moves to come, for every horizon
    // n up to the moves planned for (each keeping back its reserve): the
    // least of them, so that no horizon runs short.
    const double opening = clocks.stoneCount < 4 ? 1 + (4.0 - clocks.stoneCount) / 7 : 1;
    const double thisMove = (moveImportance(clocks.stoneCount) + TINY) * opening;
    const int32_t toGo = movesToGo(clocks.stoneCount, clocks.cells);
    double others = 0;  // importance of the moves after this one
    for (int32_t n = 1; n <= toGo; ++n) {
        const int64_t hypothetical = int64_t(clocks.time) + int64_t(clocks.inc) * (n - 1) -
                                     int64_t(std::max(clocks.reserve, 10)) * (n + 1);
        const double h = double(std::max<int64_t>(hypothetical, 0));
        int64_t t1, t2;
        if (n == 1) {
            t1 = t2 = int64_t(h) + 1;
        } else {
            others += moveImportance(clocks.stoneCount + 2 * uint32_t(n - 1)) + TINY;
            t1 = int64_t(std::floor(thisMove / (thisMove + others) * h)) + 1;
            t2 = int64_t(std::floor(std::min((thisMove + 0.34 * others) / (thisMove + others),
                                             7.3 * thisMove / (7.3 * thisMove + others)) *
                                    h)) +
                 1;
        }
        budget.optimum = int32_t(std::min<int64_t>(budget.optimum, t1));
        budget.maximum = int32_t(std::min<int64_t>(budget.maximum, t2));
    }
    budget.maximum = std::min(budget.maximum, std::max(clocks.time / MIN_MOVES_TO_GO, 1));
    budget.optimum = std::min(budget.optimum, budget.maximum);
    return budget;
}

double timeReduction(const IterationReport& report) {
    int k = 0;
    for (int i : {3, 4, 5}) k += report.completedDepth > i * report.lastBestMoveDepth;
    return std::pow(1.3, k);
}

double searchBudget(const TimeBudget& budget, const IterationReport& report) {
    return budget.optimum * BUDGET_SCALE * (report.bestMoveChanges + 1) / timeReduction(report);
}

bool enoughTime(const TimeBudget& budget, const IterationReport& report) {
    return double(report.elapsed) > searchBudget(budget, report);
}
