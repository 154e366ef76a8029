/*
 * Turns each quiet position of a datagen record into one binary sample, seen from the side to
 * move. The callback writes a 4-byte head, three floats and the direction inputs straight to the
 * stream, so the order of its writes is the format. The header goes out once, before the first
 * sample.
 */
#include "tools/tune/network_samples.h"

#include <cstring>

#include "search/evaluate.h"
#include "search/network_eval.h"
#include "search/tunables.h"

namespace {

void putU32(std::ostream& out, uint32_t value) {
    const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    out.write(bytes, 4);
}

void putF32(std::ostream& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    putU32(out, bits);
}

}  // namespace

void writeNetworkSamplesHeader(std::ostream& out) {
    out.write("PBNS", 4);
    putU32(out, NETWORK_SAMPLES_VERSION);
}

void writeNetworkSamples(std::istream& record, uint32_t boardSize, std::ostream& out, DatagenSummary& summary) {
    static uint8_t inputs[BOARD_CELLS][DIRECTION_COUNT];
    forEachQuietPosition(record, boardSize, summary, [&](Position& pos, const QuietPosition& q) {
        const bool xToMove = pos.sideToMove == 1;
        // The set number is the pointer's distance from the start of ShapeValueSets, so both
        // pointers must point into that array.
        const uint32_t set = uint32_t((xToMove ? shapeValuesX : shapeValuesO) - ShapeValueSets);
        const uint32_t cells = networkInputs(pos, xToMove ? COLOUR_X : COLOUR_O, inputs);
        const char head[4] = {char(set), char(q.validation ? 1 : 0), char(cells), char(cells >> 8)};
        out.write(head, 4);
        putF32(out, float(q.result));
        putF32(out, float(q.searched));
        putF32(out, float(evaluateFeatures(q.features, EVAL_WEIGHTS)));
        out.write(reinterpret_cast<const char*>(inputs), std::streamsize(cells * DIRECTION_COUNT));
    });
}
