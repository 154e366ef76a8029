#include "front/opening_commands.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "board/exact_forbidden.h"
#include "front/arguments.h"
#include "front/clocks.h"
#include "front/commands.h"
#include "front/game_context.h"
#include "front/line_reader.h"
#include "front/output.h"
#include "platform/platform.h"
#include "search/balance.h"
#include "search/clock.h"
#include "search/level.h"
#include "search/search_control.h"
#include "search/swap2.h"
#include "search/time_manager.h"

namespace {

enum class JobKind { SWAP2, BALANCE_ONE, BALANCE_TWO };

// Without any clock or node count the job still needs some time to weigh
// its candidates.
constexpr int64_t UNTIMED_JOB_MS = 2000;
// Kept back from the turn for the last probe's overrun and the reply.
constexpr double JOB_TIME_SHARE = 0.9;
constexpr size_t JOB_STACK_BYTES = size_t(1) << 20;

struct Job {
    GameContext* context = nullptr;
    JobKind kind = JobKind::SWAP2;
    std::vector<uint32_t> cells;  // swap2: the block's stones in play order
    StoneSet stones;              // balance: the game's stones
    int32_t target = 0;
    OpeningJob search;
    NativeThread thread;
    bool running = false;
};

Job job;
std::atomic<bool> jobStopped{false};
std::unique_ptr<Position> scratch;

void sayToManager(void* game, const char* line) { reply(*static_cast<GameContext*>(game), "%s", line); }

void runJob(void*) {
    GameContext& context = *job.context;
    std::string answer;
    if (job.kind == JobKind::SWAP2) {
        Swap2Answer chosen;
        if (job.cells.empty()) chosen = placeSwap2Opening(job.search);
        else if (job.cells.size() == 3) chosen = answerSwap2Three(job.search, job.cells);
        else chosen = answerSwap2Five(job.search, job.cells);
        answer = chosen.swap ? "SWAP" : cellsText(chosen.cells);
    } else {
        const Balanced found = job.kind == JobKind::BALANCE_ONE ? balanceOne(job.search, job.stones, job.target)
                                                                : balanceTwo(job.search, job.stones, job.target);
        answer = found.found ? cellsText(found.cells) : "ERROR no move to balance with";
    }
    // The probes' positions switched the pattern tables: the game's come
    // back. What they left in the transposition table stays: a key holds
    // the side to move, and with the stones' counts that tells which colour
    // X is, so no entry of theirs passes for a position of the game's with
    // the colours the other way round.
    Position& game = context.position;
    selectRuleTables(game, game.blackColour);
    resetPreviousScores();
    context.searching = false;
    reply(context, "%s", answer.c_str());
}

// The deadline of a job started now: the turn's time as a move request
// would have it.
OpeningJob jobSearch(GameContext& context) {
    const EngineSettings& settings = context.settings;
    OpeningJob search;
    search.boardSize = context.position.boardSize;
    search.rule = context.position.rule;
    SearchLimits limits;
    applyClocks(settings, limits);
    limits.nodes = levelNodeLimit(MAX_LEVEL, settings.maxNode);
    MoveClocks clocks;
    clocks.time = limits.time;
    clocks.inc = limits.inc;
    clocks.turnTime = limits.turnTime;
    clocks.reserve = limits.reserve;
    clocks.stoneCount = context.position.stoneCount;
    clocks.cells = context.position.boardSize * context.position.boardSize;
    const TimeBudget budget = allotTime(clocks);
    const bool clocked = limits.turnTime > 0 || limits.time > 0;
    int64_t total = limits.time > 0 ? std::min<int64_t>(budget.maximum, 2 * int64_t(budget.optimum)) : budget.maximum;
    if (!clocked) total = limits.nodes != 0 ? std::numeric_limits<int32_t>::max() : UNTIMED_JOB_MS;
    else total = int64_t(double(total) * JOB_TIME_SHARE);
    // The probes search on the time they are given, or on the node count.
    limits.turnTime = 0;
    limits.time = 0;
    limits.inc = 0;
    search.limits = limits;
    search.deadline = nowMs() + total;
    search.stopped = &jobStopped;
    search.say = sayToManager;
    search.game = &context;
    search.seed = levelRandom(settings.levelSeed, context.position.current->key, context.position.stoneCount);
    if (!scratch) scratch = std::make_unique<Position>();
    reset(*scratch, search.boardSize);
    search.scratch = scratch.get();
    return search;
}

void startJob(GameContext& context) {
    if (job.running) joinNativeThread(job.thread);
    job.context = &context;
    job.search = jobSearch(context);
    jobStopped = false;
    context.searching = true;
    job.running = startNativeThread(job.thread, JOB_STACK_BYTES, runJob, nullptr);
    if (!job.running) {
        context.searching = false;
        reply(context, "ERROR no thread for the search");
    }
}

bool onBoard(const GameContext& context, uint32_t x, uint32_t y) {
    return x < context.position.boardSize && y < context.position.boardSize;
}

// The stones' problem as an ERROR line's text, or empty when they can be an
// opening of the game's rule: on the board, each on its own cell, and no
// black stone forbidden where it was put.
std::string openingProblem(const GameContext& context, const std::vector<uint32_t>& cells) {
    if (cells.size() != 0 && cells.size() != 3 && cells.size() != 5)
        return "SWAP2BOARD takes 0, 3 or 5 stones, not " + std::to_string(cells.size());
    std::vector<uint32_t> board(BOARD_CELLS, 0);
    for (size_t i = 0; i < cells.size(); ++i) {
        const uint32_t cell = cells[i];
        const std::string where = std::to_string(xOf(cell)) + "," + std::to_string(yOf(cell));
        if (board[cell] != 0) return "a stone on a taken cell " + where;
        const bool black = i % 2 == 0;
        if (black && context.position.rule == RULE_RENJU &&
            isExactlyForbidden(board.data(), context.position.boardSize, COLOUR_X, cell))
            return "black stone " + where + " forbidden";
        board[cell] = black ? COLOUR_X : COLOUR_O;
    }
    return "";
}

bool readTarget(GameContext& context, const char* argument, int32_t& target) {
    int64_t value = 0;
    if (!parseWholeNumber(argument, value)) {
        reply(context, "ERROR the balance command takes one whole number (a score, 0 is level)");
        return false;
    }
    target = int32_t(std::clamp<int64_t>(value, -100000, 100000));
    return true;
}

// The game's stones by colour, black to move when both have as many.
StoneSet gameStones(const GameContext& context) {
    const Position& pos = context.position;
    StoneSet stones;
    uint32_t black = pos.blackColour;
    if (black != COLOUR_X && black != COLOUR_O) {
        // Nothing said who is black: the colour of the first stone.
        black = pos.stoneCount > 0 ? colourOf(pos.history[0]) : COLOUR_X;
    }
    for (uint32_t i = 0; i < pos.stoneCount; ++i) {
        const MoveWord stone = pos.history[i];
        (colourOf(stone) == black ? stones.black : stones.white).push_back(cellOf(stone));
    }
    stones.blackToMove = stones.black.size() <= stones.white.size();
    return stones;
}

void startBalance(GameContext& context, const char* argument, JobKind kind) {
    int32_t target = 0;
    if (!readTarget(context, argument, target)) return;
    job.kind = kind;
    job.stones = gameStones(context);
    job.target = target;
    startJob(context);
}

}  // namespace

void handleSwap2Board(GameContext& context) {
    context.position.yixinMode = 1;
    std::vector<uint32_t> cells;
    bool offBoard = false;
    for (;;) {
        std::string line = readProtocolLine(context);
        if (line.find("DONE") != std::string::npos) break;
        std::vector<uint32_t> numbers = parseNumberList(line);
        if (numbers.size() != 2) {
            reply(context, "ERROR x,y or DONE expected after SWAP2BOARD");
            return;
        }
        if (!onBoard(context, numbers[0], numbers[1])) offBoard = true;
        else cells.push_back(numbers[0] * 32 + numbers[1]);
    }
    if (offBoard) {
        reply(context, "ERROR bad coordinates");
        return;
    }
    const std::string problem = openingProblem(context, cells);
    if (!problem.empty()) {
        reply(context, "ERROR %s", problem.c_str());
        return;
    }
    job.kind = JobKind::SWAP2;
    job.cells = cells;
    startJob(context);
}

void handleYxBalanceOne(GameContext& context, const char* argument) {
    context.position.yixinMode = 1;
    startBalance(context, argument, JobKind::BALANCE_ONE);
}

void handleYxBalanceTwo(GameContext& context, const char* argument) {
    context.position.yixinMode = 1;
    startBalance(context, argument, JobKind::BALANCE_TWO);
}

void stopOpeningJob() {
    jobStopped = true;
    raiseStop();
}

void endOpeningJob() {
    if (!job.running) return;
    stopOpeningJob();
    joinNativeThread(job.thread);
    job.running = false;
}
