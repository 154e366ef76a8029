// The network file: the trainer's file is read with every weight in its
// place, a file the engine writes reads back the same, and each way a file
// can be wrong is refused whole, with the weights left as they were.
#include "search/network_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/engine_process.h"

namespace {

// The formulas of tools/nnue/netfile.py's pattern network.
void fillPattern(NetworkWeights& w) {
    // Values run from -1000 to 1000, inside the 6553 bound that the refusal test probes, so the
    // pattern itself reads. For i = 3, j = 5: (111 + 55) % 2001 - 1000 = -834.
    for (uint32_t i = 0; i < NETWORK_INPUTS; ++i)
        for (uint32_t j = 0; j < NETWORK_EMBEDDING; ++j) w.embedding[i][j] = int16_t(int(i * 37 + j * 11) % 2001 - 1000);
    for (uint32_t j = 0; j < NETWORK_EMBEDDING; ++j) w.embeddingBias[j] = int16_t(int(j) * 3 - 40);
    // The remainder is 0 to 254, so the weights stay within -127 to 127 and fit int8_t without
    // wrapping.
    for (uint32_t k = 0; k < NETWORK_HIDDEN; ++k)
        for (uint32_t j = 0; j < NETWORK_EMBEDDING; ++j) w.hidden[k][j] = int8_t(int(k * 13 + j * 7) % 255 - 127);
    // The cast to a signed type comes first, so that k = 0 gives -1500000 and not a huge unsigned
    // number.
    for (uint32_t k = 0; k < NETWORK_HIDDEN; ++k) w.hiddenBias[k] = int32_t(k) * 100000 - 1500000;
    for (uint32_t k = 0; k < NETWORK_HIDDEN; ++k) w.output[k] = int8_t(int(k) * 4 - 64);
    w.outputBias = -123456;
    // Three different numbers, so that two scales read in each other's place would not compare
    // equal.
    w.scales = {6, 7, 300};
}

// Goes member by member because a memcmp of the whole struct would also compare any padding, whose
// bytes mean nothing. The arrays have no gaps, so their bytes decide.
bool same(const NetworkWeights& a, const NetworkWeights& b) {
    return std::memcmp(a.embedding, b.embedding, sizeof a.embedding) == 0 &&
           std::memcmp(a.embeddingBias, b.embeddingBias, sizeof a.embeddingBias) == 0 &&
           std::memcmp(a.hidden, b.hidden, sizeof a.hidden) == 0 &&
           std::memcmp(a.hiddenBias, b.hiddenBias, sizeof a.hiddenBias) == 0 &&
           std::memcmp(a.output, b.output, sizeof a.output) == 0 && a.outputBias == b.outputBias &&
           a.scales.poolShift == b.scales.poolShift && a.scales.hiddenShift == b.scales.hiddenShift &&
           a.scales.outputScale == b.scales.outputScale;
}

// Puts a little-endian u32 at `at` and mends the checksum after it, so that
// only the field itself is wrong.
void putField(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    // Lowest byte first, whatever the machine's own order: 100 becomes 100, 0, 0, 0.
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
    // Summed after the field is written and without the last four bytes, which hold the sum
    // itself. The vector must therefore be a whole network file already.
    const uint32_t sum = networkChecksum(bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = uint8_t(sum >> (8 * i));
}

// Filled once for the suite and not assigned by the tests, so the tests can run in any order.
// Static storage keeps the large arrays off the stack.
NetworkWeights pattern, other;

struct NetworkFileTest : testing::Test {
    static void SetUpTestSuite() {
        fillPattern(pattern);
        fillPattern(other);
        // The pattern has -834 here. Without this difference, a refused file made from these
        // weights could overwrite the pattern unnoticed.
        other.embedding[3][5] = 77;
    }
};

TEST_F(NetworkFileTest, TheTrainersFileReadsWithEveryWeightInPlace) {
    static NetworkWeights read;
    // Outside the sets 0 to 3, so the 2 expected below can only come from the call.
    uint32_t set = 99;
    std::string error;
    ASSERT_TRUE(loadNetworkFile(PEBBLON_FIXTURES "/pattern.pbnn", read, set, error)) << error;
    EXPECT_EQ(set, 2u);
    EXPECT_TRUE(same(read, pattern));
    // And the engine writes the very same bytes.
    std::ifstream file(PEBBLON_FIXTURES "/pattern.pbnn", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> trainers((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The set is part of the header, so the bytes match only with the set that was just read.
    EXPECT_EQ(formatNetwork(pattern, 2), trainers);
}

TEST_F(NetworkFileTest, EachWayAFileCanBeWrongIsRefusedAndChangesNothing) {
    // Both the weights and the set differ from what the refusal loop starts with (the pattern, set
    // 3), so anything taken over from a refused file shows.
    const std::vector<uint8_t> good = formatNetwork(other, 1);
    ASSERT_EQ(good.size(), NETWORK_FILE_BYTES);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // A piece of the expected message. Only the pointer is kept, so the text must outlive the
        // list of cases: a literal or a static string.
        const char* error;
    };
    std::vector<Case> cases;
    // With no bytes at all the complaint is about the beginning, not about truncation.
    cases.push_back({"empty", {}, "not a network file (it does not begin with PBNN)"});
    cases.push_back({"cut inside the header", {good.begin(), good.begin() + 20}, "truncated: 20 bytes"});
    // A hundred bytes take the four of the checksum and 96 of the weights before it.
    cases.push_back({"cut inside the weights", {good.begin(), good.end() - 100}, "truncated: "});
    // Cut inside the checksum: short by one to four bytes, never read past
    // the end. The error names the length.
    static std::string cutChecksum[2];
    for (size_t i = 0; i < 2; ++i) {
        const size_t shortBy = i == 0 ? 1 : 4;
        // The string gets its final text before its c_str() is taken below; changing it later
        // could leave the case with a dangling pointer.
        cutChecksum[i] = "truncated: " + std::to_string(NETWORK_FILE_BYTES - shortBy) + " bytes, a network file is " +
                         std::to_string(NETWORK_FILE_BYTES);
        cases.push_back({shortBy == 1 ? "a byte short" : "the checksum cut off",
                         {good.begin(), good.end() - ptrdiff_t(shortBy)}, cutChecksum[i].c_str()});
    }
    {
        std::vector<uint8_t> longer = good;
        longer.push_back(0);
        cases.push_back({"a byte more", longer, "longer than a network file"});
    }
    {
        std::vector<uint8_t> magic = good;
        // Only the last of the four letters changes, so a comparison that stopped early would let
        // it through. The checksum is not mended, yet the message must be the one about the
        // beginning.
        magic[3] = 'M';
        cases.push_back({"wrong magic", magic, "not a network file"});
    }
    const struct {
        const char* name;
        // Byte offset of the field in the header; the fields are four bytes each.
        size_t at;
        uint32_t value;
        const char* error;
    } fields[] = {
        {"version 2", 4, 2, "format version 2, this engine reads 1"},
        {"another architecture", 8, 7, "architecture 7, this engine's is 1"},
        {"no such set", 12, 4, "set 4 is not one of 0 ... 3"},
        {"negative pool shift", 16, uint32_t(-1), "scales out of bounds"},
        {"hidden shift 32", 20, 32, "scales out of bounds"},
        {"output scale 0", 24, 0, "scales out of bounds"},
        {"payload of another size", 28, 100, "a payload of 100 bytes"},
    };
    for (const auto& f : fields) {
        std::vector<uint8_t> bytes = good;
        // With the checksum right again, only the check of this field can refuse the file.
        putField(bytes, f.at, f.value);
        cases.push_back({f.name, bytes, f.error});
    }
    {
        std::vector<uint8_t> flipped = good;
        // Flipping a bit changes the byte whatever it held, which writing a fixed value would not
        // ensure.
        flipped[NETWORK_HEADER_BYTES + 1000] ^= 1;
        cases.push_back({"a weight changed after the checksum", flipped, "checksum "});
    }
    // An embedding weight or bias beyond the bound the board's 16-bit sums
    // need, the checksum right; the bound itself reads.
    for (const auto& [name, weight, bias] : {std::tuple{"an embedding weight of 6554", 6554, 0},
                                             std::tuple{"an embedding weight of -6554", -6554, 0},
                                             std::tuple{"an embedding bias of 6554", 0, 6554}}) {
        static NetworkWeights beyond;
        // The static object is shared by the rounds, so this also wipes out the value that the
        // round before put in.
        beyond = other;
        // Zero stands for leaving this one alone, so each case breaks a single value.
        if (weight) beyond.embedding[255][31] = int16_t(weight);
        if (bias) beyond.embeddingBias[0] = int16_t(bias);
        // The writer computes the checksum over the value as it is, so the refusal must come from
        // the bound. The bias case expects the same words as the weights.
        cases.push_back({name, formatNetwork(beyond, 1), "an embedding weight beyond 6553"});
    }
    // One step past the bound on each side: 16777217 and -16777217.
    for (const auto& [name, hidden, output] : {std::tuple{"a hidden bias beyond 2^24", (1 << 24) + 1, 0},
                                               std::tuple{"an output bias beyond -2^24", 0, -(1 << 24) - 1}}) {
        static NetworkWeights beyond;
        beyond = other;
        if (hidden) beyond.hiddenBias[7] = hidden;
        if (output) beyond.outputBias = output;
        cases.push_back({name, formatNetwork(beyond, 1), "a bias beyond 16777216"});
    }
    {
        static NetworkWeights atBound, read;
        atBound = other;
        // Each kind of bound is met exactly, once below zero and once above, so a check with >= in
        // place of > would fail here.
        atBound.embedding[0][0] = -6553;
        atBound.embeddingBias[31] = 6553;
        atBound.hiddenBias[0] = -(1 << 24);
        atBound.outputBias = 1 << 24;
        const std::vector<uint8_t> bytes = formatNetwork(atBound, 0);
        uint32_t set = 9;
        std::string error;
        EXPECT_TRUE(parseNetwork(bytes.data(), bytes.size(), read, set, error)) << error;
        EXPECT_TRUE(same(read, atBound));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        static NetworkWeights kept;
        // Filled again for each case, so that damage done by one does not show up as a failure of
        // the next.
        fillPattern(kept);
        uint32_t set = 3;
        std::string error;
        EXPECT_FALSE(parseNetwork(c.bytes.data(), c.bytes.size(), kept, set, error));
        // Searched for, not compared whole, since most cases give only the start of the message.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(same(kept, pattern));
        EXPECT_EQ(set, 3u);
    }
    // The good file itself reads, and reads as what was written.
    static NetworkWeights read;
    uint32_t set = 0;
    std::string error;
    // Shows that the refusals above come from the changes made to these bytes and not from the
    // bytes themselves.
    ASSERT_TRUE(parseNetwork(good.data(), good.size(), read, set, error)) << error;
    EXPECT_TRUE(same(read, other));
    EXPECT_EQ(set, 1u);
}

TEST_F(NetworkFileTest, AFileThatCannotBeReadOrIsTooLongSaysWhichFile) {
    TemporaryFolder folder;
    static NetworkWeights read;
    uint32_t set = 0;
    std::string error;
    const std::string missing = folder.path + "/missing.pbnn";
    EXPECT_FALSE(loadNetworkFile(missing.c_str(), read, set, error));
    EXPECT_EQ(error, "cannot read " + missing);
    // A long file that begins like a network: only one byte too many is read.
    const std::string path = folder.path + "/long.pbnn";
    std::vector<uint8_t> bytes = formatNetwork(pattern, 0);
    // The front is a complete, valid network and the rest zeros, so length is the only thing
    // wrong.
    bytes.resize(bytes.size() * 3, 0);
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before it is loaded.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_FALSE(loadNetworkFile(path.c_str(), read, set, error));
    // Compared whole: the path comes first, then the reason.
    EXPECT_EQ(error, path + ": longer than a network file (" + std::to_string(NETWORK_FILE_BYTES) + " bytes)");
}

}  // namespace
