// The start-up words a manager may put on the command line: a log level,
// benchmark mode, a thread count and a MultiPV count, and the engine's own
// SHAPES and ORDER files (cell-shape values and order values to play with
// instead of the built-in ones, for experiments; the file's name is kept as
// written), and NOSHAPES (neither: the evaluation and move order of the
// threat classes alone, for comparison), and NETWORK files (the evaluation
// network of a set of cells, for experiments) and PORTABLE (the portable
// form of code that has a vector form, for comparison). Unknown words are
// ignored silently, so an engine started with arguments it does not know
// still talks the protocol.
#pragma once

#include <cstdint>

struct StartupOptions {
    uint32_t logLevel = 0;
    bool benchmark = false;
    int64_t threadCount = 1;
    int64_t multiPv = 1;
    const char* shapeFile = nullptr;  // SHAPES file, or none
    const char* orderFile = nullptr;  // ORDER file, or none
    bool noShapes = false;            // NOSHAPES: no shape values nor order values at all
    bool portable = false;            // PORTABLE: no vector instructions, for comparison
    // NETWORK files (one per set of cells, each naming its set): the
    // evaluation network of the rules they cover.
    static constexpr int MAX_NETWORK_FILES = 4;
    const char* networkFiles[MAX_NETWORK_FILES] = {};
    int networkFileCount = 0;
};

// argv[0] is the program name and is skipped.
StartupOptions parseCommandLine(int argc, const char* const* argv);
