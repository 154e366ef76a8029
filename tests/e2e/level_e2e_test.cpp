// End-to-end checks of the playing levels through the real engine: even
// level 1 takes a five (one or two of them), blocks the opponent's four and
// never plays black's forbidden point under renju, whatever its seed, for
// either colour under renju and freestyle; on quiet openings level 1 plays
// other moves than level 10, the same ones again for the same LEVEL_SEED in
// a new process and other ones for other seeds, with one information line
// whose line of play starts with the move played; every level below 10
// stops at its node budget; and INFO LEVEL's answers and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "search/level.h"
#include "support/engine_process.h"
#include "support/protocol_script.h"

namespace {

constexpr int FREESTYLE = 0, RENJU = 2;
constexpr int REPLY_TIMEOUT_MS = 20000;
// The budget is looked at every 4096 nodes of the pool, and the search's
// last nodes come after the look that stops it.
constexpr uint64_t BUDGET_OVERSHOOT = 2 * 4096;

using Drawing = std::vector<std::string_view>;

// The drawing with one more opponent stone in a far corner, for the engine
// as white (black has a stone more).
Drawing asWhite(Drawing rows) {
    rows.resize(15, "");
    rows[14] = "o";
    return rows;
}

// Every line of one search of the drawn position in a new game, through the
// reply (the reply last when it came).
std::vector<std::string> searchLines(EngineProcess& engine, const Drawing& rows, bool engineIsBlack) {
    sendLine(engine, "START 15");
    EXPECT_EQ(readLine(engine), "OK");
    sendBlock(engine, "BOARD", stoneLines(rows, engineIsBlack));
    return readUntilReply(engine, REPLY_TIMEOUT_MS);
}

std::string replyOf(const std::vector<std::string>& lines) {
    return !lines.empty() && isMoveReply(lines.back()) ? lines.back() : "no reply";
}

// Sends an INFO line the engine answers and checks the answer.
void sendAnswered(EngineProcess& engine, const std::string& line, const std::string& answer) {
    sendLine(engine, line);
    EXPECT_EQ(readLine(engine), answer) << line;
}

// ---------------------------------------------------------------------------
// Moves no level may miss, 15 x 15, the engine ('x') to move
// ---------------------------------------------------------------------------

// The engine's four on row 7 (3..6, closed at 2,7) makes five at 7,7; the
// opponent's open three on column 11 is there to be blocked too.
const Drawing FIVE = {
    "", "", "",
    "           o",
    "           o",
    "           o",
    "",
    "  oxxxx",
};

// The engine's open four on row 7 (4..7): either end is five, and any other
// move still wins two moves later, which a pick must not take instead.
const Drawing OPEN_FOUR = {
    "", "", "",
    "           o",
    "",
    "",
    "    o",
    "    xxxx",
    "     o",
    "", "",
    "          o",
};

// The opponent's four on row 7 (3..6, closed by the engine at 2,7) makes
// five at 7,7, while the engine's open three on column 11 tempts it to make
// an open four instead.
const Drawing OPPONENT_FOUR = {
    "", "", "", "",
    "           x",
    "           x",
    "           x",
    "  xoooo",
};

// The opponent's broken four on row 9 (3, 4, 6, 7) makes five at 5,9; the
// engine's open three on a diagonal tempts it.
const Drawing OPPONENT_BROKEN_FOUR = {
    "", "", "", "", "",
    "         x",
    "        x",
    "       x",
    "",
    "   oo.oo",
    "          x",
};

// Two open twos of the engine cross at 7,7 (row 7: 5, 6; column 7: 5, 6),
// the diagonals there closed by the opponent: 7,7 makes two open threes,
// a win in three moves where the rule allows it, and for renju's black a
// forbidden double three.
const Drawing DOUBLE_THREE = {
    "o",
    "", "", "", "",
    "       xo",
    "      ox",
    "     xx",
    "     o",
};

struct SafetyCase {
    const char* name;
    int rule;
    bool engineIsBlack;
    Drawing rows;
    std::set<std::string> replies;  // the reply is one of these (empty: any but the refused)
    std::string refused;
};

std::vector<SafetyCase> safetyCases() {
    const std::set<std::string> fives = {"3,7", "8,7"};
    std::vector<SafetyCase> cases;
    for (const int rule : {RENJU, FREESTYLE}) {
        for (const bool black : {true, false}) {
            const auto drawn = [black](const Drawing& rows) { return black ? rows : asWhite(rows); };
            cases.push_back({"five", rule, black, drawn(FIVE), {"7,7"}, ""});
            cases.push_back({"open four", rule, black, drawn(OPEN_FOUR), fives, ""});
            cases.push_back({"opponent's four", rule, black, drawn(OPPONENT_FOUR), {"7,7"}, ""});
            cases.push_back({"opponent's broken four", rule, black, drawn(OPPONENT_BROKEN_FOUR), {"5,9"}, ""});
            const bool forbidden = rule == RENJU && black;
            cases.push_back({"double three", rule, black, drawn(DOUBLE_THREE),
                             forbidden ? std::set<std::string>{} : std::set<std::string>{"7,7"},
                             forbidden ? "7,7" : ""});
        }
    }
    return cases;
}

TEST(LevelE2E, EvenLevelOneTakesTheFiveBlocksTheFourAndKeepsToTheRule) {
    for (const SafetyCase& c : safetyCases()) {
        SCOPED_TRACE(std::string(c.name) + (c.rule == RENJU ? ", renju, " : ", freestyle, ") +
                     (c.engineIsBlack ? "black" : "white"));
        EngineProcess engine = startEngine();
        sendLine(engine, "INFO RULE " + std::to_string(c.rule));
        sendAnswered(engine, "INFO LEVEL 1", "MESSAGE INFO LEVEL 1");
        for (int seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            sendAnswered(engine, "INFO LEVEL_SEED " + std::to_string(seed),
                         "MESSAGE INFO LEVEL_SEED " + std::to_string(seed));
            const std::string reply = replyOf(searchLines(engine, c.rows, c.engineIsBlack));
            ASSERT_NE(reply, "no reply");
            if (!c.replies.empty()) {
                EXPECT_TRUE(c.replies.count(reply)) << reply;
            }
            EXPECT_NE(reply, c.refused);
        }
        sendLine(engine, "END");
        EXPECT_EQ(waitForExit(engine), 0);
    }
}

// ---------------------------------------------------------------------------
// Quiet openings
// ---------------------------------------------------------------------------

struct Opening {
    Drawing rows;
    bool engineIsBlack;
};

const std::vector<Opening> QUIET_OPENINGS = {
    {{"", "", "", "", "", "", "", "       o"}, false},
    {{"", "", "", "", "", "", "", "       x", "        o"}, true},
    {{"", "", "", "", "", "", "", "       ox", "       o"}, false},
    {{"", "", "", "", "", "", "      o x", "       x", "", "         o"}, true},
    {{"", "", "", "", "", "     o", "       x", "       o", "      o x"}, false},
    {{"", "", "", "", "", "", "", "       xo", "       x", "      o"}, true},
    {{"", "", "", "", "", "", "      o", "       o", "      x x", "        o"}, false},
    {{"", "", "", "", "", "", "", "      xox", "       o", "       x o"}, true},
};

// The replies of a new engine to the quiet openings after the settings
// lines (INFO LEVEL lines are answered, checked to be no error).
// Each reply must come with one information line whose line of play starts
// with the move played.
std::vector<std::string> openingReplies(const std::vector<std::string>& settings) {
    EngineProcess engine = startEngine();
    for (const std::string& line : settings) {
        sendLine(engine, line);
        if (line.rfind("INFO LEVEL", 0) != 0) continue;  // the other keys answer nothing
        const std::optional<std::string> answer = readLine(engine);
        EXPECT_TRUE(answer && answer->rfind("MESSAGE INFO LEVEL", 0) == 0) << line;
    }
    std::vector<std::string> replies;
    for (const Opening& opening : QUIET_OPENINGS) {
        const std::vector<std::string> lines = searchLines(engine, opening.rows, opening.engineIsBlack);
        const std::string reply = replyOf(lines);
        replies.push_back(reply);
        if (reply == "no reply") continue;
        std::vector<std::string> info;
        for (const std::string& line : lines)
            if (line.rfind("MESSAGE depth ", 0) == 0) info.push_back(line);
        EXPECT_EQ(info.size(), 1u) << reply;
        if (info.empty()) continue;
        EXPECT_EQ(info[0].find("multipv"), std::string::npos) << info[0];
        const size_t comma = reply.find(','), pv = info[0].find(" pv ");
        EXPECT_NE(pv, std::string::npos) << info[0];
        if (pv == std::string::npos) continue;
        // "Xh7": the colour's mark, the letter of x, then y.
        std::string played(1, char('a' + std::stoi(reply.substr(0, comma))));
        played += reply.substr(comma + 1);
        played += ' ';
        EXPECT_EQ(info[0].substr(pv + 5, played.size()), played) << info[0] << " / " << reply;
    }
    sendLine(engine, "END");
    EXPECT_EQ(waitForExit(engine), 0);
    return replies;
}

size_t differences(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    size_t count = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) count += a[i] != b[i];
    return count;
}

TEST(LevelE2E, LevelOnePlaysOtherMovesThanFullStrengthTheSameForTheSameSeed) {
    const std::vector<std::string> full = openingReplies({"INFO MAX_NODE 200000"});
    const std::vector<std::string> seven = openingReplies({"INFO LEVEL 1", "INFO LEVEL_SEED 7"});
    const std::vector<std::string> sevenAgain = openingReplies({"INFO LEVEL_SEED 7", "INFO LEVEL 1"});
    const std::vector<std::string> eight = openingReplies({"INFO LEVEL 1", "INFO LEVEL_SEED 8"});
    const std::vector<std::string> nine = openingReplies({"INFO LEVEL 1", "INFO LEVEL_SEED 9"});
    for (const std::vector<std::string>* replies : {&full, &seven, &eight, &nine})
        EXPECT_EQ(std::count(replies->begin(), replies->end(), "no reply"), 0);
    EXPECT_GE(differences(full, seven), QUIET_OPENINGS.size() / 2);
    EXPECT_EQ(seven, sevenAgain);
    // Other seeds stray elsewhere, large ones too (beyond 32 bits: 7 + 2^32
    // and 7 + 2^33).
    EXPECT_GE(differences(seven, eight) + differences(seven, nine), 2u);
    const std::vector<std::string> large = openingReplies({"INFO LEVEL 1", "INFO LEVEL_SEED 4294967303"});
    const std::vector<std::string> larger = openingReplies({"INFO LEVEL 1", "INFO LEVEL_SEED 8589934599"});
    EXPECT_GE(differences(large, larger), 1u);
    EXPECT_GE(differences(large, seven), 1u);
}

// The nodes the information line before the reply counts ("... n 33k
// n/ms ...", k and M counts rounded down); 0 when there is none.
uint64_t reportedNodes(const std::vector<std::string>& lines) {
    if (lines.size() < 2) return 0;
    const std::string& info = lines[lines.size() - 2];
    const size_t at = info.find(" n ");
    if (at == std::string::npos) return 0;
    size_t end = 0;
    const uint64_t count = std::stoull(info.substr(at + 3), &end);
    const char unit = info[at + 3 + end];
    return count * (unit == 'k' ? 1000 : unit == 'M' ? 1000000 : 1);
}

TEST(LevelE2E, EveryLevelBelowTenStopsAtItsNodeBudget) {
    EngineProcess engine = startEngine();
    sendAnswered(engine, "INFO LEVEL_SEED 3", "MESSAGE INFO LEVEL_SEED 3");
    for (int32_t level = MIN_LEVEL; level < MAX_LEVEL; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        sendAnswered(engine, "INFO LEVEL " + std::to_string(level), "MESSAGE INFO LEVEL " + std::to_string(level));
        const Opening& opening = QUIET_OPENINGS[3];
        const std::vector<std::string> lines = searchLines(engine, opening.rows, opening.engineIsBlack);
        ASSERT_NE(replyOf(lines), "no reply");
        EXPECT_LE(reportedNodes(lines), levelParameters(level).nodes + BUDGET_OVERSHOOT);
    }
    sendLine(engine, "END");
    EXPECT_EQ(waitForExit(engine), 0);
}

TEST(LevelE2E, BadLevelsAreRefusedAndGoodOnesAnswered) {
    EngineProcess engine = startEngine();
    const std::string error = "ERROR level must be a whole number from 1 to 10";
    sendAnswered(engine, "INFO LEVEL 3", "MESSAGE INFO LEVEL 3");
    for (const char* bad : {"0", "11", "-1", "easy", "", "2.5"})
        sendAnswered(engine, std::string("INFO LEVEL ") + bad, error);
    for (const char* bad : {"-1", "seed", ""})
        sendAnswered(engine, std::string("INFO LEVEL_SEED ") + bad, "ERROR level seed must be a whole number from 0");
    // Still level 3: its budget ends the search (level 10 would go on to
    // MAX_DEPTH, well beyond it).
    const Opening& opening = QUIET_OPENINGS[1];
    const std::vector<std::string> lines = searchLines(engine, opening.rows, opening.engineIsBlack);
    ASSERT_NE(replyOf(lines), "no reply");
    EXPECT_LE(reportedNodes(lines), levelParameters(3).nodes + BUDGET_OVERSHOOT);
    sendAnswered(engine, "info level 10", "MESSAGE INFO LEVEL 10");
    sendAnswered(engine, "INFO LEVEL_SEED 12", "MESSAGE INFO LEVEL_SEED 12");
    // Seeds are taken modulo 2^64, not cut to 32 bits.
    for (const auto& [seed, kept] : {std::pair{"4294967296", "4294967296"},
                                     {"18446744073709551615", "18446744073709551615"},
                                     {"18446744073709551617", "1"}})
        sendAnswered(engine, std::string("INFO LEVEL_SEED ") + seed, std::string("MESSAGE INFO LEVEL_SEED ") + kept);
    sendLine(engine, "END");
    EXPECT_EQ(waitForExit(engine), 0);
}

}  // namespace
