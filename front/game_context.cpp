/*
 * Resets a game object in place, so a used context starts over; input and end-of-input action
 * return to standard input and process exit, and a caller wanting its own must set them
 * afterwards.
 */
#include "front/game_context.h"

#include <chrono>
#include <cstdlib>

void exitAtEndOfInput() { std::exit(0); }

void initGameContext(GameContext& context, uint32_t boardSize) {
    reset(context.position, boardSize);
    context.settings = EngineSettings{};
    // A level's choices differ from run to run unless LEVEL_SEED fixes them.
    context.settings.levelSeed = uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    context.boardWidth = START_BOARD_SIZE;
    context.boardHeight = START_BOARD_SIZE;
    context.searching = false;
    context.showDetail = false;
    context.blockedCells.clear();
    context.input = stdin;
    context.atEndOfInput = exitAtEndOfInput;
}
