// The quiet positions of datagen records (forEachQuietPosition) as the
// network trainer reads them (tools/nnue/data.py). Little-endian:
//
//   "PBNS", u32 version (NETWORK_SAMPLES_VERSION)
//   then a sample after another:
//     u8 set       of the side to move's cells (ShapeSet)
//     u8 held out  1 when its game's index ends in 0
//     u16 cells    the number of empty cells
//     f32 result   of the game for the side to move: 1 won, 0.5 drawn, 0 lost
//     f32 searched the search's score of the move played, evaluation units
//     f32 evaluated the engine's evaluation of the position (with the shape
//                  values in use: the writer puts the built-in ones in), for
//                  the trainer to weigh the network against
//     cells x 4 u8 each empty cell's direction inputs, the side to move's
//                  view (networkInputs), cells column by column
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "tools/tune/shape_fit.h"

constexpr uint32_t NETWORK_SAMPLES_VERSION = 2;

// The magic and version that begin a samples file.
void writeNetworkSamplesHeader(std::ostream& out);

// Appends the samples of a datagen record.
void writeNetworkSamples(std::istream& record, uint32_t boardSize, std::ostream& out, DatagenSummary& summary);
