// The network trainer's samples: the quiet positions the shape fit reads,
// in its order, with its labels, each empty cell's inputs making the cell
// shapes the fit counts, and the set of the side to move's cells.
#include "tools/tune/network_samples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "board/network.h"
#include "board/startup_tables.h"
#include "search/shape_values.h"
#include "support/random_record.h"

namespace {

struct Read {
    const std::string& bytes;
    size_t at = 0;
    uint32_t u8() { return uint8_t(bytes.at(at++)); }
    // The low part first: the operands of | may be read in either order.
    uint32_t u16() {
        const uint32_t low = u8();
        return low | u8() << 8;
    }
    uint32_t u32() {
        const uint32_t low = u16();
        return low | u16() << 16;
    }
    float f32() {
        const uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
};

// Whether entry i of the fit's samples is a shape counted in the own view
// (not the other view's, nor the side to move's worth).
bool isOwnShape(const ShapeSamples& fit, uint32_t i) {
    return fit.feature[i] < SHAPE_FEATURES && fit.feature[i] / SHAPE_COUNT % 2 == 0;
}

TEST(NetworkSamples, EveryQuietPositionWithItsLabelsSetAndTheShapesItsCellsMake) {
    buildClassTable();
    clearShapeValues();  // the evaluation the samples carry is then the fit's base
    for (const char* rule : {"2", "0", "1"}) {
        SCOPED_TRACE(std::string("rule ") + rule);
        const std::string record = randomRecord(11, 30, rule);
        ShapeSamples fit;
        DatagenSummary fitSummary, summary;
        {
            std::istringstream in(record);
            readShapeSamples(in, 15, fit, fitSummary);
        }
        std::ostringstream out;
        writeNetworkSamplesHeader(out);
        {
            std::istringstream in(record);
            writeNetworkSamples(in, 15, out, summary);
        }
        EXPECT_EQ(summary.quiet, fitSummary.quiet);
        const std::string bytes = out.str();
        ASSERT_EQ(bytes.substr(0, 4), "PBNS");
        Read read{bytes, 4};
        EXPECT_EQ(read.u32(), NETWORK_SAMPLES_VERSION);
        std::map<uint32_t, int> sets;
        for (const ShapeSample& s : fit.samples) {
            SCOPED_TRACE("sample at byte " + std::to_string(read.at));
            const uint32_t set = read.u8();
            ++sets[set];
            EXPECT_EQ(read.u8(), s.validation ? 1u : 0u);
            const uint32_t cells = read.u16();
            EXPECT_EQ(read.f32(), s.result);
            EXPECT_EQ(read.f32(), s.searched);
            EXPECT_EQ(read.f32(), s.base);  // no shape values in the test: the whole evaluation
            // The own shapes the cells' inputs make, counted as the fit
            // counts them (a shape above nothing, the own view's entries).
            std::map<uint32_t, int> made;
            for (uint32_t c = 0; c < cells; ++c) {
                uint8_t codes[DIRECTION_COUNT];
                for (uint8_t& code : codes) code = uint8_t(read.u8() / NETWORK_CODES);
                const uint16_t shape = shapeOfCodes(codes);
                if (shape > SHAPE_NOTHING) ++made[shapeFeature(set, 0, shape)];
            }
            std::map<uint32_t, int> counted;
            for (uint32_t i = s.first; i < s.first + s.entries; ++i)
                if (isOwnShape(fit, i)) counted[fit.feature[i]] = fit.count[i];
            EXPECT_EQ(made, counted);
        }
        EXPECT_EQ(read.at, bytes.size());
        if (std::string(rule) == "2") {
            EXPECT_EQ(sets.size(), 2u);
            EXPECT_TRUE(sets.count(SHAPES_RENJU_BLACK) && sets.count(SHAPES_RENJU_WHITE));
        } else {
            EXPECT_EQ(sets.size(), 1u);
            EXPECT_EQ(sets.begin()->first, std::string(rule) == "0" ? SHAPES_FREESTYLE : SHAPES_STANDARD);
        }
    }
}

}  // namespace
