#include "search/swap2.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "search/level.h"

namespace {

// Openings drawn and weighed quickly; of the closest to level, how many are
// weighed again for longer.
constexpr size_t OPENINGS_DRAWN = 10;
constexpr size_t OPENINGS_VERIFIED = 3;
constexpr double QUICK_SHARE = 0.45;
// The part of the time the three-stone answer spends on the position itself
// before it looks for a level pair.
constexpr double THREE_JUDGED_SHARE = 0.35;
// How far from the centre the opener's white stone and its second black
// stone lie. From two black stones close together black wins most games in
// freestyle, whatever a short search says; a black stone farther off adds
// less to the first move's advantage, and among those the draw finds level
// openings.
constexpr int WHITE_REACH = 2;
constexpr int BLACK_REACH = 4;

// "MESSAGE SWAP2 [round R] <cells> ev N depth D": the white to move's ev
// after the cells; rounds as in the balance lines.
void tell(const OpeningJob& job, const std::vector<uint32_t>& cells, const ProbedScore& probed, int round) {
    if (!job.say) return;
    std::string line = "MESSAGE SWAP2 ";
    if (round > 0) {
        line += "round ";
        line += std::to_string(round);
        line += ' ';
    }
    line += cellsText(cells);
    line += " ev ";
    line += std::to_string(evOf(probed.score));
    line += " depth ";
    line += std::to_string(probed.depth);
    job.say(job.game, line.c_str());
}

struct Opening {
    std::vector<uint32_t> cells;
    int32_t whiteEv = 0;  // white to move
};

void judgeOpening(OpeningJob& job, Opening& opening, int64_t ms, int round) {
    const ProbedScore probed = probeStones(job, stonesInOrder(opening.cells), ms, round == 1);
    opening.whiteEv = evOf(probed.score);
    tell(job, opening.cells, probed, round);
}

// The cells within `reach` of the centre, the centre left out.
std::vector<uint32_t> cellsNearCentre(int n, int reach) {
    const int c = n / 2;
    std::vector<uint32_t> near;
    for (int x = std::max(0, c - reach); x <= std::min(n - 1, c + reach); ++x)
        for (int y = std::max(0, c - reach); y <= std::min(n - 1, c + reach); ++y)
            if (x != c || y != c) near.push_back(uint32_t(x) * 32 + uint32_t(y));
    return near;
}

// Distinct openings near the centre: black in the centre, white within
// WHITE_REACH of it and black within BLACK_REACH.
std::vector<Opening> drawOpenings(const OpeningJob& job) {
    const int n = int(job.boardSize), c = n / 2;
    const uint32_t centre = uint32_t(c) * 32 + uint32_t(c);
    const std::vector<uint32_t> whites = cellsNearCentre(n, WHITE_REACH);
    const std::vector<uint32_t> blacks = cellsNearCentre(n, BLACK_REACH);
    std::vector<Opening> drawn;
    // Far more tries than needed: a repeat is only drawn again.
    for (uint32_t tries = 0; tries < 1000 && drawn.size() < OPENINGS_DRAWN; ++tries) {
        const uint32_t white = whites[levelRandom(job.seed, tries, 0) % whites.size()];
        const uint32_t black = blacks[levelRandom(job.seed, tries, 1) % blacks.size()];
        if (white == black) continue;
        const std::vector<uint32_t> cells{centre, white, black};
        if (std::any_of(drawn.begin(), drawn.end(), [&](const Opening& o) { return o.cells == cells; })) continue;
        drawn.push_back({cells, 0});
    }
    return drawn;
}

bool closer(const Opening& a, const Opening& b) { return std::abs(a.whiteEv) < std::abs(b.whiteEv); }

}  // namespace

Swap2Answer placeSwap2Opening(OpeningJob& job) {
    std::vector<Opening> openings = drawOpenings(job);
    const int64_t quick = probeShare(job, QUICK_SHARE, openings.size());
    size_t judged = 0;
    for (; judged < openings.size(); ++judged) {
        if (judged > 0 && jobOver(job)) break;
        judgeOpening(job, openings[judged], quick, 1);
    }
    openings.resize(judged);
    // The closest to level are weighed again; which ones they are is the
    // seed's draw.
    std::stable_sort(openings.begin(), openings.end(), closer);
    const size_t again = std::min(OPENINGS_VERIFIED, openings.size());
    const int64_t longer = probeShare(job, 1.0, again);
    for (size_t i = 0; i < again && !jobOver(job); ++i) judgeOpening(job, openings[i], longer, 2);
    return {false, std::min_element(openings.begin(), openings.begin() + again, closer)->cells};
}

Swap2Answer answerSwap2Three(OpeningJob& job, const std::vector<uint32_t>& cells) {
    const StoneSet stones = stonesInOrder(cells);
    const ProbedScore judged = probeStones(job, stones, probeShare(job, THREE_JUDGED_SHARE, 1), false);
    const int32_t whiteEv = evOf(judged.score);
    tell(job, cells, judged, 0);
    if (whiteEv > SWAP2_LEVEL_MARGIN && judged.move != MOVE_NONE) return {false, {cellOf(judged.move)}};
    if (whiteEv < -SWAP2_LEVEL_MARGIN || judged.move == MOVE_NONE) return {true, {}};
    // Level: a white and a black stone that keep it so, and the opener
    // chooses.
    const Balanced pair = balanceTwo(job, stones, 0);
    if (pair.found) return {false, pair.cells};
    return whiteEv >= 0 ? Swap2Answer{false, {cellOf(judged.move)}} : Swap2Answer{true, {}};
}

Swap2Answer answerSwap2Five(OpeningJob& job, const std::vector<uint32_t>& cells) {
    const ProbedScore judged = probeStones(job, stonesInOrder(cells), probeShare(job, 1.0, 1), false);
    const int32_t whiteEv = evOf(judged.score);
    tell(job, cells, judged, 0);
    if (whiteEv >= 0 && judged.move != MOVE_NONE) return {false, {cellOf(judged.move)}};
    return {true, {}};
}
