// The time a move may take under a game clock, and when a search that has
// finished an iteration has had enough. Games are decided in the early
// middle game, and a clock left over at the end wins nothing: each move gets
// its share of the time left over the moves still to come (the game's
// expected length less the moves played, with a tail for the games that run
// longer), a search stops at that share once its best move has stood for a
// few iterations, and goes on towards a maximum while the best move changes,
// the score falls or the opponent has threats. With only a per-move cap (no
// game clock) the driver keeps its own rule; these functions are not used.
//
// Pure functions of the clocks and of what the search reports, so that the
// tests can drive them with an injected clock. Times in ms.
#pragma once

#include <cstdint>

#include "board/types.h"

// A game's expected length in moves (both sides', the opening's stones
// counted) and the tail added for the games that last longer.
constexpr int32_t EXPECTED_GAME_MOVES = 45;
constexpr int32_t TAIL_MOVES = 6;
// However long the game has lasted, a move takes at most this share of the
// time left: a long game keeps a reserve.
constexpr int32_t MIN_MOVES_LEFT = 8;
// The early middle game, where games are decided, weighs this much more
// than the moves after EARLY_WEIGHT_ENDS (tapering in between).
constexpr double EARLY_WEIGHT = 1.6;
constexpr int32_t EARLY_WEIGHT_FULL = 20;
constexpr int32_t EARLY_WEIGHT_ENDS = 36;
// The most a move may take, as a multiple of its share and as a share of the
// time left.
constexpr double MAXIMUM_TO_OPTIMUM = 4.0;
constexpr double MAXIMUM_SHARE_OF_LEFT = 0.2;
// ms kept back on every move still to come for what the clock sees beyond
// the search: the request and the reply crossing the pipes, a loaded machine.
constexpr int32_t PER_MOVE_RESERVE_MS = 10;
// ms the shortest reply takes, kept for every move the board still allows
// (at most half the clock): a game that fills the board still ends
// with time on the clock.
constexpr int32_t SHORTEST_MOVE_MS = 3;

struct GameClock {
    int32_t time = 0;      // ms left on the game clock, the reply's margin off (> 0)
    int32_t inc = 0;       // ms added after each move
    int32_t turnTime = 0;  // ms a move may take at most (0: no cap)
    int32_t reserve = 0;   // ms the manager asks to keep per move
    uint32_t stoneCount = 0;
    uint32_t cells = 225;  // of the board
};

struct TimeBudget {
    int32_t optimum = 1;  // ms a move takes when nothing calls for more
    int32_t maximum = 1;  // ms it never exceeds
};

// The engine's moves still to come, as the game's length suggests.
double ownMovesLeft(uint32_t stoneCount);

// How much a move at this stone count weighs against the others.
double moveWeight(uint32_t stoneCount);

TimeBudget allotGameTime(const GameClock& clock);

// What the search knows after a completed iteration.
struct IterationReport {
    int64_t elapsed = 0;            // ms since the request
    int32_t iterationsStable = 0;   // completed iterations the best move has stood
    double bestMoveChanges = 0;     // decaying count of changes of the best move
    int32_t score = 0;              // of the best move, the search's units
    int32_t lastMoveScore = 0;      // the previous search's score in this game
    bool lastMoveScoreKnown = false;
    bool failedLow = false;         // this iteration's window failed low
    bool opponentThreats = false;   // the opponent can make an open four or a double threat
};

// The time this search should take after such an iteration: the optimum
// scaled up for an unsettled search and down for a settled one, within the
// maximum.
double searchTarget(const TimeBudget& budget, const IterationReport& report);

// Whether to stop after the iteration: the next one (each takes about as
// long as all before it, or longer) would end past the target.
bool enoughTime(const TimeBudget& budget, const IterationReport& report);
