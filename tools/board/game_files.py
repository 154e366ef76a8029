"""The game files a board page opens and saves, in three formats:

  list   the board's own move list, one item a line or several on a line:

             # comments
             size 15
             rule 2
             setup 4
             7,7 8,8 7,8 8,7 9,9 ...

         moves x,y in protocol coordinates (from 0, x across, y down);
         `size` (5 to 20) and `rule` (the INFO RULE value: 0, 1, 2 or 4)
         default to the page's; `setup` (default 0) counts the leading
         stones of a set-up position.
  psq    the tournament manager's record: a header `Piskvorky 15x15, 11:11, 0`
         (the board's size; it must be square), then one move a line `x,y,t`
         with x and y from 1 (column from the left, row from the top) and t
         the time in ms. The first line that is not a move ends them; the
         lines after (program names, a result) are not read. The rule is not
         in the file: the page's is used.
  moves  the players' move string `h8i9j10`: each move a letter for the
         column (a the leftmost, no letter skipped) and a number for the row
         counted up from the bottom (1 the bottom row); letters in either
         case, spaces and commas between moves allowed. The size and the
         rule are the page's.

Numbers are written in the digits 0 to 9 only: str.isdigit and \\d take
other characters too (superscripts, full-width and other scripts' digits),
which int() cannot read or reads as other numbers.

read_game gives the game a text describes, its moves judged as they are
played, or raises GameError naming the line (for move strings, the move's
number) and the fault; it never touches any other game. write_game writes
one in a format. Faults name the moves as the file writes them.
"""

import re

from game import MAX_SIZE, MIN_SIZE, Game, GameError, check_rule, check_size

import referee  # noqa: E402  (found through game's path to tools/match)

FORMATS = ("list", "psq", "moves")
# A game file is at most this long; the page sends loaded files as text.
MAX_GAME_TEXT = 64 * 1024
LETTERS = "abcdefghijklmnopqrstuvwxyz"

_WHOLE = re.compile(r"[0-9]{1,4}")
_LIST_MOVE = re.compile(r"^([0-9]{1,2}),([0-9]{1,2})$")
_PSQ_HEADER = re.compile(r"^piskvorky\s+([0-9]{1,4})\s*x\s*([0-9]{1,4})\b", re.IGNORECASE)
_PSQ_MOVE = re.compile(r"^([0-9]{1,4}),([0-9]{1,4})(?:,(-?[0-9]{1,10}))?$")
# A row's number followed by a digit of any script is no move (\d: any).
_STRING_MOVE = re.compile(r"([A-Za-z])([0-9]{1,2})(?!\d)")
_STRING_GAP = re.compile(r"[\s,]*")


def _plain_cells(text):
    """A game message with its cells ({x,y}, for the page) written x,y, as a
    file writes them."""
    return re.sub(r"\{([0-9]+,[0-9]+)\}", r"\1", text)


def cell_name(x, y, size):
    """The players' name of the cell (x, y): h8 for 7,7 on 15x15."""
    return "%s%d" % (LETTERS[x], size - y)


def write_game(game, form="list"):
    """The game as the text of a file in `form`."""
    if form == "psq":
        lines = ["Piskvorky %dx%d, 11:11, 0" % (game.size, game.size)]
        lines.extend("%d,%d,0" % (x + 1, y + 1) for x, y in game.moves)
        return "\n".join(lines) + "\n"
    if form == "moves":
        return "".join(cell_name(x, y, game.size) for x, y in game.moves) + "\n"
    if form != "list":
        raise GameError("a game is saved as %s" % ", ".join(FORMATS))
    lines = ["# Pebblon board game: %s, %d moves" % (referee.RULE_NAMES[game.rule], len(game.moves)),
             "size %d" % game.size, "rule %d" % game.rule_value]
    if game.setup:
        lines.append("setup %d" % game.setup)
    for start in range(0, len(game.moves), 10):
        lines.append(" ".join("%d,%d" % move for move in game.moves[start:start + 10]))
    if game.result is not None:
        lines.append("# %s" % _plain_cells(game.result.text()))
    return "\n".join(lines) + "\n"


def detect_format(text):
    """The format a text is in, judged by its first line that is not blank."""
    first = next((line.strip() for line in text.splitlines() if line.strip()), "")
    if first.lower().startswith("piskvorky"):
        return "psq"
    if re.match(r"^[A-Za-z][0-9]", first):
        return "moves"
    return "list"


def read_game(text, size=15, rule_value=2, form="auto"):
    """The game a file's text describes; `size` and `rule_value` are the
    page's, for what the file does not say. GameError names the first fault."""
    if not isinstance(text, str):
        raise GameError("a game file is text")
    if len(text) > MAX_GAME_TEXT:
        raise GameError("a game file is at most %d KiB" % (MAX_GAME_TEXT // 1024))
    if not text.strip():
        raise GameError("the file is empty: there is no game in it")
    check_size(size)
    check_rule(rule_value)
    if form == "auto":
        form = detect_format(text)
    readers = {"list": _read_list, "psq": _read_psq, "moves": _read_moves}
    if form not in readers:
        raise GameError("a game is read as %s" % ", ".join(FORMATS))
    return readers[form](text, size, rule_value)


def _replay(game, moves):
    """Plays (x, y, token, place) in turn, judging each; GameError names the
    place and the token of the first move that cannot be played."""
    ended = None
    for x, y, token, place in moves:
        if ended is not None:
            raise GameError("%s: %s comes after the end of the game (%s)" % (place, token, ended))
        if not (0 <= x < game.size and 0 <= y < game.size):
            raise GameError("%s: %s is off the %dx%d board" % (place, token, game.size, game.size))
        if game.board.at(x, y) != referee.EMPTY:
            raise GameError("%s: %s is already taken" % (place, token))
        colour = "black" if game.to_move() == referee.BLACK else "white"
        verdict = game.play(x, y)
        number = len(game.moves) - game.setup
        if verdict.outcome == "win":
            ended = "move %d, %s, made a %s five" % (number, token, colour)
        elif verdict.outcome == "loss":
            ended = "move %d, %s, was black's %s" % (number, token, verdict.reason)
        elif game.result is not None:
            ended = game.result.reason
    return game


def _read_list(text, size, rule_value):
    setup = 0
    moves = []
    for number, line in enumerate(text.splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        key = words[0].lower()
        if key in ("size", "rule", "setup"):
            if len(words) != 2 or not _WHOLE.fullmatch(words[1]):
                raise GameError("line %d: '%s' needs one whole number in the digits 0 to 9" % (number, key))
            if moves:
                raise GameError("line %d: '%s' must come before the moves" % (number, key))
            value = int(words[1])
            try:
                if key == "size":
                    size = check_size(value)
                elif key == "rule":
                    rule_value = check_rule(value)
                else:
                    setup = value
            except GameError as error:
                raise GameError("line %d: %s" % (number, error))
            continue
        for word in words:
            found = _LIST_MOVE.match(word)
            if not found:
                raise GameError("line %d: %r is not a move x,y" % (number, word[:20]))
            moves.append((int(found.group(1)), int(found.group(2)), word, "line %d" % number))
    game = Game(size, rule_value)
    if setup > len(moves):
        raise GameError("setup counts %d stones but the list has %d moves" % (setup, len(moves)))
    if setup:
        stones = [(x, y) for x, y, _, _ in moves[:setup]]
        for x, y, token, place in moves[:setup]:
            if not (0 <= x < size and 0 <= y < size):
                raise GameError("%s: %s is off the %dx%d board" % (place, token, size, size))
        try:
            game.set_up([list(m) for m in stones[0::2]], [list(m) for m in stones[1::2]])
        except GameError as error:
            raise GameError("the set-up stones: %s" % _plain_cells(str(error)))
    return _replay(game, moves[setup:])


def _read_psq(text, size, rule_value):
    lines = text.splitlines()
    start = next(index for index, line in enumerate(lines) if line.strip())
    header = _PSQ_HEADER.match(lines[start].strip())
    if not header:
        raise GameError("line %d: a .psq record starts with a line like 'Piskvorky 15x15, 11:11, 0'" % (start + 1))
    width, height = int(header.group(1)), int(header.group(2))
    if width != height:
        raise GameError("line %d: the board is %dx%d; only square boards are played" % (start + 1, width, height))
    if not MIN_SIZE <= width <= MAX_SIZE:
        raise GameError("line %d: the board is %dx%d; its size must lie between %d and %d"
                        % (start + 1, width, width, MIN_SIZE, MAX_SIZE))
    moves = []
    for number, line in enumerate(lines[start + 1:], start + 2):
        compact = re.sub(r"\s+", "", line)
        found = _PSQ_MOVE.match(compact)
        if not found:
            head, comma, _ = compact.partition(",")
            if comma and head.isdigit():    # digits of any kind: a bad move, not the moves' end
                raise GameError("line %d: %r is not a move x,y,t" % (number, line.strip()[:20]))
            break    # the moves have ended: what follows is not read
        x, y = int(found.group(1)), int(found.group(2))
        moves.append((x - 1, y - 1, "%d,%d" % (x, y), "line %d" % number))
    return _replay(Game(width, rule_value), moves)


def _read_moves(text, size, rule_value):
    moves = []
    position = _STRING_GAP.match(text).end()
    while position < len(text):
        number = len(moves) + 1
        found = _STRING_MOVE.match(text, position)
        if not found:
            word = re.match(r"[^\s,]*", text[position:]).group(0)[:12]
            raise GameError("move %d: %r is not a move like h8" % (number, word))
        letter, row = found.group(1).lower(), int(found.group(2))
        token = letter + found.group(2)
        moves.append((LETTERS.index(letter), size - row if row >= 1 else size, token, "move %d" % number))
        position = _STRING_GAP.match(text, found.end()).end()
    return _replay(Game(size, rule_value), moves)
