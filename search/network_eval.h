// The evaluation network's value (board/network.h): from scratch, in the
// integers the trainer's reference computes (tools/nnue/model.py), bit for
// bit, and from the feature sums the position keeps.
//
// A position's inputs are, for each empty cell of the board, its four
// directions' pairs of shape codes, the side to move's first. They are read
// from the cells' slots, so the shapes must be caught up (syncShapes) before
// networkInputs reads them.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/network.h"

// The four direction inputs of every empty cell of the board, from the view
// of `colour` (COLOUR_X or COLOUR_O); returns the number of cells written
// (at most BOARD_CELLS).
uint32_t networkInputs(const Position& pos, uint32_t colour, uint8_t (*inputs)[DIRECTION_COUNT]);

// The value, in the evaluation's units for the side whose view the inputs
// are, of `count` cells' inputs (at most BOARD_CELLS).
int32_t networkValue(const NetworkWeights& weights, const uint8_t (*inputs)[DIRECTION_COUNT], uint32_t count);

// The value from the sums of the cells' features (what the position keeps:
// board/cell_features.h): the layers after the pool.
int32_t networkHead(const NetworkWeights& weights, const uint16_t sums[NETWORK_EMBEDDING]);

// The network's correction of the evaluation, for the side to move's view,
// from the sums the position keeps (brought up to date first: syncShapes),
// held within EVAL_LIMIT. Only while networkInUse.
int32_t networkCorrection(Position& pos);
