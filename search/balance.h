// Balanced moves: the move, or the pair of moves, after which a position is
// as close as the engine can find to a given score. Analysis boards ask for
// them to build swap openings, and the swap2 choices (search/swap2.h) are
// made of them.
//
// A score here is in the units the information lines show (`ev`), from the
// point of view of the side to move when the question is asked; 0 is level.
// The candidates are weighed by silent searches (search/probe.h): a quick
// one for every candidate (round 1), then longer ones for the few that came
// closest (round 2), whose scores decide. Every weighing gets an
// information line "MESSAGE BALANCE round R <cells> ev N depth D".
//
// Callers may rely on: the answer keeps to the job's deadline (or its node
// count a probe), never plays a cell that is taken, off the board or, for
// black under renju, forbidden, and a raised stop ends the job with the
// best answer found so far.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"
#include "search/probe.h"
#include "search/search_limits.h"

// What one job (a command's whole answer) searches with.
struct OpeningJob {
    uint32_t boardSize = 15;
    GameRule rule = RULE_RENJU;
    // Every probe's limits: a node count (then the same at any speed) or a
    // depth as the settings give them; without a node count the probes share
    // the time up to the deadline.
    SearchLimits limits;
    int64_t deadline = 0;  // ms, monotonic
    const std::atomic<bool>* stopped = nullptr;  // the manager wants the answer now
    void (*say)(void* game, const char* line) = nullptr;  // information lines
    void* game = nullptr;
    uint64_t seed = 0;  // draws among equally good answers
    Position* scratch = nullptr;  // the positions are set up here
};

// Scores in information-line units from the side to move's point of view.
constexpr int32_t BALANCE_UNIT = 4;  // search units to one ev unit

struct Balanced {
    std::vector<uint32_t> cells;  // the move or the two moves; empty: none possible
    int32_t score = 0;            // ev after them, the asking side's view
    bool found = false;
};

// The move for the side to move after which the position scores closest to
// `target` for that side.
Balanced balanceOne(OpeningJob& job, const StoneSet& stones, int32_t target);

// The side to move's move and the other side's reply after which the
// position (the first side to move again) scores closest to `target` for
// the side to move.
Balanced balanceTwo(OpeningJob& job, const StoneSet& stones, int32_t target);

// Whether the job must answer now: stopped, or its time is up.
bool jobOver(const OpeningJob& job);

// Each of `count` probes' share of `fraction` of the time left.
int64_t probeShare(const OpeningJob& job, double fraction, size_t count);

// A probe of a set of stones for `ms` milliseconds, or the job's node count
// (a quarter of it for a quick probe).
ProbedScore probeStones(OpeningJob& job, const StoneSet& stones, int64_t ms, bool quick);

// Cells as the protocol writes them: "x,y x,y ...".
std::string cellsText(const std::vector<uint32_t>& cells);

// The score in ev units, mates beyond every ordinary score.
int32_t evOf(int32_t searchScore);

// The stones with one more stone of the side to move, the other side then
// to move.
StoneSet withMove(const StoneSet& stones, uint32_t cell);

// The cells the side to move may play (the root moves the engine would
// search), at most `most`: those nearest the stones first.
std::vector<uint32_t> candidateCells(OpeningJob& job, const StoneSet& stones, size_t most);
