// End-to-end checks of the swap2 negotiation (SWAP2BOARD with 0, 3 and 5
// stones) and the balance commands (YXBALANCEONE, YXBALANCETWO): the form
// of every answer, answers that follow from a clearly better side, the
// seed's say over the opening, bad blocks and arguments refused with the
// game unchanged, and YXSTOP and END during the weighing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "support/protocol_script.h"

namespace {

// Every line up to the first that is not an information line.
std::vector<std::string> readAnswer(EngineProcess& engine, int timeoutMs = 60000) {
    return readLinesThrough(
        engine, [](const std::string& line) { return line.rfind("MESSAGE", 0) != 0 && line.rfind("DEBUG", 0) != 0; },
        timeoutMs);
}

// The cells of an answer "x,y x,y ..."; empty when any word is not a cell.
std::vector<std::pair<int, int>> cellsOf(const std::string& answer) {
    std::vector<std::pair<int, int>> cells;
    std::istringstream words(answer);
    std::string word;
    const std::regex cell("([0-9]+),([0-9]+)");
    while (words >> word) {
        std::smatch m;
        if (!std::regex_match(word, m, cell)) return {};
        cells.emplace_back(std::stoi(m[1]), std::stoi(m[2]));
    }
    return cells;
}

EngineProcess startedEngine(const std::vector<std::string>& settings) {
    EngineProcess engine = startEngine();
    for (const std::string& line : settings) sendLine(engine, line);
    sendLine(engine, "START 15");
    // Settings may be confirmed by information lines first.
    const std::vector<std::string> lines = readAnswer(engine, 5000);
    EXPECT_TRUE(!lines.empty() && lines.back() == "OK");
    return engine;
}

// The answer to a SWAP2BOARD block of the given stones.
std::vector<std::string> swap2(EngineProcess& engine, const std::vector<std::string>& stones) {
    sendBlock(engine, "SWAP2BOARD", stones);
    return readAnswer(engine);
}

void expectFreeDistinctCells(const std::vector<std::pair<int, int>>& cells, const std::vector<std::string>& taken) {
    std::set<std::pair<int, int>> seen;
    for (const std::string& stone : taken) seen.insert(cellsOf(stone).at(0));
    for (const auto& [x, y] : cells) {
        EXPECT_TRUE(x >= 0 && x < 15 && y >= 0 && y < 15) << x << "," << y;
        EXPECT_TRUE(seen.insert({x, y}).second) << x << "," << y << " is taken";
    }
}

const std::vector<std::string> FAST = {"INFO MAX_NODE 3000", "INFO RULE 2"};

}  // namespace

// The opener's three stones: black in the centre, white and black near it,
// each weighed (an information line for each), the same for the same seed
// and not always the same for different seeds.
TEST(OpeningE2E, TheOpenerPlacesThreeStonesDrawnFromTheSeed) {
    std::set<std::string> openings;
    std::string firstOfSeedOne;
    for (int seed : {1, 2, 3, 4, 5, 1}) {
        SCOPED_TRACE(seed);
        std::vector<std::string> settings = FAST;
        settings.push_back("INFO LEVEL_SEED " + std::to_string(seed));
        EngineProcess engine = startedEngine(settings);
        const std::vector<std::string> lines = swap2(engine, {});
        ASSERT_GE(lines.size(), 2u);
        const auto cells = cellsOf(lines.back());
        ASSERT_EQ(cells.size(), 3u) << lines.back();
        EXPECT_EQ(cells[0], std::make_pair(7, 7));
        const int reach[] = {0, 2, 4};  // black in the centre, white within 2, black within 4
        for (size_t i = 0; i < cells.size(); ++i) {
            const auto& [x, y] = cells[i];
            EXPECT_TRUE(std::abs(x - 7) <= reach[i] && std::abs(y - 7) <= reach[i]) << x << "," << y;
        }
        expectFreeDistinctCells(cells, {});
        EXPECT_EQ(lines.front().rfind("MESSAGE SWAP2 round 1 7,7 ", 0), 0u) << lines.front();
        if (seed == 1 && !firstOfSeedOne.empty()) {
            EXPECT_EQ(lines.back(), firstOfSeedOne);
        }
        if (seed == 1) firstOfSeedOne = lines.back();
        openings.insert(lines.back());
        sendLine(engine, "END");
        EXPECT_EQ(waitForExit(engine), 0);
    }
    EXPECT_GE(openings.size(), 2u);
}

// Three or five stones where one side is clearly ahead: the engine takes
// black when black is, and stays white with a stone of its own when white
// is. Three level stones may also be answered with two stones.
TEST(OpeningE2E, TheChoiceFollowsTheBetterSide) {
    struct Case {
        const char* name;
        std::vector<std::string> stones;
        const char* expected;  // "SWAP", "one" or "one or two"
    };
    const Case cases[] = {
        // Black has two in a row in the centre, white's stone is in a corner.
        {"three, black ahead", {"7,7", "0,0", "7,8"}, "SWAP"},
        // Black's stones are in two corners, white's in the centre.
        {"three, white ahead", {"0,0", "7,7", "14,14"}, "one"},
        {"five, black ahead", {"7,7", "0,0", "7,8", "14,0", "7,9"}, "SWAP"},
        {"five, white ahead", {"0,0", "7,7", "14,14", "7,8", "0,14"}, "one"},
        {"three, a usual opening", {"7,7", "8,8", "6,8"}, "any"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineProcess engine = startedEngine(FAST);
        const std::vector<std::string> lines = swap2(engine, c.stones);
        ASSERT_FALSE(lines.empty());
        const std::string& answer = lines.back();
        const std::string expected = c.expected;
        if (expected == "SWAP") {
            EXPECT_EQ(answer, "SWAP");
        } else if (answer != "SWAP" || expected != "any") {
            const auto cells = cellsOf(answer);
            if (expected == "one") {
                EXPECT_EQ(cells.size(), 1u) << answer;
            } else {
                EXPECT_TRUE(cells.size() == 1 || cells.size() == 2) << answer;
            }
            expectFreeDistinctCells(cells, c.stones);
        }
        sendLine(engine, "END");
        EXPECT_EQ(waitForExit(engine), 0);
    }
}

// A block the engine cannot take gets one ERROR line and no answer; the game
// it had is still there, and the engine goes on answering.
TEST(OpeningE2E, BadBlocksAreRefusedAndTheGameStays) {
    struct Case {
        std::vector<std::string> stones;
        const char* error;
    };
    const Case cases[] = {
        {{"7,7"}, "ERROR SWAP2BOARD takes 0, 3 or 5 stones, not 1"},
        {{"7,7", "8,8"}, "ERROR SWAP2BOARD takes 0, 3 or 5 stones, not 2"},
        {{"7,7", "8,8", "6,6", "9,9"}, "ERROR SWAP2BOARD takes 0, 3 or 5 stones, not 4"},
        {{"7,7", "8,8", "6,6", "9,9", "5,5", "4,4"}, "ERROR SWAP2BOARD takes 0, 3 or 5 stones, not 6"},
        {{"7,7", "8,8", "15,3"}, "ERROR bad coordinates"},
        {{"7,7", "8,8", "7,7"}, "ERROR a stone on a taken cell 7,7"},
        {{"7,7", "hello"}, "ERROR x,y or DONE expected after SWAP2BOARD"},
    };
    EngineProcess engine = startedEngine(FAST);
    sendBlock(engine, "BOARD", {"7,7,2", "8,8,1", "6,8,2"});
    const std::vector<std::string> first = readUntilReply(engine);
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(isMoveReply(first.back()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        sendBlock(engine, "SWAP2BOARD", c.stones);
        std::vector<std::string> lines = readLinesUntilQuiet(engine, 500);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.error);
        // After a line that is not a stone, the rest of the block is read as
        // commands; nothing else is said.
        if (std::string(c.error).find("expected") == std::string::npos) {
            EXPECT_EQ(lines.size(), 1u);
        }
    }
    // The engine's stone of the game is still its last one, and the balance
    // commands' bad arguments change nothing either.
    for (const char* refused : {"YXBALANCEONE", "YXBALANCEONE x", "YXBALANCETWO 1,2"}) {
        SCOPED_TRACE(refused);
        sendLine(engine, refused);
        EXPECT_EQ(readLinesUntilQuiet(engine, 500),
                  std::vector<std::string>{"ERROR the balance command takes one whole number (a score, 0 is level)"});
    }
    sendLine(engine, "TAKEBACK " + first.back());
    EXPECT_EQ(readLine(engine), "OK");
    sendLine(engine, "END");
    EXPECT_EQ(waitForExit(engine), 0);
}

// A full negotiation leaves the game as it was: after the answers the game
// position is still the one set before them.
TEST(OpeningE2E, AnswersLeaveTheGameAsItWas) {
    EngineProcess engine = startedEngine(FAST);
    sendBlock(engine, "BOARD", {"7,7,2", "8,8,1", "6,8,2"});
    const std::vector<std::string> first = readUntilReply(engine);
    ASSERT_TRUE(!first.empty() && isMoveReply(first.back()));
    for (const std::vector<std::string>& stones :
         {std::vector<std::string>{}, {"7,7", "8,8", "6,8"}, {"7,7", "8,8", "6,8", "9,9", "6,6"}}) {
        const std::vector<std::string> lines = swap2(engine, stones);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.back() == "SWAP" || !cellsOf(lines.back()).empty()) << lines.back();
    }
    sendLine(engine, "YXBALANCEONE 0");
    ASSERT_EQ(cellsOf(readAnswer(engine).back()).size(), 1u);
    sendLine(engine, "TAKEBACK " + first.back());
    EXPECT_EQ(readLine(engine), "OK");
    // The weighing sets up positions with the other colour as black; the
    // game's stones are still read by its own renju tables after it. The
    // engine is black, and its stone on 7,7 makes 5,7 an overline, which
    // the tables of the other colour as black would read as a five.
    sendBlock(engine, "YXBOARD", {"2,7,1", "0,0,2", "3,7,1", "0,14,2", "4,7,1", "14,0,2", "6,7,1", "14,14,2"});
    const std::vector<std::string> lines = swap2(engine, {"7,7", "8,8", "6,8"});
    ASSERT_FALSE(lines.empty());
    sendLine(engine, "PLAY 7,7");
    sendLine(engine, "YXSHOWFORBID");
    EXPECT_EQ(readLine(engine), "FORBID 0507.");
    sendLine(engine, "END");
    EXPECT_EQ(waitForExit(engine), 0);
}

// The scores of the last round of balance lines with the given number of
// cells: the round that decides.
std::map<std::string, int> lastRound(const std::vector<std::string>& lines, size_t cellCount) {
    std::map<std::string, int> rounds[3];
    const std::regex balance("MESSAGE BALANCE round ([12]) ([0-9, ]+) ev (-?[0-9]+) depth [0-9]+");
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_match(line, m, balance) && cellsOf(m[2]).size() == cellCount)
            rounds[std::stoi(m[1])][m[2]] = std::stoi(m[3]);
    }
    return rounds[2].empty() ? rounds[1] : rounds[2];
}

// The balancing move, or pair, is the candidate whose weighing in the
// deciding round came closest to the aim, on free cells.
TEST(OpeningE2E, BalanceAnswersTheClosestCandidate) {
    const std::vector<std::string> taken = {"7,7", "8,8", "6,8"};
    for (int target : {0, 60, -60}) {
        for (const char* command : {"YXBALANCEONE", "YXBALANCETWO"}) {
            SCOPED_TRACE(std::string(command) + " " + std::to_string(target));
            EngineProcess engine = startedEngine(FAST);
            sendBlock(engine, "YXBOARD", {"7,7,1", "8,8,2", "6,8,1"});
            sendLine(engine, std::string(command) + " " + std::to_string(target));
            const std::vector<std::string> lines = readAnswer(engine);
            ASSERT_GE(lines.size(), 2u);
            const size_t count = std::string(command) == "YXBALANCEONE" ? 1 : 2;
            const auto cells = cellsOf(lines.back());
            ASSERT_EQ(cells.size(), count) << lines.back();
            expectFreeDistinctCells(cells, taken);
            const std::map<std::string, int> deciding = lastRound(lines, count);
            ASSERT_EQ(deciding.count(lines.back()), 1u) << lines.back() << " was not weighed in the deciding round";
            const int chosen = std::abs(deciding.at(lines.back()) - target);
            for (const auto& [weighed, ev] : deciding) EXPECT_LE(chosen, std::abs(ev - target)) << weighed << " came closer";
            sendLine(engine, "END");
            EXPECT_EQ(waitForExit(engine), 0);
        }
    }
}

// On a long clock YXSTOP makes the weighing answer with what it has; other
// commands meanwhile are refused as during a search; END ends a weighing
// and the engine.
TEST(OpeningE2E, StopAndEndDuringTheWeighing) {
    for (const char* command : {"SWAP2BOARD", "YXBALANCEONE 0", "YXBALANCETWO 0"}) {
        SCOPED_TRACE(command);
        EngineProcess engine = startedEngine({"INFO TIMEOUT_TURN 600000"});
        sendBlock(engine, "YXBOARD", {"7,7,1", "8,8,2", "6,8,1"});
        if (std::string(command) == "SWAP2BOARD") sendBlock(engine, command, {"7,7", "8,8", "6,8"});
        else sendLine(engine, command);
        // Weighing on a ten-minute turn: no answer within a second.
        for (const std::string& line : readLinesUntilQuiet(engine, 1000))
            EXPECT_EQ(line.rfind("MESSAGE", 0), 0u) << line;
        sendLine(engine, "ABOUT");
        EXPECT_EQ(readLine(engine), "MESSAGE : BAD COMMAND ABOUT IN SEARCH MODE");
        sendLine(engine, "YXSTOP");
        const std::vector<std::string> lines = readAnswer(engine, 30000);
        ASSERT_FALSE(lines.empty());
        const std::string& answer = lines.back();
        EXPECT_TRUE(answer == "SWAP" || !cellsOf(answer).empty()) << answer;
        sendLine(engine, "ABOUT");
        std::optional<std::string> about = readLine(engine);
        ASSERT_TRUE(about);
        EXPECT_EQ(about->rfind("name=\"Pebblon\"", 0), 0u);
        // A second weighing, ended by END.
        sendLine(engine, "YXBALANCEONE 0");
        sendLine(engine, "END");
        EXPECT_EQ(waitForExit(engine, 30000), 0);
    }
}
