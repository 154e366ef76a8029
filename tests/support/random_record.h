// Made-up self-play records for the fits' tests: games of random moves near
// the centre, written as tools/tune/datagen.py writes its records, and a
// replay of such records that the tests check the fits' samples against.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "board/types.h"

struct Position;

// `games` games under the rule's number ("0", "1", "2"), from the seed: each
// opens with 3 to 5 plain stones; the engines' moves after them carry a
// made-up score and a depth; the results go round 1-0, 0-1, 1/2-1/2.
std::string randomRecord(uint32_t seed, int games, const char* rule);

// The game of one record line, replayed on `pos` (15x15, the line's rule):
// visit(move, searched) runs before each move is made, searched telling an
// engine's move (it has a score) from an opening stone. The line's index
// goes to `game`.
void replayRecordLine(const std::string& line, Position& pos, std::string& game,
                      const std::function<void(MoveWord move, bool searched)>& visit);
