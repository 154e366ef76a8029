// The evaluation network's value (search/network.h) computed from scratch,
// in the integers the trainer's reference computes (tools/nnue/model.py),
// bit for bit: the portable form, which a vector form must equal.
//
// A position's inputs are, for each empty cell of the board, its four
// directions' pairs of shape codes, the side to move's first. They are read
// from the cells' slots, so the shapes must be caught up (syncShapes) before
// networkInputs reads them.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/network.h"

// The four direction inputs of every empty cell of the board, from the view
// of `colour` (COLOUR_X or COLOUR_O); returns the number of cells written
// (at most BOARD_CELLS).
uint32_t networkInputs(const Position& pos, uint32_t colour, uint8_t (*inputs)[DIRECTION_COUNT]);

// The value, in the evaluation's units for the side whose view the inputs
// are, of `count` cells' inputs.
int32_t networkValue(const NetworkWeights& weights, const uint8_t (*inputs)[DIRECTION_COUNT], uint32_t count);
