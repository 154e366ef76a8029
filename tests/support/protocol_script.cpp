/*
 * Sends blocks of lines to the engine, makes stone lines from drawn rows and reads up to the
 * engine's reply. Sending and reading go through the functions of engine_process, whose line
 * readers have already taken the line end off.
 */
#include "support/protocol_script.h"

#include <algorithm>
#include <regex>

// The whole line must match: "7,7" is a move, "7,7 " or a line with MISSING_CR_MARK is not.
bool isMoveReply(const std::string& line) { return std::regex_match(line, std::regex("[0-9]+,[0-9]+")); }

std::vector<std::string> readUntilReply(EngineProcess& engine, int timeoutMs) {
    return readLinesThrough(
        engine, [](const std::string& line) { return isMoveReply(line) || line == "SWAP"; }, timeoutMs);
}

void sendBlock(EngineProcess& engine, const std::string& command, const std::vector<std::string>& lines) {
    sendLine(engine, command);
    for (const std::string& line : lines) sendLine(engine, line);
    sendLine(engine, "DONE");
}

std::vector<std::string> stoneLines(const std::vector<std::string_view>& rows) {
    std::vector<std::string> lines;
    for (char who : {'x', 'o'})
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                if (rows[y][x] == who)
                    lines.push_back(std::to_string(x) + "," + std::to_string(y) + (who == 'x' ? ",1" : ",2"));
    return lines;
}

std::vector<std::string> stoneLines(const std::vector<std::string_view>& rows, bool engineIsBlack) {
    std::vector<std::string> lines = stoneLines(rows);  // the engine's first
    // A line's last character tells its side, so "3,4,2" moves ahead of "5,4,1"; the stable
    // partition keeps the drawn order within each side.
    if (!engineIsBlack)
        std::stable_partition(lines.begin(), lines.end(), [](const std::string& line) { return line.back() == '2'; });
    return lines;
}
