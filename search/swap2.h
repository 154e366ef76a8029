// The choices of a swap2 opening, each made by searches (search/balance.h):
//   - no stones: the opener places three (black, white, black) the engine
//     judges level, drawn among several such openings by the job's seed so
//     that the same opening does not come every game;
//   - three stones: the second player takes black ("SWAP") when black is
//     better, stays white with the best fourth stone when white is, and
//     when the position is level places a white and a black stone that
//     keep it level, leaving the choice of colour to the opener;
//   - five stones: the opener takes black when black is better, else stays
//     white with the best sixth stone.
// "Level" is within SWAP2_LEVEL_MARGIN ev units for white, who is to move
// in every one of these positions.
#pragma once

#include <cstdint>
#include <vector>

#include "search/balance.h"

constexpr int32_t SWAP2_LEVEL_MARGIN = 40;

struct Swap2Answer {
    bool swap = false;            // take black
    std::vector<uint32_t> cells;  // the stones placed (none with swap)
};

// The three opening stones, in play order.
Swap2Answer placeSwap2Opening(OpeningJob& job);

// The answer to the opener's three stones (play order).
Swap2Answer answerSwap2Three(OpeningJob& job, const std::vector<uint32_t>& cells);

// The opener's answer to five stones (play order).
Swap2Answer answerSwap2Five(OpeningJob& job, const std::vector<uint32_t>& cells);
