// The move-ordering statistics one search thread learns while it searches:
// how often a move cut off (moveHistory), which move last refuted a given
// move (counterMoves), and how good a move was right after another one
// (contHistory). Every table is indexed by a move's low 11 bits, the cell
// and the X colour bit, so X and O moves on one cell have separate entries.
// The search writes them; the move picker reads them. About 8 MiB: a thread
// keeps its one copy on the heap. The search clears it before every search:
// the continuation rows it handed out since the last clear (continuationRow
// marks them), not all 8 MiB, which a short search would spend a tenth of
// its time wiping.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Index of a move in the statistics tables.
constexpr uint32_t statIndex(uint32_t move) { return move & 0x7ff; }
constexpr uint32_t STAT_ENTRIES = 2048;

struct SearchStats {
    int16_t moveHistory[STAT_ENTRIES];
    uint32_t counterMoves[STAT_ENTRIES];  // by the previous move's index: the move that refuted it
    // Row r belongs to a move of index r; within it, the entry of the move
    // that followed it. A stack entry points at the row of its currentMove.
    int16_t contHistory[STAT_ENTRIES][STAT_ENTRIES];
    uint64_t usedRows[STAT_ENTRIES / 64];  // rows of contHistory handed out since the last clear
};

// The row of contHistory of the move with statistics index `index`: the only
// way to a row that may be written, so that the clear knows which to wipe.
inline int16_t* continuationRow(SearchStats& stats, uint32_t index) {
    stats.usedRows[index / 64] |= uint64_t(1) << (index % 64);
    return stats.contHistory[index];
}

// Zero, as if the whole table had been wiped: rows never handed out are
// still zero.
inline void clearSearchStats(SearchStats& stats) {
    std::memset(stats.moveHistory, 0, sizeof stats.moveHistory);
    std::memset(stats.counterMoves, 0, sizeof stats.counterMoves);
    for (uint32_t word = 0; word < STAT_ENTRIES / 64; ++word) {
        for (uint64_t bits = stats.usedRows[word]; bits; bits &= bits - 1)
            std::memset(stats.contHistory[word * 64 + uint32_t(std::countr_zero(bits))], 0, sizeof stats.contHistory[0]);
        stats.usedRows[word] = 0;
    }
}
