// Playing levels: what makes the engine weaker for people below level 10
// (full strength). A level searches on a node budget of its own (the
// manager's clocks still apply, whichever ends first) and several root
// lines at once, then picks its move among the lines whose score lies
// within the level's margin of the best one, a line's chance falling with
// what it loses (weights exp(-loss / temperature)). The pick is a pure
// function of the lines' scores and one random number, so that a fixed
// seed repeats a game.
//
// What the pick guarantees whatever the level's figures: a proven win in
// the best line is played as the search ranks it (a five before a slower
// win); a line proven lost is never picked while the best one is not; and
// only moves of the root list are picked, so the root's guards (the exact
// Renju test, the threat filter, blocked cells) hold for the level's move
// as for any other. Level 10 searches as before: one line (or what the
// manager asked for), no budget, no pick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "movegen/root_moves.h"

constexpr int32_t MIN_LEVEL = 1;
constexpr int32_t MAX_LEVEL = 10;

struct LevelParameters {
    uint64_t nodes;       // the node budget of one move
    uint32_t lines;       // root lines searched to pick among
    int32_t margin;       // a line further below the best one is never picked
    int32_t temperature;  // a loss of this much weighs a line 1/e as much
};

// The figures of a level (1 ... MAX_LEVEL - 1); level MAX_LEVEL and anything
// outside that range get none: nodes 0 (no budget) and one line.
LevelParameters levelParameters(int32_t level);

// The root lines a search at this level needs beside the manager's count.
uint32_t levelLines(int32_t level);

// The node limit of a search at this level: the smaller of the manager's
// limit and the level's budget, 0 standing for none.
uint64_t levelNodeLimit(int32_t level, uint64_t managerLimit);

// The index, among the first `lines` root moves (sorted best first, scored
// by the last search), of the line a level plays; `random` is any 64-bit
// number, all of them equally likely. 0 when the best line is a proven win
// or a proven loss.
size_t pickLevelLine(const std::vector<RootMove>& moves, size_t lines, const LevelParameters& level,
                     uint64_t random);

// The random number of one search: mixed from the level's seed and the
// position (its key and stone count), so that the same seed and the same
// moves give the same number.
uint64_t levelRandom(uint64_t seed, uint64_t positionKey, uint32_t stoneCount);

// The next seed of a sequence (a new game without a seed of the manager's
// gets a seed of its own).
uint64_t nextLevelSeed(uint64_t seed);
