// The fit of the cell shapes' move-order values: its samples are the quiet
// positions before the engines' moves with every candidate the side to move
// may play, the candidates' shapes read for the side to move and for the
// other side, and the move played marked; its fit learns to pick the moves
// that known values pick.
#include "tools/tune/policy_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "board/position.h"
#include "board/startup_tables.h"
#include "movegen/generators.h"
#include "search/evaluate.h"
#include "support/random_record.h"

namespace {

class PolicyFitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { buildClassTable(); }
};

uint32_t setIndex(const ShapeValues* values) { return uint32_t(values - ShapeValueSets); }

// Replays the record's games alongside and checks every sample against the
// position it came from, under each rule (renju tells black's and white's
// shapes apart, so the sets of the two views differ there).
TEST_F(PolicyFitTest, ASampleHoldsEveryCandidateWithItsShapesForBothSides) {
    for (const char* rule : {"2", "0", "1"}) {
        SCOPED_TRACE(std::string("rule ") + rule);
        const std::string record = randomRecord(17, 30, rule);
        PolicySamples data;
        DatagenSummary summary;
        std::istringstream in(record);
        readPolicySamples(in, 15, data, summary);
        ASSERT_GT(data.samples.size(), 100u);
        EXPECT_EQ(summary.games, 30u);
        EXPECT_LE(data.samples.size(), summary.quiet);

        auto pos = std::make_unique_for_overwrite<Position>();
        static ScoredMove moves[MAX_GENERATED_MOVES];
        std::istringstream lines(record);
        std::string line, game;
        size_t sample = 0;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            replayRecordLine(line, *pos, game, [&](MoveWord move, bool searched) {
                if (!searched) return;
                const EvalFeatures features = evalFeatures(*pos);
                const bool quiet =
                    features.own[7] == 0 && features.opponent[7] == 0 && features.own[6] == 0 && features.own[5] == 0;
                std::vector<uint32_t> cells;
                std::set<uint32_t> seen;
                for (const ScoredMove *m = moves, *end = generateAllCandidates(*pos, moves); m != end; ++m)
                    if (seen.insert(cellOf(m->move)).second) cells.push_back(cellOf(m->move));
                if (!quiet || !seen.count(cellOf(move)) || cells.size() < 2) return;
                ASSERT_LT(sample, data.samples.size());
                const PolicySample& s = data.samples[sample++];
                ASSERT_EQ(s.count, cells.size());
                const bool xToMove = pos->sideToMove == 1;
                const uint32_t own = setIndex(xToMove ? shapeValuesX : shapeValuesO);
                const uint32_t other = setIndex(xToMove ? shapeValuesO : shapeValuesX);
                for (uint32_t i = 0; i < s.count; ++i) {
                    const ShapePair pair = pos->shapes[cells[i]];
                    EXPECT_EQ(data.own[s.first + i], shapeFeature(own, 0, xToMove ? pair.x : pair.o));
                    EXPECT_EQ(data.other[s.first + i], shapeFeature(other, 1, xToMove ? pair.o : pair.x));
                    EXPECT_EQ(data.weight[s.first + i], pos->weights[cells[i]]);
                }
                EXPECT_EQ(cells[s.chosen], cellOf(move));
                EXPECT_EQ(s.validation, game.back() == '0');
            });
        }
        EXPECT_EQ(sample, data.samples.size());
    }
}

// Values that score every candidate alike: the cross-entropy is the mean
// log of the number of candidates, and the chosen move is first in one
// case out of that number.
TEST_F(PolicyFitTest, EqualScoresGiveTheUniformFigures) {
    PolicySamples data;
    DatagenSummary summary;
    std::istringstream in(randomRecord(3, 40, "2"));
    readPolicySamples(in, 15, data, summary);
    double entropy = 0, top = 0;
    uint32_t n = 0;
    for (const PolicySample& s : data.samples)
        if (!s.validation) {
            entropy += std::log(double(s.count));
            top += 1.0 / s.count;
            ++n;
        }
    ASSERT_GT(n, 0u);
    const PolicyQuality q = policyQuality(data, std::vector<double>(FIT_VALUES, 0.0), 0, false);
    EXPECT_NEAR(q.crossEntropy, entropy / n, 1e-9);
    EXPECT_NEAR(q.top1, top / n, 1e-9);
}

// The chosen moves replaced by the best of known values (a scorer the fit
// can express exactly): the fit from zero picks them first about as often
// as the known values do, also in the held-out games, and leaves the values
// no sample holds at 0.
TEST_F(PolicyFitTest, TheFitLearnsToPickWhatKnownValuesPick) {
    PolicySamples data;
    DatagenSummary summary;
    std::istringstream in(randomRecord(31, 400, "2"));
    readPolicySamples(in, 15, data, summary);
    ASSERT_GT(data.samples.size(), 3000u);
    std::mt19937 rng(8);
    std::vector<double> known(FIT_VALUES, 0.0);
    std::vector<char> held(FIT_VALUES, 0);
    for (uint32_t f = 0; f < SHAPE_FEATURES; ++f) known[f] = double(int(rng() % 2001) - 1000) / 100;
    for (PolicySample& s : data.samples) {
        uint32_t best = 0;
        for (uint32_t i = 0; i < s.count; ++i) {
            const uint32_t c = s.first + i;
            held[data.own[c]] = held[data.other[c]] = 1;
            if (known[data.own[c]] + known[data.other[c]] >
                known[data.own[s.first + best]] + known[data.other[s.first + best]])
                best = i;
        }
        s.chosen = best;
    }
    PolicyFitOptions options;
    options.steps = 300;
    options.rate = 0.3;
    const std::vector<double> fitted = fitPolicyValues(data, options);
    const std::vector<double> none(FIT_VALUES, 0.0);
    const PolicyQuality before = policyQuality(data, none, 0, true);
    const PolicyQuality after = policyQuality(data, fitted, 0, true);
    // Candidates alike in both shapes tie under any values: the known
    // values themselves put their choice first in only part of the cases.
    // Held out, some shapes never met in training cost a little more.
    const PolicyQuality best = policyQuality(data, known, 0, true);
    EXPECT_GT(best.top1, 0.5);
    EXPECT_GT(policyQuality(data, fitted, 0, false).top1, policyQuality(data, known, 0, false).top1 - 0.02);
    EXPECT_GT(after.top1, 0.85 * best.top1);
    EXPECT_LT(before.top1, 0.2);
    EXPECT_LT(after.crossEntropy, before.crossEntropy / 4);
    // By the cells' weights alone, the known values' choice is rarely first.
    EXPECT_LT(policyQuality(data, none, 1, true).top1, 0.3);
    for (uint32_t f = 0; f < FIT_VALUES; ++f)
        if (!held[f]) {
            EXPECT_EQ(fitted[f], 0.0) << f;
        }
}

}  // namespace
