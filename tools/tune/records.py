#!/usr/bin/python3
"""The kept self-play records: compressed chunks under data/selfplay/<set>/
and the manifest data/selfplay/MANIFEST.tsv, a line per chunk.

A chunk is a record of datagen.py (one game a line: index, rule, opening
stones, result, reason, moves), compressed with Python's lzma, holding only
the games that give positions (no dropped games, no faults), in the order of
their indices, and at most CHUNK_LIMIT bytes. A chunk is never rewritten or
deleted: each generator run adds chunks of its own. Its name says which games
it holds: <seed>-<first>-<last>.tsv.xz, game indices first..last of that
seed (the games of a run are drawn from the seed, the rule and the index
alone, so two chunks whose ranges overlap would hold the same games).

    records.py check [--sample N]        the manifest against the chunks
    records.py cat SET|CHUNK...          the plain records, streamed to stdout
    records.py summary                   chunks, games and positions per set
    records.py import RECORD --commit C --bench N --command TEXT --seed S
                     --first I --last J --wall SECONDS --workers W [--date D]

`check` is what CI runs: every manifest line names a chunk that exists and
every chunk has its line, no two ranges of a set overlap, every chunk
decompresses and its games and positions are the manifest's, its lines lie
in its range; and a sample of games of every chunk (--sample, every game
with 0) replays legally under its rule to its stated result.
"""
import argparse
import datetime
import io
import lzma
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DATA = os.path.join(ROOT, "data", "selfplay")
sys.path.insert(0, os.path.join(ROOT, "tools", "match"))

import referee  # noqa: E402

# A chunk's largest size in bytes: a run that makes more writes more chunks.
CHUNK_LIMIT = 4 * 1024 * 1024
# xz's default level: on the records its stronger levels save less than a
# percent, and cost far more memory.
PRESET = 6

COLUMNS = ("file", "set", "rule", "commit", "bench", "seed", "first", "last", "games", "dropped", "positions",
           "wall_s", "workers", "date", "command")
KEPT_RESULTS = ("1-0", "0-1", "1/2-1/2")


def set_of_rule(rule):
    """The set (folder) of a record's rule value: renju, freestyle or standard."""
    return referee.RULE_NAMES[referee.rule_from_info(rule)]


def chunk_name(seed, first, last):
    return "%d-%d-%d.tsv.xz" % (seed, first, last)


def manifest_path(data):
    return os.path.join(data, "MANIFEST.tsv")


def read_manifest(data=DATA):
    """The manifest's lines as dicts (numbers as ints), in the file's order."""
    path = manifest_path(data)
    if not os.path.exists(path):
        return []
    rows = []
    with open(path, encoding="utf-8") as manifest:
        header = manifest.readline().rstrip("\n").split("\t")
        if tuple(header) != COLUMNS:
            raise ValueError("%s: the header is not %s" % (path, "\t".join(COLUMNS)))
        for number, line in enumerate(manifest, 2):
            fields = line.rstrip("\n").split("\t")
            if len(fields) != len(COLUMNS):
                raise ValueError("%s:%d: %d fields, not %d" % (path, number, len(fields), len(COLUMNS)))
            row = dict(zip(COLUMNS, fields))
            for key in ("rule", "bench", "seed", "first", "last", "games", "dropped", "positions", "wall_s",
                        "workers"):
                if not row[key].isascii() or not row[key].isdigit():
                    raise ValueError("%s:%d: %s is not a whole number: %r" % (path, number, key, row[key]))
                row[key] = int(row[key])
            row["line"] = number
            rows.append(row)
    return rows


def append_manifest(rows, data=DATA):
    """Adds lines to the manifest (written with its header when new)."""
    path = manifest_path(data)
    new = not os.path.exists(path)
    os.makedirs(data, exist_ok=True)
    with open(path, "a", encoding="utf-8") as manifest:
        if new:
            manifest.write("\t".join(COLUMNS) + "\n")
        for row in rows:
            fields = [str(row[key]) for key in COLUMNS]
            if any("\t" in field or "\n" in field for field in fields):
                raise ValueError("a manifest field holds a tab or a line break: %r" % fields)
            manifest.write("\t".join(fields) + "\n")


def next_seed(set_name, data=DATA, floor=1):
    """The seed a new run of the set starts with: one past the largest the
    manifest names for the set (runs take a seed each, from index 0)."""
    seeds = [row["seed"] for row in read_manifest(data) if row["set"] == set_name]
    return max(seeds + [floor - 1]) + 1


def parse_game(line):
    """(index, rule, stones, result, reason, moves) of a record line, or None."""
    fields = line.rstrip("\n").split("\t")
    if len(fields) != 6 or not fields[0].isdigit() or not fields[2].isdigit():
        return None
    return int(fields[0]), fields[1], int(fields[2]), fields[3], fields[4], fields[5].split()


def positions_of(game):
    """The searched moves of a parsed game: the positions it gives the fits."""
    return len(game[5]) - game[2]


def compress(lines):
    return lzma.compress("".join(lines).encode("utf-8"), preset=PRESET)


def split_into_chunks(games, limit=CHUNK_LIMIT):
    """[(first index, last index, compressed bytes)] for record lines sorted by
    index, each at most `limit` bytes: a part too large is split in two at a
    game and each half compressed again."""
    if not games:
        return []
    data = compress(line for _, line in games)
    if len(data) <= limit:
        return [(games[0][0], games[-1][0], data)]
    if len(games) == 1:
        raise ValueError("game %d alone compresses to more than %d bytes" % (games[0][0], limit))
    half = len(games) // 2
    return split_into_chunks(games[:half], limit) + split_into_chunks(games[half:], limit)


def write_run(set_name, seed, first, last, lines, meta, data=DATA, limit=CHUNK_LIMIT):
    """Writes the kept games of a run as new chunks of the set and adds their
    manifest lines; `lines` are the run's record lines (any order; dropped
    games and faults are counted, not kept), first..last the indices the run
    took. `meta` gives rule, commit, bench, wall_s, workers, date and command.
    Returns the manifest rows written."""
    kept, dropped = [], 0
    for line in lines:
        game = parse_game(line)
        if game is None or not first <= game[0] <= last:
            raise ValueError("not a game of indices %d..%d: %r" % (first, last, line[:80]))
        if game[3] in KEPT_RESULTS:
            kept.append((game[0], line if line.endswith("\n") else line + "\n", positions_of(game)))
        else:
            dropped += 1
    kept.sort()
    if len({index for index, _, _ in kept}) != len(kept):
        raise ValueError("a game index comes twice")
    folder = os.path.join(data, set_name)
    os.makedirs(folder, exist_ok=True)
    taken = [(row["seed"], row["first"], row["last"]) for row in read_manifest(data) if row["set"] == set_name]
    if any(s == seed and a <= last and first <= b for s, a, b in taken):
        raise ValueError("seed %d, games %d..%d: the range overlaps a kept chunk of %s" % (seed, first, last, set_name))
    parts = split_into_chunks([(index, line) for index, line, _ in kept], limit)
    rows = []
    for number, (part_first, part_last, payload) in enumerate(parts):
        # The first chunk starts at the run's first index and the last ends at
        # its last: the whole range is taken, kept games or not.
        low = first if number == 0 else part_first
        high = last if number == len(parts) - 1 else parts[number + 1][0] - 1
        name = chunk_name(seed, low, high)
        path = os.path.join(folder, name)
        if os.path.exists(path):
            raise ValueError("%s exists: chunks are never rewritten" % path)
        with open(path + ".tmp", "wb") as out:
            out.write(payload)
        os.replace(path + ".tmp", path)
        in_part = [k for k in kept if low <= k[0] <= high]
        row = dict(meta)
        row.update({"file": "%s/%s" % (set_name, name), "set": set_name, "seed": seed, "first": low, "last": high,
                    "games": len(in_part), "positions": sum(k[2] for k in in_part),
                    "dropped": dropped if number == 0 else 0})
        rows.append(row)
    append_manifest(rows, data)
    return rows


def chunk_lines(path):
    """The lines of a chunk, decompressed as they are read."""
    with lzma.open(path, "rt", encoding="utf-8") as chunk:
        for line in chunk:
            yield line


def chunks_of(name, data=DATA):
    """The chunk files a name stands for: a set's every chunk (in the
    manifest's order), a folder's chunks (by name), or the file itself."""
    if os.path.isfile(name):
        return [name]
    if os.path.isdir(name):
        return sorted(os.path.join(name, entry) for entry in os.listdir(name) if entry.endswith(".tsv.xz"))
    if name.endswith(".tsv.xz") and os.path.isfile(os.path.join(data, name)):
        return [os.path.join(data, name)]
    rows = [row for row in read_manifest(data) if row["set"] == name]
    if not rows:
        raise ValueError("%s is neither a chunk nor a set of the manifest" % name)
    return [os.path.join(data, row["file"]) for row in rows]


def replay_problem(game):
    """Why a parsed game does not replay legally to its result, or None."""
    index, rule, stones, result, reason, tokens = game
    try:
        rule_id = referee.rule_from_info(rule)
    except ValueError as error:
        return str(error)
    board, colour = referee.Board(15), referee.BLACK
    outcome, last_score = None, None
    for number, token in enumerate(tokens):
        if outcome is not None:
            return "a move after the game ended: %s" % token
        fields = token.split(":")
        cell = fields[0].split(",")
        if len(cell) != 2 or not all(c.isascii() and c.isdigit() for c in cell):
            return "not a cell: %s" % token
        x, y = int(cell[0]), int(cell[1])
        if not board.inside(x, y) or board.at(x, y) != referee.EMPTY:
            return "move %d (%s) is off the board or on a stone" % (number + 1, token)
        if number < stones:
            if len(fields) != 1:
                return "an opening stone with a score: %s" % token
            board.put(x, y, colour)
        else:
            if len(fields) != 3 or not fields[2].isdigit():
                return "not x,y:score:depth: %s" % token
            last_score = fields[1]
            verdict = referee.judge_move(board, x, y, colour, rule_id)
            outcome = verdict.outcome
        colour = referee.other(colour)
    mover = referee.other(colour)  # the side that made the last move
    mover_won = "1-0" if mover == referee.BLACK else "0-1"
    if outcome == "loss":
        # Black's forbidden move loses under renju: the referee must call it so.
        if reason != verdict.reason or mover_won == result:
            return "%s (%s), but the last move is %s" % (result, reason, verdict.reason)
    elif reason == "five":
        if outcome != "win" or result != mover_won:
            return "%s by a five, but the last move makes none for the winner" % result
    elif reason.startswith("proven"):
        # The last search found a forced win for the side that moved, or a
        # forced loss.
        mover_lost = "0-1" if mover_won == "1-0" else "1-0"
        proven = last_score is not None and ((last_score.startswith("+M") and result == mover_won) or
                                             (last_score.startswith("-M") and result == mover_lost))
        if outcome is not None or not proven or reason != "proven " + last_score:
            return "%s %s, but the last move's score is %s" % (result, reason, last_score)
    elif reason == "board full":
        if result != "1/2-1/2" or len(tokens) != 15 * 15:
            return "a draw with the board not full"
    else:
        return "unknown reason %r" % reason
    return None


def check(data=DATA, sample=50, out=sys.stdout):
    """Every problem of the kept records, as a list of texts (empty: all
    hold). Prints a line per chunk."""
    problems = []
    try:
        rows = read_manifest(data)
    except ValueError as error:
        return [str(error)]
    listed = set()
    for row in rows:
        listed.add(row["file"])
        expected = "%s/%s" % (row["set"], chunk_name(row["seed"], row["first"], row["last"]))
        if row["file"] != expected:
            problems.append("manifest line %d: %s should be named %s" % (row["line"], row["file"], expected))
    on_disk = set()
    if os.path.isdir(data):
        for folder in sorted(os.listdir(data)):
            if os.path.isdir(os.path.join(data, folder)):
                for name in os.listdir(os.path.join(data, folder)):
                    if name.endswith(".tsv.xz"):
                        on_disk.add("%s/%s" % (folder, name))
    for name in sorted(on_disk - listed):
        problems.append("%s has no manifest line" % name)
    for name in sorted(listed - on_disk):
        problems.append("the manifest names %s, which is not there" % name)
    if len(listed) != len(rows):
        problems.append("a chunk has more than one manifest line")
    for a in range(len(rows)):
        for b in range(a):
            x, y = rows[a], rows[b]
            if x["set"] == y["set"] and x["seed"] == y["seed"] and x["first"] <= y["last"] and y["first"] <= x["last"]:
                problems.append("%s and %s take the same games of seed %d" % (y["file"], x["file"], x["seed"]))
    for row in rows:
        if row["file"] not in on_disk:
            continue
        problems += check_chunk(data, row, sample, out)
    return problems


def check_chunk(data, row, sample, out):
    path = os.path.join(data, row["file"])
    where = row["file"]
    problems = []
    if os.path.getsize(path) > CHUNK_LIMIT:
        problems.append("%s is larger than %d bytes" % (where, CHUNK_LIMIT))
    games = positions = replayed = 0
    previous = -1
    try:
        for number, line in enumerate(chunk_lines(path), 1):
            game = parse_game(line)
            if game is None:
                problems.append("%s:%d: not a record line" % (where, number))
                continue
            index = game[0]
            if not row["first"] <= index <= row["last"]:
                problems.append("%s:%d: game %d is outside %d..%d" % (where, number, index, row["first"], row["last"]))
            if index <= previous:
                problems.append("%s:%d: game %d is not after game %d" % (where, number, index, previous))
            previous = index
            if game[3] not in KEPT_RESULTS:
                problems.append("%s:%d: a %s game is kept" % (where, number, game[3]))
            if game[1] not in ("0", "1", "2", "4") or set_of_rule(game[1]) != row["set"] or int(game[1]) != row["rule"]:
                problems.append("%s:%d: rule %s in a chunk of rule %d" % (where, number, game[1], row["rule"]))
            games += 1
            positions += positions_of(game)
            # Every game when the sample is 0, else about `sample` spread over
            # the chunk (the manifest's count says how far apart).
            if sample == 0 or number % max(1, row["games"] // sample) == 0:
                why = replay_problem(game)
                replayed += 1
                if why:
                    problems.append("%s:%d: game %d: %s" % (where, number, index, why))
    except (lzma.LZMAError, EOFError, UnicodeDecodeError) as error:
        problems.append("%s does not decompress: %s" % (where, error))
        return problems
    if (games, positions) != (row["games"], row["positions"]):
        problems.append("%s holds %d games and %d positions; the manifest says %d and %d"
                        % (where, games, positions, row["games"], row["positions"]))
    print("%s: %d games, %d positions, %d replayed" % (where, games, positions, replayed), file=out)
    return problems


def summary(data=DATA, out=sys.stdout):
    totals = {}
    for row in read_manifest(data):
        entry = totals.setdefault(row["set"], [0, 0, 0, 0, 0.0])
        entry[0] += 1
        entry[1] += row["games"]
        entry[2] += row["positions"]
        entry[3] += os.path.getsize(os.path.join(data, row["file"]))
        entry[4] += row["wall_s"] * row["workers"] / 3600.0
    print("set\tchunks\tgames\tpositions\tbytes\tbytes/game\tbytes/position\tcore-hours", file=out)
    for name, (chunks, games, positions, size, hours) in sorted(totals.items()):
        print("%s\t%d\t%d\t%d\t%d\t%.1f\t%.2f\t%.1f" % (name, chunks, games, positions, size, size / max(games, 1),
                                                       size / max(positions, 1), hours), file=out)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", default=DATA, help="the records' folder (default data/selfplay)")
    commands = parser.add_subparsers(dest="action", required=True)
    checking = commands.add_parser("check", help="the manifest against the chunks")
    checking.add_argument("--sample", type=int, default=50, help="games replayed a chunk (0: every game)")
    catting = commands.add_parser("cat", help="the plain records of sets or chunks on stdout")
    catting.add_argument("names", nargs="+")
    commands.add_parser("summary", help="chunks, games and positions per set")
    importing = commands.add_parser("import", help="a record of datagen.py as new chunks")
    importing.add_argument("record", help="a record (plain, or .xz), journal order or sorted")
    for option in ("commit", "command", "date"):
        importing.add_argument("--" + option, required=option != "date")
    for option in ("bench", "seed", "first", "last", "wall", "workers"):
        importing.add_argument("--" + option, type=int, required=True)
    args = parser.parse_args(argv)

    if args.action == "check":
        problems = check(args.data, args.sample)
        for problem in problems:
            print("PROBLEM: " + problem)
        print("%d problems" % len(problems))
        return 1 if problems else 0
    if args.action == "cat":
        stdout = io.TextIOWrapper(sys.stdout.buffer, encoding="utf-8", write_through=False)
        try:
            for name in args.names:
                for path in chunks_of(name, args.data):
                    for line in chunk_lines(path):
                        stdout.write(line)
            stdout.flush()
        except BrokenPipeError:
            return 0
        return 0
    if args.action == "summary":
        summary(args.data)
        return 0
    opener = lzma.open if args.record.endswith(".xz") else open
    with opener(args.record, "rt", encoding="utf-8") as record:
        lines = [line for line in record if line.strip() and not line.startswith("#")]
    rules = {parse_game(line)[1] for line in lines if parse_game(line)}
    if len(rules) != 1:
        raise SystemExit("the record holds games of rules %s: one rule a run" % sorted(rules))
    rule = rules.pop()
    meta = {"rule": int(rule), "commit": args.commit, "bench": args.bench, "wall_s": args.wall,
            "workers": args.workers, "date": args.date or datetime.date.today().isoformat(),
            "command": args.command}
    rows = write_run(set_of_rule(rule), args.seed, args.first, args.last, lines, meta, args.data)
    for row in rows:
        print("%s: %d games, %d positions, %d dropped" % (row["file"], row["games"], row["positions"], row["dropped"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
