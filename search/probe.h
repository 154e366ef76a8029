// A silent search of a position that is not the game's, for the commands
// that weigh several positions before they answer (the swap2 choices and
// the balanced moves). The position is set up from its stones with the side
// to move as X, the way the game position always has the engine to move;
// the search runs on the pool like a move request but prints nothing and
// plays nothing, and its score and move are handed back.
//
// Callers may rely on: the probe returns once every search thread sleeps
// again; a raised stop flag (YXSTOP) ends it after its first iteration, so
// a stopped probe still has a move and a score of some depth. Setting up a
// position switches the process-wide pattern tables to its colours: the
// caller puts the game's back (selectRuleTables) before the game is
// searched again.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "board/position.h"
#include "board/types.h"
#include "movegen/search_stack.h"
#include "search/search_limits.h"

// Stones by colour (cells as x*32+y) and who is to move.
struct StoneSet {
    std::vector<uint32_t> black;
    std::vector<uint32_t> white;
    bool blackToMove = true;
};

// The stones of a set in play order (black, white, black, ...) as far as
// the two colours alternate; what one colour has beyond that follows.
StoneSet stonesInOrder(const std::vector<uint32_t>& cells);

// Puts the set's stones on an empty board of the given size and rule, the
// side to move being X.
void setUpStones(Position& pos, const StoneSet& stones, uint32_t boardSize, GameRule rule);

struct ProbedScore {
    int32_t score = 0;          // for the side to move, in search units
    MoveWord move = MOVE_NONE;  // its best move (MOVE_NONE: a five stands or the board is full)
    int32_t depth = 0;          // the depth completed
};

// Searches the position under the limits (a move-request's limits: turn
// time, nodes or depth; swapQuery and the level are ignored) and returns
// the result for the side to move. When `stopped` is raised, the search
// ends after its first iteration, even when it was raised just as the
// search began (a new search lowers the stop flag).
ProbedScore probePosition(Position& pos, const SearchLimits& limits, const std::atomic<bool>* stopped = nullptr);
