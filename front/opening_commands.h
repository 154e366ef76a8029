// The commands that weigh many positions before they answer, each as one
// job on a thread of its own while the protocol thread goes on reading
// (only END and YXSTOP are taken meanwhile, as during a search):
//   SWAP2BOARD, then 0, 3 or 5 lines x,y in the order played, then DONE:
//     the swap2 choice (search/swap2.h) as "x,y x,y x,y", "SWAP", "x,y" or
//     "x,y x,y";
//   YXBALANCEONE b / YXBALANCETWO b: the move, or the pair of moves, after
//     which the position scores closest to b (ev units, the side to move's
//     view; search/balance.h), as "x,y" or "x,y x,y".
// The game itself is not changed by any of them. A bad block or argument
// gets an ERROR line and no job starts. YXSTOP makes the job answer with the
// best found so far.
#pragma once

struct GameContext;

void handleSwap2Board(GameContext& context);
void handleYxBalanceOne(GameContext& context, const char* argument);
void handleYxBalanceTwo(GameContext& context, const char* argument);

// YXSTOP: the running job answers now (nothing without one).
void stopOpeningJob();

// END: stops a running job and returns once it has answered.
void endOpeningJob();
