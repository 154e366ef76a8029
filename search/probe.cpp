/*
 * Builds a position from a list of stones and runs one blocking search on it. stonesInOrder splits
 * the cells by colour, setUpStones plays them onto an empty board, and probePosition starts the
 * shared threads, waits and copies the main thread's result.
 */
#include "search/probe.h"

#include <algorithm>

#include "search/driver.h"
#include "search/search_control.h"
#include "search/threads.h"

StoneSet stonesInOrder(const std::vector<uint32_t>& cells) {
    StoneSet set;
    // Three cells give two black and one white, so the sizes differ and white is to move.
    for (size_t i = 0; i < cells.size(); ++i) (i % 2 == 0 ? set.black : set.white).push_back(cells[i]);
    set.blackToMove = set.black.size() == set.white.size();
    return set;
}

void setUpStones(Position& pos, const StoneSet& stones, uint32_t boardSize, GameRule rule) {
    pos.boardSize = boardSize;
    selectGameRule(pos, rule);
    const uint32_t blackColour = stones.blackToMove ? COLOUR_X : COLOUR_O;
    selectRuleTables(pos, blackColour);
    initBoard(pos);
    const uint32_t whiteColour = blackColour ^ (COLOUR_X | COLOUR_O);
    // Each stone leaves X to move, as the game's stones do.
    const auto put = [&pos](uint32_t colour, uint32_t cell) {
        makeMove(pos, colour | cell);
        pos.sideToMove ^= 1;
    };
    const size_t most = std::max(stones.black.size(), stones.white.size());
    for (size_t i = 0; i < most; ++i) {
        // The loop runs to the longer list, so three black stones and one white are played black,
        // white, black, black.
        if (i < stones.black.size()) put(blackColour, stones.black[i]);
        if (i < stones.white.size()) put(whiteColour, stones.white[i]);
    }
}

ProbedScore probePosition(Position& pos, const SearchLimits& limits, const std::atomic<bool>* stopped) {
    SearchLimits probe = limits;
    probe.swapQuery = false;
    probe.level = MAX_LEVEL;
    startThinking(Threads, pos, probe, nullptr);
    if (stopped && stopped->load()) raiseStop();
    MainThread& main = mainThread(Threads);
    waitForSearchFinished(main);
    ProbedScore result;
    result.score = main.previousScore;
    result.move = main.chosenMove;
    result.depth = main.completedDepth;
    return result;
}
