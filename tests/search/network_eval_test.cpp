// The network's value computed from scratch: bit for bit the trainer's
// integer reference on its positions, and within 0.15 of a logit of the
// floating-point network; the inputs of a drawn board as its lines make
// them, each side's view the other's turned round; and the evaluation from
// the sums the board keeps move by move equal to the value from scratch.
#include "search/network_eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/cell_features.h"
#include "board/startup_tables.h"
#include "search/evaluate.h"
#include "search/network_file.h"
#include "search/tunables.h"
#include "support/board_drawing.h"

namespace {

TEST(NetworkEval, TheTrainersReferencePositionsGetItsValues) {
    static NetworkWeights weights;
    uint32_t set = 0;
    std::string error;
    ASSERT_TRUE(loadNetworkFile(PEBBLON_FIXTURES "/reference.pbnn", weights, set, error)) << error;
    std::ifstream file(PEBBLON_FIXTURES "/reference.txt");
    // The evaluation's units to a logit the reference was made with
    // (tools/nnue/reference.py).
    constexpr double UNITS = 4000;
    int lines = 0;
    uint32_t largest = 0;
    for (std::string line; std::getline(file, line);) {
        SCOPED_TRACE("line " + std::to_string(++lines));
        std::istringstream words(line);
        int32_t expected = 0;
        double floating = 0;
        words >> expected >> floating;
        static uint8_t inputs[BOARD_CELLS][DIRECTION_COUNT];
        uint32_t count = 0;
        for (uint32_t d = 0;; d = (d + 1) % DIRECTION_COUNT) {
            int index;
            if (!(words >> index)) {
                ASSERT_EQ(d, 0u) << "cells of four inputs";
                break;
            }
            ASSERT_TRUE(index >= 0 && index < int(NETWORK_INPUTS));
            ASSERT_LT(count, BOARD_CELLS);
            inputs[count][d] = uint8_t(index);
            if (d == DIRECTION_COUNT - 1) ++count;
        }
        largest = std::max(largest, count);
        const int32_t value = networkValue(weights, inputs, count);
        EXPECT_EQ(value, expected);
        // The reference network's weights are near their bounds, where the
        // steps of 1/127 of the cells, the pool and the hidden layer add up
        // most (how far a trained network's integers are from its floats,
        // the trainer measures).
        EXPECT_LE(std::abs(value - floating), 0.15 * UNITS);
    }
    EXPECT_EQ(lines, 64);
    EXPECT_EQ(largest, 400u);  // a whole empty 20 x 20 board among them
}

TEST(NetworkEval, ADrawnBoardsInputsAreWhatItsLinesMakeFromEitherSide) {
    buildClassTable();
    auto pos = std::make_unique_for_overwrite<Position>();
    // X at (4,7) (5,7) (7,7) and (6,5) (6,6): on (6,7) an open four across
    // and an open three down, nothing on the diagonals.
    reset(*pos, 15);
    setupFromPicture(*pos, pictureFromRows({"", "", "", "", "", "......X", "......X", "....XX.X"}, 15), COLOUR_X,
                     RULE_FREESTYLE);
    syncShapes(*pos);
    static uint8_t xView[BOARD_CELLS][DIRECTION_COUNT], oView[BOARD_CELLS][DIRECTION_COUNT];
    ASSERT_EQ(networkInputs(*pos, COLOUR_X, xView), 15u * 15 - 5);
    ASSERT_EQ(networkInputs(*pos, COLOUR_O, oView), 15u * 15 - 5);
    // The cells come column by column, x then y, leaving out the stones:
    // (6,7) follows the 6 * 15 cells of columns 0 to 5, less (4,7) and
    // (5,7), and (6,0) ... (6,4).
    const uint32_t at = 6 * 15 - 2 + 7 - 2;
    std::vector<uint8_t> own;
    for (uint32_t d = 0; d < DIRECTION_COUNT; ++d) own.push_back(uint8_t(xView[at][d] / NETWORK_CODES));
    std::sort(own.begin(), own.end());
    std::vector<uint8_t> expected = {CODE_NOTHING, CODE_NOTHING, CODE_SOLID_OPEN_THREE, CODE_OPEN_FOUR};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(own, expected);
    // O's view of every cell is X's with the two codes turned round.
    for (uint32_t c = 0; c < 15 * 15 - 5; ++c)
        for (uint32_t d = 0; d < DIRECTION_COUNT; ++d) {
            const uint32_t x = xView[c][d];
            ASSERT_EQ(oView[c][d], x % NETWORK_CODES * NETWORK_CODES + x / NETWORK_CODES) << c << " " << d;
        }
}

// Every set's network, the fixture's with its embedding bias moved by the
// set's number (so that a view evaluated with the other side's network
// shows), in use for the lifetime of the object.
struct NetworksInUse {
    NetworksInUse() {
        std::string error;
        uint32_t set = 0;
        EXPECT_TRUE(loadNetworkFile(PEBBLON_FIXTURES "/reference.pbnn", NetworkSets[0], set, error)) << error;
        for (uint32_t s = 0; s < SHAPE_SET_COUNT; ++s) {
            NetworkSets[s] = NetworkSets[0];
            for (int16_t& b : NetworkSets[s].embeddingBias) b = int16_t(b + 9 * s);
            networkLoaded[s] = true;
        }
        networkTracked = true;
        refreshNetworkInUse();
    }
    ~NetworksInUse() {
        std::memset(networkLoaded, 0, sizeof networkLoaded);
        networkTracked = false;
        refreshNetworkInUse();
    }
};

// The network's value from the sums the board keeps equals the value
// computed from scratch from the cells' inputs, with the side to move's
// network, after every stone, take-back and pass of random games under
// every rule and on two board sizes.
TEST(NetworkEval, TheBoardsSumsGiveTheValueFromScratchThroughoutAGame) {
    buildClassTable();
    NetworksInUse networks;
    auto pos = std::make_unique_for_overwrite<Position>();
    static uint8_t inputs[BOARD_CELLS][DIRECTION_COUNT];
    const auto fromScratch = [&pos] {
        const bool xToMove = pos->sideToMove == 1;
        syncShapes(*pos);
        const uint32_t count = networkInputs(*pos, xToMove ? COLOUR_X : COLOUR_O, inputs);
        return std::clamp(networkValue(xToMove ? *networkX : *networkO, inputs, count), -EVAL_LIMIT, EVAL_LIMIT);
    };
    struct GameCase {
        GameRule rule;
        uint32_t black;
        uint32_t size;
    };
    const GameCase cases[] = {{RULE_RENJU, COLOUR_X, 15}, {RULE_RENJU, COLOUR_O, 20}, {RULE_FREESTYLE, COLOUR_X, 15},
                              {RULE_STANDARD, COLOUR_X, 12}, {RULE_RENJU, COLOUR_X, 7}};
    std::mt19937 rng(24);
    int checked = 0, differing = 0;
    std::set<int32_t> values;
    for (const GameCase& c : cases) {
        SCOPED_TRACE("rule " + std::to_string(c.rule) + ", size " + std::to_string(c.size));
        reset(*pos, c.size);
        selectGameRule(*pos, c.rule);
        selectRuleTables(*pos, c.black);
        ASSERT_TRUE(networkInUse);
        std::vector<MoveWord> played;
        const uint32_t stones = std::min(c.size * c.size - 4, 60u);
        for (uint32_t ply = 0; ply < stones; ++ply) {
            // A random empty cell; now and then a trial stone or a pass taken
            // back before the stone, evaluated in between, and the sync at
            // only some plies, so that one sync catches up with several.
            const auto randomCell = [&] {
                for (;;) {
                    const uint32_t x = rng() % c.size, y = rng() % c.size;
                    if (pos->cells[cellIndex(x, y)] == 0) return makeMoveWord(ply % 2 ? COLOUR_O : COLOUR_X, x, y);
                }
            };
            if (rng() % 4 == 0) {
                const MoveWord trial = randomCell();
                makeMove(*pos, trial);
                ++checked;
                differing += networkCorrection(*pos) != fromScratch();
                unmakeMove(*pos, trial);
            }
            if (rng() % 5 == 0) {
                makeNullMove(*pos);
                ++checked;
                differing += networkCorrection(*pos) != fromScratch();
                unmakeNullMove(*pos);
            }
            const MoveWord m = randomCell();
            makeMove(*pos, m);
            played.push_back(m);
            if (rng() % 3 == 0) {
                const int32_t value = networkCorrection(*pos);
                values.insert(value);
                ++checked;
                differing += value != fromScratch();
            }
        }
        while (!played.empty()) {
            unmakeMove(*pos, played.back());
            played.pop_back();
            if (rng() % 3 == 0) {
                ++checked;
                differing += networkCorrection(*pos) != fromScratch();
            }
        }
        EXPECT_EQ(networkCorrection(*pos), fromScratch());
    }
    EXPECT_EQ(differing, 0) << "of " << checked;
    EXPECT_GT(checked, 150);
    EXPECT_GT(values.size(), 30u);  // the network sees the stones
}

// The network corrects the evaluation of quiet positions only: where the
// side to move has a four-three (or an open four, or a five to make), or
// the other side a five to make, the threat classes judge alone, as without
// a network.
TEST(NetworkEval, TheNetworkJudgesQuietPositionsAndTheClassesTheRest) {
    buildClassTable();
    auto pos = std::make_unique_for_overwrite<Position>();
    struct Case {
        const char* name;
        std::vector<std::string_view> rows;
        bool xToMove;
        bool quiet;
    };
    const std::vector<Case> cases = {
        {"an open two each", {"", "", "", "", "", "....XX", "", "....OO"}, true, true},
        {"a four-three for the side to move", {"", "", "", "", "....X", "....X", "....X..", ".....XX"}, true, false},
        {"the same for the other side", {"", "", "", "", "....X", "....X", "....X..", ".....XX"}, false, true},
        {"an open four to make", {"", "", "", "", "", "...XXX"}, true, false},
        {"a five for the other side to make", {"", "", "", "", "", "...XXXX"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool withNetwork : {false, true}) {
            std::unique_ptr<NetworksInUse> networks;
            if (withNetwork) networks = std::make_unique<NetworksInUse>();
            reset(*pos, 15);
            setupFromPicture(*pos, pictureFromRows(c.rows, 15), COLOUR_X, RULE_FREESTYLE);
            if (!c.xToMove) makeNullMove(*pos);
            const int32_t classical = evaluateFeatures(evalFeatures(*pos), EVAL_WEIGHTS);
            if (!withNetwork) {
                EXPECT_EQ(evaluate(*pos), classical);
            } else {
                const int32_t correction = networkCorrection(*pos);
                ASSERT_NE(correction, 0);
                EXPECT_EQ(evaluate(*pos), c.quiet ? classical + correction : classical);
                // The network's share: none, half of it, twice it.
                for (int32_t share : {0, 8, 32}) {
                    setTunable("NETWORK", share);
                    EXPECT_EQ(evaluate(*pos), c.quiet ? classical + share * correction / 16 : classical) << share;
                }
                setTunable("NETWORK", DEFAULT_NETWORK_SHARE);
            }
            if (!c.xToMove) unmakeNullMove(*pos);
        }
    }
}

}  // namespace
