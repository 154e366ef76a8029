// pebblon_texel: fits the evaluation's weights to the results of recorded
// games and writes them as INFO TUNE lines (see tools/tune/texel.h), or,
// with --shapes, the values of the cell shapes to the records of
// tools/tune/datagen.py (see tools/tune/shape_fit.h), or, with --policy,
// the cell shapes' move-order values to the moves the search chose in those
// records (see tools/tune/policy_fit.h), or, with --network-samples, writes
// those records' quiet positions for the network trainer of tools/nnue (see
// tools/tune/network_samples.h).
//
//   pebblon_texel [--rule N] [--size N] [--skip N] [--steps N] [--rate R]
//                 [--prior P] [--tie-sides] [--out FILE] RECORD...
//   pebblon_texel --shapes [--start VALUES] [--size N] [--steps N] [--rate R]
//                 [--prior P] [--ridge R] [--tie-sides] [--own-to-other R]
//                 [--result-share S] [--inc] [--out FILE] RECORD...
//   pebblon_texel --policy [--size N] [--steps N] [--rate R] [--ridge R]
//                 [--out FILE] RECORD...
//   pebblon_texel --network-samples OUT [--size N] RECORD...
//
// A RECORD is a plain record, a compressed chunk of the kept records
// (.tsv.xz, read as it is decompressed) or a folder of chunks, such as a set
// of the kept records (data/selfplay/renju): every chunk in it.
//
// The fit starts from the engine's current defaults (its weights, or its
// built-in shape values unless --start names a values file) and is
// deterministic: the same records give the same weights.
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/startup_tables.h"
#include "search/shape_values.h"
#include "tools/tune/policy_fit.h"
#include "tools/tune/record_files.h"
#include "tools/tune/network_samples.h"
#include "tools/tune/shape_fit.h"
#include "tools/tune/texel.h"

namespace {

// Ends the program for bad arguments and for failures met later on, such as an unreadable record
// or an unwritable output. Callers lean on [[noreturn]]: after `if (!in) usage(...)` they use the
// pointer with no further test, so this must not come to return.
[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "pebblon_texel: %s\n"
                         "usage: pebblon_texel [--rule 0|1|2|4] [--size N] [--skip N] [--steps N] [--rate R]\n"
                         "                     [--prior P] [--tie-sides] [--out FILE] RECORD...\n"
                         "       pebblon_texel --shapes [--start VALUES] [--size N] [--steps N] [--rate R]\n"
                         "                     [--prior P] [--ridge R] [--tie-sides] [--own-to-other R]\n"
                         "                     [--result-share S] [--inc] [--out FILE] RECORD...\n"
                         "       pebblon_texel --policy [--size N] [--steps N] [--rate R] [--ridge R]\n"
                         "                     [--out FILE] RECORD...\n"
                         "       pebblon_texel --network-samples OUT [--size N] RECORD...\n",
                 why);
    // Exit status 2 tells a failed run from a finished one, which returns 0. std::exit does not
    // unwind the stack, so the callers' local objects are not destroyed.
    std::exit(2);
}

// Streams every record the arguments stand for (files, chunks, folders of
// chunks: tools/tune/record_files.h) to `read`, one after another.
template <typename Read>
void forEachRecord(const std::vector<std::string>& names, Read read) {
    // One error string serves the whole walk. Expanding the names comes first, so a bad name ends
    // the run before any record has been read.
    std::string error;
    const std::vector<std::string> paths = expandRecordPaths(names, error);
    if (!error.empty()) usage(error.c_str());
    for (const std::string& path : paths) {
        // The stream lives for one turn of the loop, so a record is closed before the next one is
        // opened. `read` gets it by reference and must not keep it.
        std::unique_ptr<std::istream> in = openRecord(path, error);
        if (!in) usage(error.c_str());
        read(*in);
        // Looks at the error again after reading, because a record that opened well can still fail
        // further on. Without this test a record cut short would pass for a complete one.
        if (!error.empty()) usage((path + ": " + error).c_str());
    }
}

// What the --shapes mode needs beyond the records and the board size. main fills `fit` from the
// options the modes share, such as --steps, even when `on` stays false.
struct ShapeOptions {
    bool on = false;
    std::string start;  // a values file to start from, or the built-in values
    bool inc = false;   // write the file the build embeds (a raw string literal)
    ShapeFitOptions fit;
};

// Writes the quiet positions of the records for the network trainer
// (tools/tune/network_samples.h).
int writeSamples(uint32_t boardSize, const std::vector<std::string>& records, const std::string& out) {
    // Binary mode keeps the bytes as they are written; a text stream would turn each newline byte
    // into two on Windows.
    std::ofstream file(out, std::ios::binary);
    if (!file) usage(("cannot write " + out).c_str());
    // The header goes out once, ahead of the loop, so that many records still make one file with a
    // single header. The summary is shared in the same way and adds up over the records.
    writeNetworkSamplesHeader(file);
    DatagenSummary summary;
    forEachRecord(records, [&](std::istream& in) { writeNetworkSamples(in, boardSize, file, summary); });
    // Closes before the last test because buffered bytes may reach the disk only here: a full disk
    // then sets the stream's fail state, and the run ends with an error and not with a report of
    // success.
    file.close();
    if (!file) usage(("cannot write " + out).c_str());
    std::printf("games %llu (left out %llu, repeated %llu), positions %llu, quiet samples %llu: %s\n",
                (unsigned long long)summary.games, (unsigned long long)summary.leftOut,
                (unsigned long long)summary.repeated,
                (unsigned long long)summary.positions, (unsigned long long)summary.quiet, out.c_str());
    return 0;
}

// Loads the starting values, gathers the samples of all records, fits the scale and then the
// values, and writes the result as a values file. The progress report goes to stdout at each
// stage.
int fitShapes(const ShapeOptions& shapes, uint32_t boardSize, const std::vector<std::string>& records,
              const std::string& out) {
    std::string error;
    // The built-in values are loaded even when --start names a file, which is then read after
    // them. Both loads must come before valuesOf(ShapeValueSets) below, which takes the fit's
    // starting point from what they leave there.
    if (!useBuiltInShapeValues()) usage("the built-in shape values do not read");
    if (!shapes.start.empty() && !loadShapeValues(shapes.start.c_str(), error)) usage(error.c_str());
    ShapeSamples data;
    DatagenSummary summary;
    forEachRecord(records, [&](std::istream& in) { readShapeSamples(in, boardSize, data, summary); });
    uint64_t held = 0;
    for (const ShapeSample& s : data.samples) held += s.validation;
    std::printf("games %llu (left out %llu, repeated %llu), positions %llu, quiet samples %llu (%llu held out), %zu shape counts\n",
                (unsigned long long)summary.games, (unsigned long long)summary.leftOut,
                (unsigned long long)summary.repeated,
                (unsigned long long)summary.positions, (unsigned long long)summary.quiet,
                (unsigned long long)held, data.count.size());
    // Equal counts mean that every sample is held out, or that there are none at all (0 == 0).
    // Either way the fit would have no training sample to work on.
    if (data.samples.size() == held) usage("no sample to fit");
    // The scale is fitted once and then stays fixed for the fit and for each report line, so that
    // the printed errors can be compared with one another.
    const double k = fitShapeScale(data);
    const double share = shapes.fit.resultShare;
    const std::vector<double> none(FIT_VALUES, 0.0), start = valuesOf(ShapeValueSets);
    std::printf("scale k %.1f; labels: %.2f of the result, the rest the search's score\n", k, share);
    // Prints three errors for a set of values. The first two use the mixed labels; the last passes
    // a share of 1, so it measures against the game results alone and stays comparable between
    // runs with different --result-share settings.
    const auto report = [&](const char* what, const std::vector<double>& values) {
        std::printf("%-28s labels: training %.6f, held out %.6f; results: held out %.6f\n", what,
                    shapeError(data, values, k, share, false), shapeError(data, values, k, share, true),
                    shapeError(data, values, k, 1, true));
    };
    report("without the shapes", none);
    report("with the starting values", start);
    const std::vector<double> fitted = fitShapeValues(data, start, k, shapes.fit);
    report("fitted, with the side's worth", fitted);
    // Static storage keeps the tables off the stack. Converting the fitted values to tables and
    // back with valuesOf makes the next report line measure what the file will hold, without the
    // side to move's worth, which the line before it still includes.
    static ShapeValueTables tables;
    tablesOf(fitted, tables);
    report("with the fitted values", valuesOf(tables));
    std::printf("the side to move's worth (left out of the engine):");
    for (uint32_t set = 0; set < SHAPE_SET_COUNT; ++set)
        for (bool black : {true, false})
            if (fitted[sideFeature(set, black)] != 0)
                std::printf(" set %u %s %.0f;", set, black ? "black" : "white", fitted[sideFeature(set, black)]);
    std::printf("\n");

    // Names the records as they were given on the command line, so a folder appears as one name
    // and not as its chunks.
    std::string comment = "fitted by pebblon_texel --shapes on";
    for (const std::string& path : records) comment += " " + path;
    char figures[200];
    // snprintf cuts the text off at the buffer's size, so a longer line of figures would lose its
    // end but not overrun the array.
    std::snprintf(figures, sizeof figures, "\n%llu quiet positions of %llu games; scale %.0f, result share %g, "
                  "prior %g, ridge %g, %d steps", (unsigned long long)summary.quiet,
                  (unsigned long long)summary.games, k, share, shapes.fit.prior, shapes.fit.ridge, shapes.fit.steps);
    comment += figures;
    std::string text = formatShapeValues(tables, comment);
    // Wraps the text as a C++ raw string literal that a source file can include. The SHAPES
    // delimiter lets the text hold quotes and parentheses; only the sequence )SHAPES" would end it
    // early.
    if (shapes.inc) text = "R\"SHAPES(" + text + ")SHAPES\"\n";
    // Without --out the values follow the report on stdout, which is why the close below is kept
    // to files opened here.
    std::FILE* file = out.empty() ? stdout : std::fopen(out.c_str(), "w");
    if (!file) usage(("cannot write " + out).c_str());
    std::fputs(text.c_str(), file);
    if (file != stdout) std::fclose(file);
    return 0;
}

// A logit of the policy fit in the move order's units.
constexpr double POLICY_UNIT = 1000;

// Gathers the samples, prints two baselines that need no fit, then fits the values and writes them
// in move-order units. Fitted values are in logits until they are scaled for the tables.
int fitPolicy(const PolicyFitOptions& options, uint32_t boardSize, const std::vector<std::string>& records,
              const std::string& out) {
    PolicySamples data;
    DatagenSummary summary;
    forEachRecord(records, [&](std::istream& in) { readPolicySamples(in, boardSize, data, summary); });
    uint64_t held = 0;
    for (const PolicySample& s : data.samples) held += s.validation;
    std::printf("games %llu (left out %llu, repeated %llu), positions %llu, quiet %llu, samples %zu (%llu held out), "
                "%zu candidates\n",
                (unsigned long long)summary.games, (unsigned long long)summary.leftOut,
                (unsigned long long)summary.repeated,
                (unsigned long long)summary.positions, (unsigned long long)summary.quiet, data.samples.size(),
                (unsigned long long)held, data.own.size());
    if (data.samples.size() == held) usage("no sample to fit");
    // The two baselines and the fit go through the same measure. `weightScale` sets how much the
    // cells' own weights count beside `values`; 0 leaves them out.
    const auto report = [&](const char* what, const std::vector<double>& values, double weightScale) {
        const PolicyQuality training = policyQuality(data, values, weightScale, false);
        const PolicyQuality heldOut = policyQuality(data, values, weightScale, true);
        std::printf("%-30s cross-entropy: training %.4f, held out %.4f; chosen first: held out %.4f\n", what,
                    training.crossEntropy, heldOut.crossEntropy, heldOut.top1);
    };
    const std::vector<double> none(FIT_VALUES, 0.0);
    report("all candidates alike", none, 0);
    // 1e-3 is one over POLICY_UNIT, so a cell weight of 1000 counts as one logit, the same unit as
    // the fitted values.
    report("by the cells' weights", none, 1e-3);
    std::vector<double> fitted = fitPolicyValues(data, options);
    // Rounds to whole move-order units, limits them to 16 bits and goes back to logits, so that
    // the report below judges the values as written. For example 0.7346 becomes 734.6, then 735,
    // then 0.735, while 40 becomes 40000 and is cut to 32767, giving 32.767.
    for (double& v : fitted) v = std::clamp(std::round(v * POLICY_UNIT), -32767.0, 32767.0) / POLICY_UNIT;
    report("by the fitted values", fitted, 0);

    static ShapeValueTables tables;
    // A scaled copy for the tables, which hold move-order units; `fitted` itself stays in logits.
    std::vector<double> scaled = fitted;
    for (double& v : scaled) v *= POLICY_UNIT;
    tablesOf(scaled, tables);
    std::string comment = "move-order values fitted by pebblon_texel --policy on";
    for (const std::string& path : records) comment += " " + path;
    char figures[200];
    std::snprintf(figures, sizeof figures, "\n%zu positions of %llu games; %g to a logit, ridge %g, %d steps",
                  data.samples.size(), (unsigned long long)summary.games, POLICY_UNIT, options.ridge, options.steps);
    comment += figures;
    const std::string text = formatShapeValues(tables, comment);
    std::FILE* file = out.empty() ? stdout : std::fopen(out.c_str(), "w");
    if (!file) usage(("cannot write " + out).c_str());
    std::fputs(text.c_str(), file);
    if (file != stdout) std::fclose(file);
    return 0;
}

}  // namespace

// Reads the options, checks what the modes share, and then runs one of four: network samples,
// policy fit, shape fit or, when none is named, the fit of the evaluation's weights, which is done
// here in main.
int main(int argc, char** argv) {
    RecordOptions options;
    FitOptions fit;
    ShapeOptions shapes;
    bool policy = false;
    PolicyFitOptions policyFit;
    std::string out, samplesOut;
    std::vector<std::string> records;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // False for the last argument. An option that needs a value then matches none of its
        // branches and falls through to the "unknown option" one, so `--out` at the end of the
        // line is refused.
        const bool hasValue = i + 1 < argc;
        // The mode may be named after its settings, so shared options such as --steps are stored
        // for each fit that has them. A setting not given leaves each fit its own default.
        if (a == "--shapes") shapes.on = true;
        else if (a == "--policy") policy = true;
        else if (a == "--network-samples" && hasValue) samplesOut = argv[++i];
        else if (a == "--start" && hasValue) shapes.start = argv[++i];
        else if (a == "--inc") shapes.inc = true;
        else if (a == "--own-to-other" && hasValue) shapes.fit.ownToOther = std::atof(argv[++i]);
        else if (a == "--ridge" && hasValue) shapes.fit.ridge = policyFit.ridge = std::atof(argv[++i]);
        else if (a == "--result-share" && hasValue) shapes.fit.resultShare = std::atof(argv[++i]);
        else if (a == "--rule" && hasValue) {
            // 0 picks freestyle and 1 standard; other numbers, 2 and 4 among them, pick renju.
            const int r = std::atoi(argv[++i]);
            options.rule = r == 0 ? RULE_FREESTYLE : r == 1 ? RULE_STANDARD : RULE_RENJU;
        } else if (a == "--size" && hasValue) options.boardSize = uint32_t(std::atoi(argv[++i]));
        else if (a == "--skip" && hasValue) options.skipPlies = uint32_t(std::atoi(argv[++i]));
        else if (a == "--steps" && hasValue) fit.steps = shapes.fit.steps = policyFit.steps = std::atoi(argv[++i]);
        else if (a == "--rate" && hasValue) fit.rate = shapes.fit.rate = policyFit.rate = std::atof(argv[++i]);
        else if (a == "--prior" && hasValue) fit.prior = shapes.fit.prior = std::atof(argv[++i]);
        else if (a == "--tie-sides") fit.tieSides = shapes.fit.tieSides = true;
        else if (a == "--out" && hasValue) out = argv[++i];
        else if (!a.empty() && a[0] == '-') usage(("unknown option " + a).c_str());
        else records.push_back(a);
    }
    if (records.empty()) usage("no record given");
    // Also catches negative sizes: -1 wraps to 4294967295 as an unsigned number and fails the
    // upper bound.
    if (options.boardSize < 5 || options.boardSize > 20) usage("--size must lie between 5 and 20");
    // The weights are matched to the tunables by position, and the output loop reads ranges[i] up
    // to WEIGHT_COUNT. A tunable added or removed without changing that constant would break both,
    // so the run stops here.
    if (evalTunables().size() != WEIGHT_COUNT) usage("the tunables and the fit disagree on the weights");

    buildClassTable();
    if (!samplesOut.empty()) {
        if (policy || shapes.on) usage("--network-samples is not a fit");
        // The samples carry the engine's evaluation as it plays: with its
        // built-in shape values.
        if (!useBuiltInShapeValues()) usage("the built-in shape values do not read");
        // Called once the shape values are loaded and before the first position is evaluated; keep
        // that order.
        settleShapeUse();
        return writeSamples(options.boardSize, records, samplesOut);
    }
    if (policy) {
        if (shapes.on) usage("--policy and --shapes are separate fits");
        // Written as a negated test so that it refuses NaN as well, which atof can return and
        // which `ridge < 0` would let pass.
        if (!(policyFit.ridge >= 0)) usage("--ridge must not be below 0");
        return fitPolicy(policyFit, options.boardSize, records, out);
    }
    if (shapes.on) {
        if (shapes.fit.resultShare < 0 || shapes.fit.resultShare > 1) usage("--result-share lies between 0 and 1");
        if (!(shapes.fit.ownToOther > 0)) usage("--own-to-other must be above 0");
        if (!(shapes.fit.ridge >= 0)) usage("--ridge must not be below 0");
        return fitShapes(shapes, options.boardSize, records, out);
    }
    std::vector<Sample> samples;
    RecordSummary summary;
    forEachRecord(records, [&](std::istream& in) {
        // Each record gives its own vector, appended here, while the summary carries on from one
        // record to the next.
        std::vector<Sample> more = readSamples(in, options, summary);
        samples.insert(samples.end(), more.begin(), more.end());
    });
    uint64_t held = 0;
    for (const Sample& s : samples) held += s.validation;
    std::printf("games %llu (repeated %llu, lines skipped %llu), positions %llu, quiet samples %zu (%llu held out)\n",
                (unsigned long long)summary.games, (unsigned long long)summary.repeatedGames,
                (unsigned long long)summary.skippedLines,
                (unsigned long long)summary.positions, samples.size(), (unsigned long long)held);
    if (samples.size() == held) usage("no sample to fit");

    const WeightVector start = weightsOf(EVAL_WEIGHTS);
    // Doubling the weights and k together leaves each prediction as it was: 200 over 400 and 400
    // over 800 both give about 0.622. Fixing k at the starting weights' best value therefore holds
    // the fitted weights to the engine's units, and makes the errors before and after comparable.
    const double k = fitScale(samples, start);
    std::printf("scale k %.1f\n", k);
    std::printf("error before: training %.6f, held out %.6f\n", meanSquaredError(samples, start, k, false),
                meanSquaredError(samples, start, k, true));
    const WeightVector fitted = fitWeights(samples, start, k, fit);
    // The trip through EvalWeights gives the weights as the engine will hold them, so the error
    // printed below belongs to those and not to the raw result of the fit.
    WeightVector rounded = weightsOf(evalWeightsOf(fitted));
    // That trip sets the colour's worth to 0. It is put back because the other weights were fitted
    // beside it, and the error without it would not be that of the fit.
    rounded[COLOUR_BIAS] = fitted[COLOUR_BIAS];
    std::printf("black to move is worth %.0f (evaluation units; not an engine weight)\n", fitted[COLOUR_BIAS]);
    std::printf("error after:  training %.6f, held out %.6f\n", meanSquaredError(samples, rounded, k, false),
                meanSquaredError(samples, rounded, k, true));

    std::FILE* file = out.empty() ? stdout : std::fopen(out.c_str(), "w");
    if (!file) usage(("cannot write " + out).c_str());
    const auto ranges = evalTunables();
    // Stops at WEIGHT_COUNT, one short of the vector's end, so the colour's worth at index 20 is
    // not written.
    for (size_t i = 0; i < WEIGHT_COUNT; ++i)
        std::fprintf(file, "INFO TUNE %s %ld\n", ranges[i].name, std::lround(rounded[i]));
    if (file != stdout) std::fclose(file);
    return 0;
}
