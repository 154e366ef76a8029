/*
 * Writes random games as text lines and plays such lines back on a Position. A line has six fields
 * between tabs: index, rule, number of opening stones, result, the word "five" and the moves; the
 * replay uses the index, the rule and the moves. One generator serves all games, so a game depends
 * on the seed and on the games before it.
 */
#include "support/random_record.h"

#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "board/position.h"

std::string randomRecord(uint32_t seed, int games, const char* rule) {
    std::mt19937 rng(seed);
    std::string record = "# datagen: made up\n";
    // The memory starts out uninitialised, so reset must run before anything reads the position.
    auto pos = std::make_unique_for_overwrite<Position>();
    for (int g = 0; g < games; ++g) {
        reset(*pos, 15);
        std::string moves;
        // Openings of 3, 4 and 5 stones take turns, and a game has 12 to 31 moves, so each one has
        // scored moves.
        const int stones = 3 + g % 3, length = 12 + int(rng() % 20);
        for (int ply = 0; ply < length; ++ply) {
            uint32_t x, y;
            do {
                // Both coordinates run from 4 to 10, which gives 49 cells; with at most 31 moves
                // there is always a free one to find.
                x = 4 + rng() % 7;
                y = 4 + rng() % 7;
            } while (!(pos->emptyMask[x] & (1u << y)));
            makeMove(*pos, makeMoveWord(ply % 2 == 0 ? COLOUR_X : COLOUR_O, x, y));
            if (ply) moves.append(" ");
            moves.append(std::to_string(x)).append(",").append(std::to_string(y));
            if (ply >= stones) moves.append(":").append(std::to_string(int(rng() % 400) - 200)).append(":9");
        }
        const char* results[] = {"1-0", "0-1", "1/2-1/2"};
        record += std::to_string(g) + "\t" + rule + "\t" + std::to_string(stones) + "\t" + results[g % 3] +
                  "\tfive\t" + moves + "\n";
    }
    return record;
}


void replayRecordLine(const std::string& line, Position& pos, std::string& game,
                      const std::function<void(MoveWord move, bool searched)>& visit) {
    std::vector<std::string> fields;
    std::istringstream f(line);
    for (std::string field; std::getline(f, field, '\t');) fields.push_back(field);
    game = fields[0];
    reset(pos, 15);
    selectGameRule(pos, fields[1] == "0" ? RULE_FREESTYLE : fields[1] == "1" ? RULE_STANDARD : RULE_RENJU);
    selectRuleTables(pos, COLOUR_X);
    std::istringstream tokens(fields[5]);
    for (std::string token; tokens >> token;) {
        // stoi stops at the first character that does not belong to the number: "7,8:-20:9" gives
        // x = 7, and the rest after the comma, "8:-20:9", gives y = 8.
        const uint32_t x = uint32_t(std::stoi(token)), y = uint32_t(std::stoi(token.substr(token.find(',') + 1)));
        const MoveWord move = makeMoveWord(pos.sideToMove == 1 ? COLOUR_X : COLOUR_O, x, y);
        visit(move, token.find(':') != std::string::npos);
        makeMove(pos, move);
    }
}
