// The time a move may take, and when a search that has finished an
// iteration has had enough of it.
//
// Allotment. Each move gets an optimum and a maximum. With a turn time alone
// both are the turn time. Under a game clock a move's optimum is its share of
// the time left: its importance (even through the middle game, falling after
// move 64, when more moves are forced and each matters less) against that of
// the engine's moves still to come, planned as the board's empty cells would
// allow but never more than MAX_MOVES_TO_GO: planned for a board that fills
// up (about 110 moves of its own at the start), the engine left half its
// clock unused in games of typical length. The maximum gives the move up to
// about 7 times its share, and never more than a tenth of the time left, nor
// the turn time.
//
// Stopping. After each completed iteration the search stops once its time
// passes the optimum scaled up by the recent changes of its best move and
// down once the best move has stood since a small fraction of the depth
// reached. A single root move (a forced reply) is played after the first
// iteration, a proven result ends the search, and the maximum is never
// passed. (More time when the score fell since the last move or the
// opponent threatens lost in self-play: the moves after need the time.)
//
// Pure functions of the clocks and of what the search reports, so that the
// tests drive them with an injected clock. Times in ms.
#pragma once

#include <cstdint>

// The most moves of its own the engine plans for: games seldom fill the board.
constexpr int32_t MAX_MOVES_TO_GO = 40;
// However few moves seem left, one move takes at most this fraction of the
// time left: a long game never runs out.
constexpr int32_t MIN_MOVES_TO_GO = 10;

struct MoveClocks {
    int32_t time = 0;      // ms left on the game clock, the reply's margin off (0: none; 1: move at once)
    int32_t inc = 0;       // ms added after each move
    int32_t turnTime = 0;  // ms a move may take at most (0: no cap)
    int32_t reserve = 0;   // ms kept back for each move to come (at least 10 are)
    uint32_t stoneCount = 0;
    uint32_t cells = 225;  // of the board
};

struct TimeBudget {
    int32_t optimum = 1;  // ms the search normally takes
    int32_t maximum = 1;  // ms it never exceeds
};

// How much of the time a move at this stone count deserves against others.
double moveImportance(uint32_t stoneCount);

// The engine's moves planned for from this stone count on.
int32_t movesToGo(uint32_t stoneCount, uint32_t cells);

// The budget of a move. With neither clock (time and turnTime 0), or a clock
// that has run out, both are 1: move at once.
TimeBudget allotTime(const MoveClocks& clocks);

// What the search knows after a completed iteration.
struct IterationReport {
    int64_t elapsed = 0;             // ms since the request
    int32_t completedDepth = 0;
    int32_t lastBestMoveDepth = 0;   // the depth at which the best move last changed
    double bestMoveChanges = 0;      // decaying count of changes of the best move
};

// How much a settled best move cuts the search short: 1.3 for each of 3, 4
// and 5 times the depth at which it last changed that the search has passed.
double timeReduction(const IterationReport& report);

// The time the search should take after such an iteration.
double searchBudget(const TimeBudget& budget, const IterationReport& report);

// Whether to stop after the iteration.
bool enoughTime(const TimeBudget& budget, const IterationReport& report);
