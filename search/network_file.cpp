/*
 * Turns the bytes of a network file into NetworkWeights and back, and installs what it reads. Data
 * goes from loadNetworkFile, which fetches the bytes, through parseNetwork, which checks them and
 * fills a private copy, to useNetworkFile, which stores the result under the set the file names
 * and marks that set as loaded. formatNetwork writes the fields in the order parseNetwork reads
 * them, so a change to one needs the same change in the other. settleNetworkUse looks at the
 * loaded marks, so it runs after the files are read.
 */
#include "search/network_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "board/cell_features.h"

namespace {

const char MAGIC[4] = {'P', 'B', 'N', 'N'};

// Little-endian reads and writes, whatever the machine's own order.
struct Reader {
    // The next byte to read. No read checks a bound, so the caller must know that enough bytes
    // remain: parseNetwork compares the count with the header size before the first read and with
    // the file size before the payload.
    const uint8_t* at;
    uint32_t u32() {
        // The bytes 01 02 00 00 give 1 + 2 * 256 = 513. Each byte is widened to unsigned before
        // its shift, so a top byte of 128 or more does not shift into a signed int's sign bit.
        const uint32_t value = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
        at += 4;
        return value;
    }
    int32_t i32() { return int32_t(u32()); }
    int16_t i16() {
        const uint16_t value = uint16_t(at[0] | at[1] << 8);
        at += 2;
        return int16_t(value);
    }
    int8_t i8() { return int8_t(*at++); }
};

struct Writer {
    std::vector<uint8_t>& out;
    void u32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(value >> shift));
    }
    void i32(int32_t value) { u32(uint32_t(value)); }
    void i16(int16_t value) {
        out.push_back(uint8_t(uint16_t(value)));
        out.push_back(uint8_t(uint16_t(value) >> 8));
    }
    void i8(int8_t value) { out.push_back(uint8_t(value)); }
};

// The format must take its numbers as unsigned long long (%llu, %llx); a second number it does not
// use is ignored, and text past 159 characters is cut off.
std::string said(const char* format, unsigned long long a, unsigned long long b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

uint32_t networkChecksum(const uint8_t* bytes, size_t count) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

bool parseNetwork(const uint8_t* bytes, size_t count, NetworkWeights& weights, uint32_t& set, std::string& error) {
    if (count < 4 || std::memcmp(bytes, MAGIC, 4) != 0) {
        error = "not a network file (it does not begin with PBNN)";
        return false;
    }
    if (count < NETWORK_HEADER_BYTES) {
        error = said("truncated: %llu bytes, a network file is %llu", count, NETWORK_FILE_BYTES);
        return false;
    }
    Reader in{bytes + 4};
    const uint32_t version = in.u32(), architecture = in.u32(), fileSet = in.u32();
    NetworkScales scales;
    scales.poolShift = in.i32();
    scales.hiddenShift = in.i32();
    scales.outputScale = in.i32();
    const uint32_t payload = in.u32();
    // Version and architecture are judged before the full length, so a file of another layout is
    // named as such and not as truncated or too long.
    if (version != NETWORK_FILE_VERSION) {
        error = said("format version %llu, this engine reads %llu", version, NETWORK_FILE_VERSION);
        return false;
    }
    if (architecture != NETWORK_ARCHITECTURE) {
        error = said("architecture %llu, this engine's is %llu", architecture, NETWORK_ARCHITECTURE);
        return false;
    }
    if (fileSet >= SHAPE_SET_COUNT) {
        error = said("set %llu is not one of 0 ... %llu", fileSet, SHAPE_SET_COUNT - 1);
        return false;
    }
    if (scales.poolShift < 0 || scales.poolShift > 31 || scales.hiddenShift < 0 || scales.hiddenShift > 31 ||
        scales.outputScale < 1 || scales.outputScale > 65535) {
        error = "scales out of bounds (shifts 0 ... 31, output scale 1 ... 65535)";
        return false;
    }
    if (payload != NETWORK_PAYLOAD_BYTES) {
        error = said("a payload of %llu bytes, this architecture's is %llu", payload, NETWORK_PAYLOAD_BYTES);
        return false;
    }
    if (count < NETWORK_FILE_BYTES) {
        error = said("truncated: %llu bytes, a network file is %llu", count, NETWORK_FILE_BYTES);
        return false;
    }
    if (count > NETWORK_FILE_BYTES) {
        error = said("longer than a network file (%llu bytes)", NETWORK_FILE_BYTES);
        return false;
    }
    // The last four bytes hold the checksum of everything before them, the magic and the header
    // included.
    Reader tail{bytes + NETWORK_FILE_BYTES - 4};
    const uint32_t stated = tail.u32(), actual = networkChecksum(bytes, NETWORK_FILE_BYTES - 4);
    if (stated != actual) {
        error = said("checksum %08llx, the bytes give %08llx", stated, actual);
        return false;
    }
    // Read into a copy first: a refused file leaves the weights as they were.
    static NetworkWeights read;
    // The header's reads leave the reader at byte 32, where the payload begins. These loops must
    // follow the file's order, since nothing in the payload marks where one array ends.
    for (auto& row : read.embedding)
        for (int16_t& w : row) w = in.i16();
    for (int16_t& w : read.embeddingBias) w = in.i16();
    for (auto& row : read.hidden)
        for (int8_t& w : row) w = in.i8();
    for (int32_t& b : read.hiddenBias) b = in.i32();
    for (int8_t& w : read.output) w = in.i8();
    read.outputBias = in.i32();
    read.scales = scales;
    // A cell's five terms must sum within 16 bits, as the board adds them.
    bool inBounds = true;
    for (const auto& row : read.embedding)
        for (int16_t w : row) inBounds &= std::abs(w) <= NETWORK_EMBEDDING_BOUND;
    for (int16_t w : read.embeddingBias) inBounds &= std::abs(w) <= NETWORK_EMBEDDING_BOUND;
    if (!inBounds) {
        error = said("an embedding weight beyond %llu", NETWORK_EMBEDDING_BOUND);
        return false;
    }
    // And a neuron's sum within 32 bits.
    for (int32_t b : read.hiddenBias) inBounds &= b >= -NETWORK_BIAS_BOUND && b <= NETWORK_BIAS_BOUND;
    // Compared at both ends instead of through abs, which overflows for the lowest 32-bit value.
    inBounds &= read.outputBias >= -NETWORK_BIAS_BOUND && read.outputBias <= NETWORK_BIAS_BOUND;
    if (!inBounds) {
        error = said("a bias beyond %llu", NETWORK_BIAS_BOUND);
        return false;
    }
    weights = read;
    set = fileSet;
    return true;
}

std::vector<uint8_t> formatNetwork(const NetworkWeights& weights, uint32_t set) {
    std::vector<uint8_t> bytes(MAGIC, MAGIC + 4);
    bytes.reserve(NETWORK_FILE_BYTES);
    Writer out{bytes};
    out.u32(NETWORK_FILE_VERSION);
    out.u32(NETWORK_ARCHITECTURE);
    out.u32(set);
    out.i32(weights.scales.poolShift);
    out.i32(weights.scales.hiddenShift);
    out.i32(weights.scales.outputScale);
    out.u32(uint32_t(NETWORK_PAYLOAD_BYTES));
    for (const auto& row : weights.embedding)
        for (int16_t w : row) out.i16(w);
    for (int16_t w : weights.embeddingBias) out.i16(w);
    for (const auto& row : weights.hidden)
        for (int8_t w : row) out.i8(w);
    for (int32_t b : weights.hiddenBias) out.i32(b);
    for (int8_t w : weights.output) out.i8(w);
    out.i32(weights.outputBias);
    // The arguments are evaluated before u32 appends anything, so the sum covers exactly the bytes
    // ahead of it.
    out.u32(networkChecksum(bytes.data(), bytes.size()));
    return bytes;
}

bool loadNetworkFile(const char* path, NetworkWeights& weights, uint32_t& set, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = std::string("cannot read ") + path;
        return false;
    }
    // One byte more than a network tells a longer file without reading it
    // all.
    std::vector<uint8_t> bytes;
    bytes.resize(NETWORK_FILE_BYTES + 1);
    file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // A file of the right size ends before the buffer is full; gcount gives the bytes that came,
    // and parseNetwork judges a short or long count.
    bytes.resize(size_t(file.gcount()));
    if (!parseNetwork(bytes.data(), bytes.size(), weights, set, error)) {
        error = std::string(path) + ": " + error;
        return false;
    }
    return true;
}

bool useNetworkFile(const char* path, std::string& error) {
    static NetworkWeights read;
    uint32_t set = 0;
    if (!loadNetworkFile(path, read, set, error)) return false;
    // Reached only after parseNetwork has refused any set of SHAPE_SET_COUNT or more.
    NetworkSets[set] = read;
    networkLoaded[set] = true;
    refreshNetworkInUse();
    return true;
}

void settleNetworkUse() {
    // Starts from false, so the result depends on the loaded marks alone and not on an earlier
    // call.
    networkTracked = false;
    for (bool loaded : networkLoaded) networkTracked |= loaded;
}
