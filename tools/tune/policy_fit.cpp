/*
 * Collects the candidate moves of quiet positions and fits one value per shape feature, so that a
 * softmax over the summed values predicts the chosen move. Candidates lie in flat parallel arrays,
 * and a sample is a range of them. The fit learns from the training samples alone, while
 * policyQuality measures given values on either group. Both score through scoresOf, whose returned
 * maximum keeps their exponentials in range.
 */
#include "tools/tune/policy_fit.h"

#include <algorithm>
#include <cmath>

#include "movegen/generators.h"

namespace {

uint32_t setOf(const ShapeValues* values) { return uint32_t(values - ShapeValueSets); }

// The scores of a sample's candidates into `scores`; the largest.
double scoresOf(const PolicySamples& data, const PolicySample& s, const std::vector<double>& values,
                double weightScale, double* scores) {
    double best = -1e300;
    for (uint32_t i = 0; i < s.count; ++i) {
        const uint32_t c = s.first + i;
        scores[i] = values[data.own[c]] + values[data.other[c]] + weightScale * data.weight[c];
        best = std::max(best, scores[i]);
    }
    return best;
}

}  // namespace

void readPolicySamples(std::istream& record, uint32_t boardSize, PolicySamples& into, DatagenSummary& summary) {
    static ScoredMove moves[MAX_GENERATED_MOVES];
    forEachQuietPosition(record, boardSize, summary, [&](Position& pos, const QuietPosition& q) {
        const bool xToMove = pos.sideToMove == 1;
        const uint32_t ownSet = setOf(xToMove ? shapeValuesX : shapeValuesO);
        const uint32_t otherSet = setOf(xToMove ? shapeValuesO : shapeValuesX);
        const ScoredMove* end = generateAllCandidates(pos, moves);
        const uint32_t chosenCell = cellIndex(q.x, q.y);
        // UINT32_MAX marks the chosen move as not yet met among the candidates.
        PolicySample s{uint32_t(into.own.size()), 0, UINT32_MAX, q.validation};
        bool seen[BOARD_CELLS] = {};
        for (const ScoredMove* m = moves; m != end; ++m) {
            const uint32_t cell = cellOf(m->move);
            // A cell listed twice counts once; a duplicate would enter the softmax sum twice.
            if (seen[cell]) continue;
            seen[cell] = true;
            const ShapePair pair = pos.shapes[cell];
            if (cell == chosenCell) s.chosen = s.count;
            into.own.push_back(uint16_t(shapeFeature(ownSet, 0, xToMove ? pair.x : pair.o)));
            into.other.push_back(uint16_t(shapeFeature(otherSet, 1, xToMove ? pair.o : pair.x)));
            into.weight.push_back(pos.weights[cell]);
            ++s.count;
        }
        // Dropping a position cuts all three arrays back to where it began, which keeps them
        // parallel and leaves no candidates without a sample.
        if (s.chosen == UINT32_MAX || s.count < 2) {
            into.own.resize(s.first);
            into.other.resize(s.first);
            into.weight.resize(s.first);
            return;
        }
        into.samples.push_back(s);
    });
}

PolicyQuality policyQuality(const PolicySamples& data, const std::vector<double>& values, double weightScale,
                            bool validation) {
    std::vector<double> scores;
    double entropy = 0, top = 0;
    uint64_t n = 0;
    for (const PolicySample& s : data.samples) {
        if (s.validation != validation) continue;
        scores.resize(s.count);
        const double best = scoresOf(data, s, values, weightScale, scores.data());
        double sum = 0;
        uint32_t ties = 0;
        for (double z : scores) {
            // With the best score subtracted no exponent is above 0, so exp cannot overflow and
            // the sum is at least 1.
            sum += std::exp(z - best);
            ties += z == best;
        }
        // This is minus the log of the chosen move's softmax share. Two candidates with equal
        // scores give sum 2, so entropy grows by ln 2, about 0.693, and top by 0.5.
        entropy += std::log(sum) - (scores[s.chosen] - best);
        if (scores[s.chosen] == best) top += 1.0 / ties;
        ++n;
    }
    return n ? PolicyQuality{entropy / double(n), top / double(n)} : PolicyQuality{0, 0};
}

std::vector<double> fitPolicyValues(const PolicySamples& data, const PolicyFitOptions& options) {
    std::vector<double> values(FIT_VALUES, 0.0), gradient(FIT_VALUES), m(FIT_VALUES, 0.0), v(FIT_VALUES, 0.0);
    std::vector<char> held(FIT_VALUES, 0);
    uint64_t n = 0;
    for (const PolicySample& s : data.samples) {
        if (s.validation) continue;
        ++n;
        // Features that no training sample uses stay unmarked, and the update skips them.
        for (uint32_t c = s.first; c < s.first + s.count; ++c) held[data.own[c]] = held[data.other[c]] = 1;
    }
    if (n == 0) return values;
    // The occupied shape never stands on a candidate; the rest, SHAPE_NOTHING
    // included, is fitted (one value per set and view is free: softmax
    // ignores a constant, which the ridge settles).
    std::vector<double> scores;
    const double beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;
    for (int step = 1; step <= options.steps; ++step) {
        std::fill(gradient.begin(), gradient.end(), 0.0);
        for (const PolicySample& s : data.samples) {
            if (s.validation) continue;
            scores.resize(s.count);
            const double best = scoresOf(data, s, values, 0, scores.data());
            double sum = 0;
            // Each score is overwritten by its exponential here, so the loop below divides by sum
            // to get probabilities.
            for (double& z : scores) sum += (z = std::exp(z - best));
            for (uint32_t i = 0; i < s.count; ++i) {
                // Probability minus target: with two equal scores the chosen candidate gets 0.5 -
                // 1 = -0.5 and the other 0.5. Both features of a candidate receive the same g
                // because its score is their plain sum.
                const double g = scores[i] / sum - (i == s.chosen ? 1.0 : 0.0);
                gradient[data.own[s.first + i]] += g;
                gradient[data.other[s.first + i]] += g;
            }
        }
        // Undoes the pull of the zero start on the averages: at step 1, m is 0.1 g and correction1
        // is 0.1, which gives g back. Counting from step 0 would divide by zero.
        const double correction1 = 1 - std::pow(beta1, step), correction2 = 1 - std::pow(beta2, step);
        for (uint32_t f = 0; f < FIT_VALUES; ++f) {
            if (!held[f]) continue;
            const double g = gradient[f] / double(n) + options.ridge * 2 * values[f];
            m[f] = beta1 * m[f] + (1 - beta1) * g;
            v[f] = beta2 * v[f] + (1 - beta2) * g * g;
            values[f] -= options.rate * (m[f] / correction1) / (std::sqrt(v[f] / correction2) + epsilon);
        }
    }
    return values;
}
