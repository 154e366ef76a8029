/*
 * Turns self-play records into samples and fits shape values to them. forEachQuietPosition replays
 * the games and hands quiet positions to a visitor; readShapeSamples is built on it and stores a
 * base evaluation and sparse shape counts. fitShapeScale then gives the logistic scale k that the
 * labels and fitShapeValues need, and valuesOf and tablesOf convert between the flat vector of the
 * fit and the engine's tables. A sample refers to its counts by offset into two parallel arrays,
 * so these may only grow at the end, and together.
 */
#include "tools/tune/shape_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "board/position.h"
#include "search/evaluate.h"
#include "search/tunables.h"

namespace {

// The evaluation's final scaling: its sum times 4/32.
constexpr double EVAL_SCALE = 4.0 / 32.0;
// The engine's scores are a quarter of the evaluation's units.
constexpr double SCORE_UNIT = 4.0;

// Maps an evaluation to a win chance: 0 gives 0.5 and k gives about 0.73, so a larger k flattens
// the curve.
double logistic(double e, double k) { return 1.0 / (1.0 + std::exp(-e / k)); }

struct Move {
    uint32_t x, y;
    bool searched;  // an engine's move, with the score below
    bool proven;    // the score is a win or a loss found
    double score;   // in the engine's units
};

// "x,y" or "x,y:score:depth".
bool parseMove(const std::string& token, uint32_t boardSize, Move& move) {
    std::istringstream in(token);
    char comma = 0;
    if (!(in >> move.x >> comma >> move.y) || comma != ',' || move.x >= boardSize || move.y >= boardSize) return false;
    move.searched = move.proven = false;
    move.score = 0;
    if (in.peek() == std::char_traits<char>::eof()) return true;
    std::string rest;
    std::getline(in, rest);
    // In "7,7:-35:12" the rest is ":-35:12"; the search from index 1 finds the second colon and
    // leaves "-35" as the score. The depth must have its colon but is not read.
    const size_t second = rest.find(':', 1);
    if (rest.size() < 2 || rest[0] != ':' || second == std::string::npos) return false;
    const std::string score = rest.substr(1, second - 1);
    move.searched = true;
    move.proven = score.find('M') != std::string::npos;
    char* end = nullptr;
    // A proven score keeps 0 here, which is no evaluation: test proven before using score.
    // Otherwise strtod must consume the whole text, or the token is refused.
    move.score = move.proven ? 0 : std::strtod(score.c_str(), &end);
    return move.proven || (end && *end == '\0' && !score.empty());
}

GameRule ruleOf(const std::string& field) {
    return field == "0" ? RULE_FREESTYLE : field == "1" ? RULE_STANDARD : RULE_RENJU;
}

bool quiet(const EvalFeatures& f) { return quietFeatures(f); }

// The set of a colour's cells under the variant in use.
uint32_t setOf(const ShapeValues* values) { return uint32_t(values - ShapeValueSets); }

// Appends the shape counts of the position, for the side to move (its
// shapes brought up to date: evalFeatures syncs them).
void appendCounts(const Position& pos, ShapeSamples& data, ShapeSample& sample) {
    const bool xToMove = pos.sideToMove == 1;
    const uint32_t ownSet = setOf(xToMove ? shapeValuesX : shapeValuesO);
    const uint32_t otherSet = setOf(xToMove ? shapeValuesO : shapeValuesX);
    int16_t counts[2][SHAPE_COUNT] = {};
    // Holds the distinct shapes in order of first sight, the other side's shifted by SHAPE_COUNT
    // so that one array serves both views. Its size is the most that can occur.
    uint16_t seen[2 * SHAPE_COUNT];
    uint32_t distinct = 0;
    for (uint32_t x = 0; x < pos.boardSize; ++x)
        for (uint32_t y = 0; y < pos.boardSize; ++y) {
            const ShapePair pair = pos.shapes[cellIndex(x, y)];
            const uint16_t own = xToMove ? pair.x : pair.o, other = xToMove ? pair.o : pair.x;
            // The post-increment is 0 only at a shape's first cell, so a shape enters seen once
            // however many cells have it. Shapes up to SHAPE_NOTHING are not counted.
            if (own > SHAPE_NOTHING && counts[0][own]++ == 0) seen[distinct++] = own;
            if (other > SHAPE_NOTHING && counts[1][other]++ == 0) seen[distinct++] = uint16_t(SHAPE_COUNT + other);
        }
    // Sorting puts the own view first and orders each view by shape, so the entries do not depend
    // on where the shapes lie on the board.
    std::sort(seen, seen + distinct);
    // Must be taken before the pushes below. The extra entry is the side to move's worth, appended
    // last.
    sample.first = uint32_t(data.feature.size());
    sample.entries = distinct + 1;
    for (uint32_t i = 0; i < distinct; ++i) {
        const uint32_t view = seen[i] >= SHAPE_COUNT, shape = seen[i] % SHAPE_COUNT;
        // Indices are stored in 16 bits, so FIT_VALUES must not exceed 65536.
        data.feature.push_back(uint16_t(shapeFeature(view ? otherSet : ownSet, view, shape)));
        // The minus sign lets one sum serve both views: three cells of the other side with a shape
        // worth 20 add 20 * -3 = -60.
        data.count.push_back(int16_t(view ? -counts[1][shape] : counts[0][shape]));
    }
    // X is black in the records' replay.
    data.feature.push_back(uint16_t(sideFeature(ownSet, xToMove)));
    data.count.push_back(1);
}

}  // namespace

void forEachQuietPosition(std::istream& record, uint32_t boardSize, DatagenSummary& summary,
                          const std::function<void(Position&, const QuietPosition&)>& visit) {
    // Allocated once without initial values; reset prepares it for each game.
    auto pos = std::make_unique_for_overwrite<Position>();
    std::string line;
    while (std::getline(record, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
        std::vector<Move> moves;
        bool wellFormed = fields.size() == 6 && (fields[3] == "1-0" || fields[3] == "0-1" || fields[3] == "1/2-1/2");
        if (wellFormed) {
            std::istringstream tokens(fields[5]);
            for (std::string token; wellFormed && tokens >> token;) {
                Move m;
                wellFormed = parseMove(token, boardSize, m);
                moves.push_back(m);
            }
        }
        if (!wellFormed) {
            ++summary.leftOut;
            continue;
        }
        // The same game twice (a chunk imported twice, a journal replayed)
        // would weigh its positions twice; the scores do not make it another.
        uint64_t key = 1469598103934665603ull ^ uint64_t(ruleOf(fields[1]));
        // Mixes the moves in playing order, FNV style, so the same stones in another order make
        // another game. A cell is packed as x * 32 + y, (7, 8) giving 232, which is unique while y
        // is below 32.
        for (const Move& m : moves) key = (key ^ (m.x << 5 | m.y)) * 1099511628211ull;
        if (!summary.seen.insert(key).second) {
            ++summary.repeated;
            continue;
        }
        ++summary.games;
        const double blackScore = fields[3] == "1-0" ? 1.0 : fields[3] == "0-1" ? 0.0 : 0.5;
        // Game 120 is held out and game 121 is trained on. The split is by game, not by position,
        // because neighbouring positions of one game are much alike and would leak from one half
        // into the other.
        const bool validation = !fields[0].empty() && fields[0].back() == '0';
        reset(*pos, boardSize);
        selectGameRule(*pos, ruleOf(fields[1]));
        selectRuleTables(*pos, COLOUR_X);
        for (size_t ply = 0; ply < moves.size(); ++ply) {
            const Move& m = moves[ply];
            // A record never repeats a cell; a line that does is not replayed further.
            if (!(pos->emptyMask[m.x] & (1u << m.y))) break;
            // The position is taken before the move is made, since the recorded score came from
            // searching that position. Moves without a score are replayed but give no sample.
            if (m.searched) {
                ++summary.positions;
                const EvalFeatures f = evalFeatures(*pos);
                if (!m.proven && quiet(f)) {
                    const bool blackToMove = pos->sideToMove == 1;
                    // The result is turned to the side to move's view: a black win is 1 with black
                    // to move and 0 with white; a draw stays 0.5. A score of 25 becomes 100
                    // evaluation units.
                    const QuietPosition q{f, blackToMove ? blackScore : 1.0 - blackScore, m.score * SCORE_UNIT,
                                          m.x, m.y, validation};
                    visit(*pos, q);
                    ++summary.quiet;
                }
            }
            makeMove(*pos, makeMoveWord(ply % 2 == 0 ? COLOUR_X : COLOUR_O, m.x, m.y));
        }
    }
}

void readShapeSamples(std::istream& record, uint32_t boardSize, ShapeSamples& into, DatagenSummary& summary) {
    // The evaluation the shapes are added to: the classes' part alone.
    const int32_t share = SHAPE_SHARE;
    // A global setting, so it holds for the visitor's evaluations during the whole replay and is
    // put back afterwards.
    SHAPE_SHARE = 0;
    forEachQuietPosition(record, boardSize, summary, [&](Position& pos, const QuietPosition& q) {
        ShapeSample s{float(evaluateFeatures(q.features, EVAL_WEIGHTS)), float(q.result), float(q.searched),
                      q.validation, 0, 0};
        // Fills in the sample's offset and length, so it has to run before the sample is copied
        // into the list.
        appendCounts(pos, into, s);
        into.samples.push_back(s);
    });
    SHAPE_SHARE = share;
}

// With resultShare 0.5, a won game whose move scored 0 is labelled 0.5 * 1 + 0.5 * 0.5 = 0.75. At
// resultShare 1 the label no longer depends on k.
double shapeLabel(const ShapeSample& s, double k, double resultShare) {
    return resultShare * s.result + (1 - resultShare) * logistic(s.searched, k);
}

// Values 40 and 10 with counts 2 and -3 sum to 50, which adds 50 * 4/32 = 6.25 to the base, before
// any tempo.
double sampleEvaluation(const ShapeSamples& data, const ShapeSample& s, const std::vector<double>& values) {
    double shapes = 0;
    for (uint32_t i = s.first; i < s.first + s.entries; ++i) shapes += values[data.feature[i]] * data.count[i];
    // The engine adds the shapes' tempo for the side to move (the side's
    // worth takes it back in the fit).
    const double tempo = shapesTracked ? SHAPE_TEMPO : 0;
    return s.base + (shapes + tempo) * EVAL_SCALE;
}

double shapeError(const ShapeSamples& data, const std::vector<double>& values, double k, double resultShare,
                  bool validation) {
    double sum = 0;
    uint64_t n = 0;
    for (const ShapeSample& s : data.samples) {
        if (s.validation != validation) continue;
        const double d = logistic(sampleEvaluation(data, s, values), k) - shapeLabel(s, k, resultShare);
        sum += d * d;
        ++n;
    }
    // An error of 0 can also mean that the chosen half has no samples.
    return n ? sum / double(n) : 0;
}

// Narrows the bracket [1, 5000] by the golden ratio, on the assumption that the error has a single
// minimum there. The first probes are about 1910 and 3091; after 60 rounds the bracket is far
// narrower than any use needs. The shape values are zero and resultShare is 1, so the labels stay
// fixed while k varies.
double fitShapeScale(const ShapeSamples& data) {
    const std::vector<double> none(FIT_VALUES, 0.0);
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double lo = 1, hi = 5000;
    for (int i = 0; i < 60; ++i) {
        const double a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
        if (shapeError(data, none, a, 1, false) < shapeError(data, none, b, 1, false)) hi = b;
        else lo = a;
    }
    return (lo + hi) / 2;
}

std::vector<double> fitShapeValues(const ShapeSamples& data, std::vector<double> values, double k,
                                   const ShapeFitOptions& options) {
    // Only values some training sample has are fitted; the prior is over them.
    std::vector<char> held(FIT_VALUES, 0);
    // Worked out once, as k and resultShare do not change between steps.
    std::vector<double> labels(data.samples.size());
    uint64_t n = 0;
    for (size_t j = 0; j < data.samples.size(); ++j) {
        const ShapeSample& s = data.samples[j];
        labels[j] = shapeLabel(s, k, options.resultShare);
        if (s.validation) continue;
        ++n;
        for (uint32_t i = s.first; i < s.first + s.entries; ++i) held[data.feature[i]] = 1;
    }
    // Returns before anything is divided by n.
    if (n == 0) return values;
    uint64_t fitted = 0;
    for (uint32_t f = 0; f < SHAPE_FEATURES; ++f) {
        const uint32_t shape = f % SHAPE_COUNT;
        if (shape == SHAPE_OCCUPIED || shape == SHAPE_NOTHING) held[f] = 0;
        // Counts shape values only, without the side to move's worth. It may be 0, but then no
        // shape is held and the prior's division by it is not reached.
        fitted += held[f];
    }
    const auto isSide = [](uint32_t f) { return f >= SHAPE_FEATURES; };
    // Tied, a value as the other side's is a quarter of the own one, which
    // alone is fitted (and takes the other's gradient, a quarter of it).
    const auto isOther = [](uint32_t f) { return f < SHAPE_FEATURES && f / SHAPE_COUNT % 2 == 1; };
    // The own view lies one block of SHAPE_COUNT before the other view of the same set; valid only
    // where isOther holds.
    const auto ownOf = [](uint32_t f) { return f - SHAPE_COUNT; };
    if (options.tieSides)
        for (uint32_t f = 0; f < SHAPE_FEATURES; ++f)
            if (isOther(f)) {
                // A tied pair is one parameter, so a shape seen only among the other side's cells
                // must still free the own value, or its gradient would be lost.
                held[ownOf(f)] |= held[f] && ownOf(f) % SHAPE_COUNT > SHAPE_NOTHING;
                // The starting other value is overwritten for every shape, fitted or not: with
                // ownToOther 4, an own value of 40 gives 10.
                values[f] = values[ownOf(f)] / options.ownToOther;
            }
    std::vector<double> gradient(FIT_VALUES), m(FIT_VALUES, 0.0), v(FIT_VALUES, 0.0);
    const double beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;
    for (int step = 1; step <= options.steps; ++step) {
        std::fill(gradient.begin(), gradient.end(), 0.0);
        for (size_t j = 0; j < data.samples.size(); ++j) {
            const ShapeSample& s = data.samples[j];
            if (s.validation) continue;
            const double p = logistic(sampleEvaluation(data, s, values), k);
            // The derivative of (p - label)^2 by the shapes' sum; the count completes the chain
            // rule below. With p 0.5, label 1 and k 100 it is 2 * -0.5 * 0.25 / 100 * 0.125 =
            // -0.0003125, and a negative gradient raises values with positive counts.
            const double g = 2 * (p - labels[j]) * p * (1 - p) / k * EVAL_SCALE;
            for (uint32_t i = s.first; i < s.first + s.entries; ++i) gradient[data.feature[i]] += g * data.count[i];
        }
        if (options.tieSides)
            for (uint32_t f = 0; f < SHAPE_FEATURES; ++f)
                if (isOther(f)) {
                    // As other = own / ownToOther, the chain rule passes on that fraction of the
                    // other value's gradient.
                    gradient[ownOf(f)] += gradient[f] / options.ownToOther;
                    gradient[f] = 0;
                }
        // Undoes the averages' start at zero. At step 1 the divisors are 0.1 and 0.001, so a value
        // moves by nearly the full rate whatever its gradient's size. Steps count from 1 because
        // step 0 would divide by zero.
        const double correction1 = 1 - std::pow(beta1, step), correction2 = 1 - std::pow(beta2, step);
        for (uint32_t f = 0; f < FIT_VALUES; ++f) {
            if (!held[f] || (options.tieSides && isOther(f))) continue;
            // The ridge's pseudo-samples sit where the curve is steepest: a
            // value w (in logistic units) costs each of them (w / 4)^2.
            const double w = values[f] * EVAL_SCALE / k;
            // The derivative of ridge * (w / 4)^2 / n by the value. With k 100 a value of 800 is w
            // = 1 and costs each pseudo-sample 0.0625.
            const double ridge = options.ridge * 2 * (w / 16) * (EVAL_SCALE / k) / double(n);
            // Only shape values are pulled towards zero; the side to move's worth follows the data
            // alone.
            const double pull =
                isSide(f) ? 0 : options.prior * 2 * values[f] / 1e6 / double(fitted) + ridge;
            const double g = gradient[f] / double(n) + pull;
            m[f] = beta1 * m[f] + (1 - beta1) * g;
            v[f] = beta2 * v[f] + (1 - beta2) * g * g;
            values[f] -= options.rate * (m[f] / correction1) / (std::sqrt(v[f] / correction2) + epsilon);
            // Keeps the value in the range that tablesOf can narrow to int16.
            values[f] = std::clamp(values[f], -32767.0, 32767.0);
        }
        // Tied again after each step, so that the next prediction and the returned vector both
        // respect the ratio.
        if (options.tieSides)
            for (uint32_t f = 0; f < SHAPE_FEATURES; ++f)
                if (isOther(f)) values[f] = values[ownOf(f)] / options.ownToOther;
    }
    return values;
}

std::vector<double> valuesOf(const ShapeValueTables& tables) {
    std::vector<double> values(FIT_VALUES, 0.0);
    for (uint32_t s = 0; s < SHAPE_SET_COUNT; ++s)
        for (uint32_t shape = 0; shape < SHAPE_COUNT; ++shape) {
            values[shapeFeature(s, 0, shape)] = tables[s].of[shape].own;
            values[shapeFeature(s, 1, shape)] = tables[s].of[shape].other;
        }
    return values;
}

// Rounds to the nearest integer, halves away from zero, so 12.5 becomes 13. The values must
// already fit int16, as those of fitShapeValues do. The side to move's worth has no place in the
// tables and is dropped.
void tablesOf(const std::vector<double>& values, ShapeValueTables& tables) {
    for (uint32_t s = 0; s < SHAPE_SET_COUNT; ++s)
        for (uint32_t shape = 0; shape < SHAPE_COUNT; ++shape) {
            const bool worthless = shape == SHAPE_OCCUPIED;
            tables[s].of[shape].own = worthless ? 0 : int16_t(std::lround(values[shapeFeature(s, 0, shape)]));
            tables[s].of[shape].other = worthless ? 0 : int16_t(std::lround(values[shapeFeature(s, 1, shape)]));
        }
}
