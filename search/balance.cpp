#include "search/balance.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "movegen/root_moves.h"
#include "movegen/threats.h"
#include "search/clock.h"
#include "search/tt.h"

namespace {

// The quick probes take this share of a search's time, the longer ones the
// rest; the longer ones weigh this many of the closest candidates again.
constexpr double QUICK_SHARE = 0.45;
constexpr size_t VERIFIED = 3;
// Candidates of one move; of a pair, the first moves weighed and how many of
// them are answered with each reply.
constexpr size_t ONE_CANDIDATES = 32;
constexpr size_t PAIR_FIRST_CANDIDATES = 16;
constexpr size_t PAIR_FIRST_KEPT = 4;
constexpr size_t PAIR_REPLY_CANDIDATES = 16;
// A probe is never given less time than this: its first iteration must end.
constexpr int64_t PROBE_LEAST_MS = 5;
// On a node count a quick probe searches this fraction of it.
constexpr uint64_t QUICK_NODE_DIVISOR = 4;

struct Weighed {
    std::vector<uint32_t> cells;
    int32_t score = 0;  // ev after the cells, the asking side's view
    int32_t depth = 0;
};

// "MESSAGE BALANCE round R <cells> ev N depth D": round 1 the quick
// weighing, round 2 the longer one of the closest.
void tell(const OpeningJob& job, const Weighed& w, int round) {
    if (!job.say) return;
    std::string line = "MESSAGE BALANCE round ";
    line += std::to_string(round);
    line += ' ';
    line += cellsText(w.cells);
    line += " ev ";
    line += std::to_string(w.score);
    line += " depth ";
    line += std::to_string(w.depth);
    job.say(job.game, line.c_str());
}

void sortByDistance(std::vector<Weighed>::iterator from, std::vector<Weighed>::iterator to, int32_t target) {
    std::stable_sort(from, to, [target](const Weighed& a, const Weighed& b) {
        return std::abs(a.score - target) < std::abs(b.score - target);
    });
}

// The cells weighed by one probe of the position after them.
void weigh(OpeningJob& job, const StoneSet& stones, Weighed& w, int64_t ms, bool quick) {
    StoneSet after = stones;
    for (uint32_t cell : w.cells) after = withMove(after, cell);
    const ProbedScore probed = probeStones(job, after, ms, quick);
    // After an odd number of moves the other side is to move.
    w.score = w.cells.size() % 2 == 1 ? -evOf(probed.score) : evOf(probed.score);
    w.depth = probed.depth;
}

// Weighs each move sequence quickly (at least the first one, whatever the
// time), sorted closest first; with `verify`, the closest few again for
// longer, and then those alone, closest first.
std::vector<Weighed> weighAll(OpeningJob& job, const StoneSet& stones, const std::vector<std::vector<uint32_t>>& lines,
                              int32_t target, double fraction, bool verify) {
    std::vector<Weighed> weighed;
    const int64_t quick = probeShare(job, fraction * (verify ? QUICK_SHARE : 1.0), lines.size());
    for (const std::vector<uint32_t>& cells : lines) {
        if (!weighed.empty() && jobOver(job)) break;
        weighed.push_back({cells, 0, 0});
        weigh(job, stones, weighed.back(), quick, true);
        tell(job, weighed.back(), 1);
    }
    sortByDistance(weighed.begin(), weighed.end(), target);
    if (!verify) return weighed;
    size_t again = std::min(VERIFIED, weighed.size());
    // What is left of this search's part of the time.
    const int64_t longer = probeShare(job, fraction * (1.0 - QUICK_SHARE) / (1.0 - fraction * QUICK_SHARE), again);
    size_t verified = 0;
    for (; verified < again && !jobOver(job); ++verified) {
        weigh(job, stones, weighed[verified], longer, false);
        tell(job, weighed[verified], 2);
    }
    // The longer weighing decides among those it reached; stopped before
    // any, the quick one does.
    if (verified > 0) {
        weighed.resize(verified);
        sortByDistance(weighed.begin(), weighed.end(), target);
    }
    return weighed;
}

Balanced answerOf(const std::vector<Weighed>& weighed) {
    Balanced answer;
    if (weighed.empty()) return answer;
    answer.cells = weighed.front().cells;
    answer.score = weighed.front().score;
    answer.found = true;
    return answer;
}

}  // namespace

bool jobOver(const OpeningJob& job) {
    if (job.stopped && job.stopped->load()) return true;
    return nowMs() >= job.deadline;
}

int32_t evOf(int32_t searchScore) {
    constexpr int32_t MATE_EV = 10000;
    if (searchScore > SCORE_MATE_IN_MAX_PLY) return MATE_EV;
    if (searchScore < -SCORE_MATE_IN_MAX_PLY) return -MATE_EV;
    return searchScore / BALANCE_UNIT;
}

StoneSet withMove(const StoneSet& stones, uint32_t cell) {
    StoneSet after = stones;
    (after.blackToMove ? after.black : after.white).push_back(cell);
    after.blackToMove = !after.blackToMove;
    return after;
}

int64_t probeShare(const OpeningJob& job, double fraction, size_t count) {
    const int64_t left = std::max<int64_t>(0, job.deadline - nowMs());
    return std::max(PROBE_LEAST_MS, int64_t(double(left) * fraction / double(std::max<size_t>(1, count))));
}

std::string cellsText(const std::vector<uint32_t>& cells) {
    std::string text;
    for (uint32_t cell : cells) {
        if (!text.empty()) text += ' ';
        text += std::to_string(xOf(cell));
        text += ',';
        text += std::to_string(yOf(cell));
    }
    return text;
}

ProbedScore probeStones(OpeningJob& job, const StoneSet& stones, int64_t ms, bool quick) {
    setUpStones(*job.scratch, stones, job.boardSize, job.rule);
    SearchLimits limits = job.limits;
    limits.startTime = nowMs();
    if (quick && limits.nodes != 0) limits.nodes = std::max<uint64_t>(1, limits.nodes / QUICK_NODE_DIVISOR);
    if (jobOver(job)) {
        // Stopped or out of time: a first iteration only.
        limits.nodes = 0;
        ms = PROBE_LEAST_MS;
    }
    if (limits.nodes == 0) limits.turnTime = int32_t(std::min<int64_t>(ms, INT32_MAX));
    return probePosition(*job.scratch, limits, job.stopped);
}

std::vector<uint32_t> candidateCells(OpeningJob& job, const StoneSet& stones, size_t most) {
    setUpStones(*job.scratch, stones, job.boardSize, job.rule);
    std::vector<RootMove> rootMoves;
    const std::vector<uint32_t> none;
    const std::vector<MoveWord> all;
    collectRootMoves(*job.scratch, {none, all}, rootMoves);
    if (!rootMoves.empty()) filterRootMovesByThreats(*job.scratch, rootMoves);
    std::vector<uint32_t> cells;
    for (const RootMove& m : rootMoves) cells.push_back(cellOf(m.pv[0]));
    // The moves close to the stones first (the generator lists quiet moves
    // in board order), then those near the centre.
    const int centre = int(job.boardSize) / 2;
    const auto distance = [](uint32_t a, uint32_t b) {
        return std::max(std::abs(int(xOf(a)) - int(xOf(b))), std::abs(int(yOf(a)) - int(yOf(b))));
    };
    const auto nearest = [&](uint32_t cell) {
        int d = std::max(std::abs(int(xOf(cell)) - centre), std::abs(int(yOf(cell)) - centre)) + 32;
        for (const std::vector<uint32_t>* side : {&stones.black, &stones.white})
            for (uint32_t stone : *side) d = std::min(d, distance(cell, stone));
        return d;
    };
    const auto fromCentre = [centre](uint32_t cell) {
        return std::abs(int(xOf(cell)) - centre) + std::abs(int(yOf(cell)) - centre);
    };
    std::stable_sort(cells.begin(), cells.end(), [&](uint32_t a, uint32_t b) {
        const int da = nearest(a), db = nearest(b);
        return da != db ? da < db : fromCentre(a) < fromCentre(b);
    });
    if (cells.size() > most) cells.resize(most);
    return cells;
}

Balanced balanceOne(OpeningJob& job, const StoneSet& stones, int32_t target) {
    std::vector<std::vector<uint32_t>> lines;
    for (uint32_t cell : candidateCells(job, stones, ONE_CANDIDATES)) lines.push_back({cell});
    return answerOf(weighAll(job, stones, lines, target, 1.0, true));
}

Balanced balanceTwo(OpeningJob& job, const StoneSet& stones, int32_t target) {
    // First moves that leave the position near the aim: the reply then has
    // to change little.
    std::vector<std::vector<uint32_t>> firsts;
    for (uint32_t cell : candidateCells(job, stones, PAIR_FIRST_CANDIDATES)) firsts.push_back({cell});
    std::vector<Weighed> weighedFirsts = weighAll(job, stones, firsts, target, 0.2, false);
    if (weighedFirsts.size() > PAIR_FIRST_KEPT) weighedFirsts.resize(PAIR_FIRST_KEPT);
    std::vector<std::vector<uint32_t>> pairs;
    for (const Weighed& first : weighedFirsts) {
        const StoneSet after = withMove(stones, first.cells[0]);
        for (uint32_t reply : candidateCells(job, after, PAIR_REPLY_CANDIDATES))
            pairs.push_back({first.cells[0], reply});
    }
    if (pairs.empty()) return Balanced{};
    return answerOf(weighAll(job, stones, pairs, target, 1.0, true));
}
