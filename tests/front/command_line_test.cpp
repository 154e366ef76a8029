#include "front/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

StartupOptions parse(std::vector<std::string> words) {
    std::vector<const char*> argv{"pbrain-pebblon"};
    for (const std::string& word : words) argv.push_back(word.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

struct CommandLineCase {
    std::vector<std::string> words;
    uint32_t level;
    bool benchmark;
    int64_t threads;
    int64_t multiPv;
};

TEST(CommandLine, WordsGiveTheirSettings) {
    const CommandLineCase cases[] = {
        {{}, 0, false, 1, 1},
        {{"threads", "4", "multipv", "3"}, 0, false, 4, 3},
        {{"THREADS", "0"}, 0, false, 1, 1},
        {{"THREADS", "abc"}, 0, false, 1, 1},
        {{"MULTIPV", "0"}, 0, false, 1, 1},
        {{"THREADS"}, 0, false, 1, 1},
        {{"DEBUG", "WARN"}, 3, false, 1, 1},
        {{"error"}, 4, false, 1, 1},
        {{"Info", "tRaCe"}, 0, false, 1, 1},
        {{"BENCH", "THREADS", "2"}, 0, true, 2, 1},
        // The value word is consumed even when it is itself a keyword.
        {{"THREADS", "MULTIPV", "4"}, 0, false, 1, 1},
        {{"THREADS", "WARN"}, 0, false, 1, 1},
        // atoi-style conversion: white space and sign, stop at a non-digit.
        {{"THREADS", "  12abc", "MULTIPV", "-2"}, 0, false, 12, -2},
        {{"FATAL", "COMMON", "whatever"}, 0, false, 1, 1},
    };
    for (const CommandLineCase& c : cases) {
        std::string shown;
        for (const std::string& w : c.words) shown += w + " ";
        StartupOptions options = parse(c.words);
        EXPECT_EQ(options.logLevel, c.level) << shown;
        EXPECT_EQ(options.benchmark, c.benchmark) << shown;
        EXPECT_EQ(options.threadCount, c.threads) << shown;
        EXPECT_EQ(options.multiPv, c.multiPv) << shown;
    }
}

// The shape words: a file name is taken as written, as the next word
// whatever it is; NOSHAPES stands alone.
TEST(CommandLine, ShapeWordsTakeTheirFiles) {
    StartupOptions options = parse({"shapes", "Values.txt", "ORDER", "BENCH"});
    EXPECT_STREQ(options.shapeFile, "Values.txt");
    EXPECT_STREQ(options.orderFile, "BENCH");
    EXPECT_FALSE(options.benchmark);
    EXPECT_FALSE(options.noShapes);
    options = parse({"NoShapes", "BENCH", "SHAPES"});
    EXPECT_TRUE(options.noShapes);
    EXPECT_TRUE(options.benchmark);
    EXPECT_EQ(options.shapeFile, nullptr);
}

// NETWORK takes the next word as its file, as often as there are sets (a
// fifth and later file is not read); as the last word it is ignored.
TEST(CommandLine, NetworkWordsTakeAFileEach) {
    StartupOptions options = parse({"network", "a.pbnn", "NETWORK", "BENCH", "THREADS", "2", "Network", "c", "NETWORK",
                                    "d", "NETWORK", "e", "NETWORK"});
    ASSERT_EQ(options.networkFileCount, 4);
    EXPECT_STREQ(options.networkFiles[0], "a.pbnn");
    EXPECT_STREQ(options.networkFiles[1], "BENCH");
    EXPECT_STREQ(options.networkFiles[2], "c");
    EXPECT_STREQ(options.networkFiles[3], "d");
    EXPECT_FALSE(options.benchmark);
    EXPECT_EQ(options.threadCount, 2);
    EXPECT_EQ(parse({"NETWORK"}).networkFileCount, 0);
    EXPECT_FALSE(options.portable);
    EXPECT_TRUE(parse({"portable"}).portable);
}

}  // namespace
