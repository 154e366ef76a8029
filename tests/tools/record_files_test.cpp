// The records the fits read: a compressed chunk reads as the plain record it
// was made from, whole, in any number of buffers; a damaged chunk stops the
// reading with a reason instead of passing for a shorter record; a folder
// stands for its chunks in the order of their names.
#include "tools/tune/record_files.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "board/startup_tables.h"
#include "support/random_record.h"
#include "tools/tune/shape_fit.h"

namespace {

namespace fs = std::filesystem;

// Packs the text in one call as a complete .xz stream with a CRC64 check. The buffer starts at the
// library's worst-case size and is trimmed to what was written. A failed encode is reported but
// does not stop the test: written stays 0 and the result is empty.
std::string xz(const std::string& text) {
    std::string out(lzma_stream_buffer_bound(text.size()), '\0');
    size_t written = 0;
    const lzma_ret ret =
        lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(text.data()),
                                text.size(), reinterpret_cast<uint8_t*>(out.data()), &written, out.size());
    EXPECT_EQ(ret, LZMA_OK);
    out.resize(written);
    return out;
}

// Each test works in its own folder. The test's name is part of the path, so tests run side by
// side in separate processes do not delete each other's files.
class RecordFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("pebblon-records-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended before TearDown can leave a folder of the same name, and its stale
        // files would show up in the folder listing test.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (folder / name).string();
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is handed out. Binary mode keeps compressed bytes from newline
        // translation.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The whole text of a record and the reader's error after it.
    static std::string readAll(const std::string& path, std::string& error) {
        std::unique_ptr<std::istream> in = openRecord(path, error);
        // A failed open and an empty record both give "", so only error tells them apart.
        if (!in) return "";
        return std::string(std::istreambuf_iterator<char>(*in), {});
    }

    fs::path folder;
};

TEST_F(RecordFiles, AChunkReadsAsThePlainRecordAndGivesTheSameSamples) {
    buildClassTable();
    // Larger than the reader's 64 KiB buffers, compressed and plain, so that
    // both are filled many times.
    const std::string record = randomRecord(5, 3000, "2");
    const std::string packed = xz(record);
    // 2u << 16 is 131072, two full 64 KiB buffers. A smaller chunk would let the test pass without
    // proving the refills.
    ASSERT_GT(packed.size(), 2u << 16);
    const std::string chunk = write("5-0-2999.tsv.xz", packed);
    std::string error;
    EXPECT_EQ(readAll(chunk, error), record);
    EXPECT_EQ(error, "");

    DatagenSummary plain, unpacked;
    std::istringstream text(record);
    forEachQuietPosition(text, 15, plain, [](Position&, const QuietPosition&) {});
    // readAll drained its own stream, so the chunk is opened afresh to start at the first game.
    std::unique_ptr<std::istream> in = openRecord(chunk, error);
    ASSERT_TRUE(in);
    forEachQuietPosition(*in, 15, unpacked, [](Position&, const QuietPosition&) {});
    EXPECT_EQ(unpacked.games, plain.games);
    EXPECT_EQ(unpacked.positions, plain.positions);
    EXPECT_EQ(unpacked.quiet, plain.quiet);
    // Without this, two readings that both found nothing would count as equal.
    EXPECT_GT(plain.quiet, 0u);
}

TEST_F(RecordFiles, ADamagedChunkSaysWhyInsteadOfEndingEarly) {
    const std::string packed = xz(randomRecord(6, 300, "0"));
    std::string corrupt = packed;
    // XOR with a nonzero value changes the byte whatever it was, and the middle lies well past the
    // stream's header.
    corrupt[corrupt.size() / 2] ^= 0x55;
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"cut.tsv.xz", packed.substr(0, packed.size() * 2 / 3), "the compressed data is cut off"},
        {"corrupt.tsv.xz", corrupt, "the compressed data is corrupt"},
        {"plain-text.tsv.xz", "0\t2\t3\t1-0\tfive\t7,7 8,8 9,9\n", "the compressed data is corrupt"},
    };
    for (const auto& c : cases) {
        std::string error;
        readAll(write(c.name, c.bytes), error);
        EXPECT_EQ(error, c.why) << c.name;
    }
    std::string error;
    EXPECT_EQ(openRecord((folder / "missing.tsv.xz").string(), error), nullptr);
    EXPECT_EQ(error, "cannot read " + (folder / "missing.tsv.xz").string());
}

TEST_F(RecordFiles, AFolderStandsForItsRecordsInTheOrderOfTheirNames) {
    fs::create_directories(folder / "renju");
    // The names are created out of order and sort as text, digits before letters. The .part and
    // .txt files must be left out. The content "x" is not valid .xz data, so the expansion has to
    // succeed on names alone.
    for (const char* name : {"renju/1000001-0-185.tsv.xz", "renju/1000000-0-33817.tsv.xz", "renju/old.tsv",
                             "renju/1000002.part", "renju/notes.txt"})
        write(name, "x");
    // extra.tsv sorts before renju yet is expected last: sorting applies within a folder, while
    // the arguments keep their own order.
    const std::string plain = write("extra.tsv", "");
    std::string error;
    const std::vector<std::string> paths = expandRecordPaths({(folder / "renju").string(), plain}, error);
    EXPECT_EQ(error, "");
    const std::vector<std::string> expected = {(folder / "renju/1000000-0-33817.tsv.xz").string(),
                                               (folder / "renju/1000001-0-185.tsv.xz").string(),
                                               (folder / "renju/old.tsv").string(), plain};
    EXPECT_EQ(paths, expected);

    // One bad path empties the whole result, even though the record before it is valid.
    EXPECT_TRUE(expandRecordPaths({plain, (folder / "nothing").string()}, error).empty());
    EXPECT_EQ(error, (folder / "nothing").string() + " is neither a record nor a folder of records");
}

}  // namespace
