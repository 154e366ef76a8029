/*
 * Turns each protocol line into one handler call. runProtocolLoop reads a line, dispatchCommand
 * upper-cases it, lookupCommand finds its command and argument, and the switch runs the handler on
 * this same thread. The loop goes on until dispatchCommand returns false. The context's searching
 * flag, which a job's thread clears when it is done, decides whether commands other than END and
 * YXSTOP are let through.
 */
#include "front/protocol.h"

#include "front/arguments.h"
#include "front/commands.h"
#include "front/game_context.h"
#include "front/line_reader.h"
#include "front/log.h"
#include "front/opening_commands.h"
#include "front/output.h"
#include "front/settings.h"
#include "front/yixin.h"

const CommandEntry COMMAND_TABLE[COMMAND_TABLE_SIZE] = {
    {"ABOUT", CMD_ABOUT},
    {"BEGIN", CMD_BEGIN},
    {"END", CMD_END},
    {"EVAL", CMD_EVAL},
    {"TURN", CMD_TURN},
    {"TURN_SWAP", CMD_TURN_SWAP},
    {"TAKEBACK", CMD_TAKEBACK},
    {"BOARD", CMD_BOARD},
    {"BOARD_SWAP", CMD_BOARD_SWAP},
    {"PLAY", CMD_PLAY},
    {"START", CMD_START},
    {"RESTART", CMD_RESTART},
    {"INFO", CMD_INFO},
    {"PARAMS", CMD_PARAMS},
    {"YXBLOCK", CMD_YXBLOCK},
    {"YXBLOCKRESET", CMD_YXBLOCKRESET},
    {"YXBLOCKUNDO", CMD_YXBLOCKUNDO},
    {"YXBOARD", CMD_YXBOARD},
    {"YXHASHCLEAR", CMD_YXHASHCLEAR},
    {"YXNBEST", CMD_YXNBEST},
    {"YXSHOWFORBID", CMD_YXSHOWFORBID},
    {"YXSHOWINFO", CMD_YXSHOWINFO},
    {"YXSTOP", CMD_YXSTOP},
    {"YXSWAP2STEP2", CMD_YXSWAP2STEP2},
    {"SWAP2BOARD", CMD_SWAP2BOARD},
    {"YXBALANCEONE", CMD_YXBALANCEONE},
    {"YXBALANCETWO", CMD_YXBALANCETWO},
};

// The check after the word keeps TURN from matching "TURN_SWAP 7,7": the character at index 4 is
// an underscore, not a space. So the table may list a word before a longer one that begins with
// it. The comparison is case-sensitive and relies on the caller's upper-casing.
bool matchCommandWord(std::string_view line, const char* word) {
    std::string_view w(word);
    if (line.substr(0, w.size()) != w) return false;
    // The index is in range here: a line shorter than the word has already failed the comparison,
    // and one of equal length ends the test first.
    return line.size() == w.size() || line[w.size()] == ' ';
}

LookedUpCommand lookupCommand(std::string_view line) {
    for (const CommandEntry& entry : COMMAND_TABLE) {
        if (matchCommandWord(line, entry.word))
            return {entry.id, trimSpaces(line.substr(std::string_view(entry.word).size()))};
    }
    return {CMD_UNKNOWN, std::string()};
}

// The line is taken by value because it is upper-cased in place. Handlers and the echoed replies
// therefore see capitals, whatever case the manager sent.
bool dispatchCommand(GameContext& context, std::string line) {
    upperCase(line);
    LookedUpCommand command = lookupCommand(line);
    // Points into command's own string, so it is valid only until this call returns; a handler
    // that starts a job must copy what the job needs.
    const char* argument = command.argument.c_str();

    // This comes before the switch, so an unknown word during a search gets this message too, not
    // UNKNOWN. A refused block command reads none of its following lines; each of them comes back
    // through here as a command of its own.
    if (context.searching.load() && command.id != CMD_END && command.id != CMD_YXSTOP) {
        LOG_DEBUG_RECORD("refused while searching: \"%s\"", line.c_str());
        reply(context, "MESSAGE : BAD COMMAND %s IN SEARCH MODE", line.c_str());
        return true;
    }

    switch (command.id) {
        case CMD_ABOUT: reply(context, "%s", ABOUT_LINE); break;
        case CMD_BEGIN: handleBegin(context); break;
        case CMD_BOARD: handleBoard(context, false); break;
        case CMD_BOARD_SWAP: handleBoard(context, true); break;
        case CMD_END: handleEnd(context); return false;
        case CMD_EVAL: handleEval(context); break;
        case CMD_INFO: handleInfo(context, argument); break;
        // Accepted without an answer, where an unlisted word would get UNKNOWN.
        case CMD_PARAMS: break;
        case CMD_PLAY: handlePlay(context, argument); break;
        case CMD_RESTART: handleRestart(context); break;
        case CMD_START: handleStart(context, argument); break;
        case CMD_TAKEBACK: handleTakeback(context, argument); break;
        case CMD_TURN: handleTurn(context, argument, false); break;
        case CMD_TURN_SWAP: handleTurn(context, argument, true); break;
        case CMD_UNKNOWN:
            LOG_DEBUG_RECORD("unknown command line \"%s\"", line.c_str());
            reply(context, "UNKNOWN %s", line.c_str());
            break;
        case CMD_YXBLOCK: handleYxBlock(context); break;
        case CMD_YXBLOCKRESET: handleYxBlockReset(context); break;
        case CMD_YXBLOCKUNDO: handleYxBlockUndo(context); break;
        case CMD_YXBOARD: handleYxBoard(context); break;
        case CMD_YXHASHCLEAR: handleYxHashClear(context); break;
        case CMD_YXNBEST: handleYxNBest(context, argument); break;
        case CMD_YXSHOWFORBID: handleYxShowForbid(context); break;
        case CMD_YXSHOWINFO: handleYxShowInfo(context); break;
        case CMD_YXSTOP: handleYxStop(context); break;
        case CMD_YXSWAP2STEP2: handleYxSwap2Step2(context); break;
        case CMD_SWAP2BOARD: handleSwap2Board(context); break;
        case CMD_YXBALANCEONE: handleYxBalanceOne(context, argument); break;
        case CMD_YXBALANCETWO: handleYxBalanceTwo(context, argument); break;
    }
    return true;
}

void runProtocolLoop(GameContext& context) {
    // The body is empty because the condition does the work. A handler such as handleSwap2Board
    // reads its block's lines itself, so the next read here starts after them.
    while (dispatchCommand(context, readProtocolLine(context))) {
    }
}
