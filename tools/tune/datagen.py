#!/usr/bin/python3
"""Self-play records for fitting the evaluation. With --workers 1 (and no
--scheduler) the games are played in this process, one after another;
otherwise as tasks of a Dask cluster: a local one with --workers workers,
or the cluster whose scheduler --scheduler names (every machine of it must
have the engine and this checkout at the same paths).

    /usr/bin/python3 tools/tune/datagen.py --engine build/pbrain-pebblon \\
        --rule 2 --games 20000 --nodes 12000 --seed 1 --out build-tune/renju.tsv
    /usr/bin/python3 tools/tune/datagen.py --engine build/pbrain-pebblon \\
        --rule 2 --minutes 60 --nodes 10000 --workers 1 --keep

Game i of a job is drawn from the seed, the rule and i alone: its opening
(a random short opening near the centre), and the node budget of each of
its moves (--nodes, perturbed by up to --jitter either way, so that two
games from one opening part ways). Each worker (or this process) keeps an
engine process a side for all its games (tools/tune/worker_engines.py); a
cluster's worker is given them --batch at a time (a task a game cost the
scheduler and the worker more than a tenth of what the engines spent); a
game starts with a cleared hash table, at a fixed node count a move, so it
is the same game on any machine and whatever the number of workers. A game
whose first search already calls the opening decisive (a win found, or a
score beyond --balance) is dropped: the record keeps it as dropped and it
gives no positions. A game ends at a five, a forbidden move, a full board,
or as soon as a search finds a forced win or loss for the side that moves
(reason "proven +M<n>" or "proven -M<n>").

The record (tab-separated, one game a line, in the order of the games):
index, rule, stones of the opening, result (1-0, 0-1, 1/2-1/2, dropped or
fault), reason, and the moves: the opening's as x,y, the engines' as
x,y:score:depth, the score and depth of the search that chose the move as
the engine's information line gave them (a quarter of the evaluation's
units; +M5 / -M5 for a win or a loss found). Games finished so far are kept
in OUT.part as they come; a job started again with the same arguments
plays only the games that file lacks or holds as faults (a journal of other
settings is refused), and OUT is written from it, sorted, at the end.

--minutes M stops the job after M minutes: the finished games are kept;
those a cluster has under way then are cut off, while one worker finishes
the game it is playing first. --keep adds the games to the kept
records instead of writing OUT (tools/tune/records.py: new chunks of the
rule's set in data/selfplay and their manifest lines, with the engine's
commit and BENCH node count); its seed is the set's next free one unless
--seed names another, and a kept run that was stopped before it wrote its
chunks (its journal data/selfplay/<set>/<seed>.part) is written first.
"""
import argparse
import contextlib
import fcntl
import json
import os
import random
import re
import shlex
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MATCH_DIR = os.path.normpath(os.path.join(HERE, "..", "match"))

INFO_LINE = re.compile(r"^MESSAGE depth (\d+)-\d+ (?:multipv \d+ )?ev (\S+) ")
RESULTS = ("1-0", "0-1", "1/2-1/2", "dropped", "fault")


class GameSpec:
    """What game `index` of a job is, drawn from the job's seed alone."""

    def __init__(self, index, rule, size, seed, nodes, jitter, min_stones, max_stones, radius):
        self.index = index
        self.rule = rule
        self.size = size
        rng = random.Random("%d/%d/%d" % (seed, rule, index))
        centre = size // 2
        near = [(x, y) for x in range(centre - radius, centre + radius + 1)
                for y in range(centre - radius, centre + radius + 1) if (x, y) != (centre, centre)]
        stones = rng.randint(min_stones, max_stones)
        self.opening = [(centre, centre)] + rng.sample(near, stones - 1)
        # One budget per move a game can have: the same moves whatever happens.
        self.budgets = [max(1, int(round(nodes * (1 + rng.uniform(-jitter, jitter)))))
                        for _ in range(size * size)]


def parse_info(line):
    """(score text, depth) of an information line, or None."""
    found = INFO_LINE.match(line)
    return (found.group(2), int(found.group(1))) if found else None


def decisive(score, balance):
    if "M" in score:
        return True
    return abs(int(score)) > balance


def play_game(task):
    """Plays one game; returns its record line. Runs on a Dask worker, whose
    two engines (tools/tune/worker_engines.py) play every game it is given."""
    for folder in (task["match_dir"], task["tune_dir"]):
        if folder not in sys.path:
            sys.path.insert(0, folder)
    import match as runner  # noqa: E402  (tools/match, found through match_dir)
    import referee  # noqa: E402
    import worker_engines  # noqa: E402

    spec = task["spec"]
    settings = argparse.Namespace(timeout_turn=0, timeout_match=0, rule_value=spec.rule, size=spec.size)
    sides = ((referee.BLACK, "black"), (referee.WHITE, "white"))
    engines = {colour: worker_engines.engine(runner, name, task["engine"], task["cwd"]) for colour, name in sides}
    rule = referee.rule_from_info(spec.rule)
    board = referee.Board(spec.size)
    colour = referee.BLACK
    for x, y in spec.opening:
        board.put(x, y, colour)
        colour = referee.other(colour)
    tokens = ["%d,%d" % move for move in spec.opening]
    moves = list(spec.opening)
    result, reason = "1/2-1/2", "board full"
    told = {referee.BLACK: False, referee.WHITE: False}
    try:
        for engine in engines.values():
            # What the last game left in the hash table would make this game
            # depend on the one before; cleared, it is the game a fresh
            # process plays.
            if engine.alive():
                engine.send("YXHASHCLEAR")
            engine.new_game(settings, task["start_timeout"])
        for budget in spec.budgets:
            if board.full():
                break
            engine = engines[colour]
            lines = ["INFO MAX_NODE %d" % budget]
            if told[colour]:
                lines.append("TURN %d,%d" % moves[-1])
            else:
                lines.append("BOARD")
                stone = referee.BLACK
                for x, y in moves:
                    lines.append("%d,%d,%d" % (x, y, 1 if stone == colour else 2))
                    stone = referee.other(stone)
                lines.append("DONE")
                told[colour] = True
            _, reply, info = engine.request_move(lines, task["move_timeout"])
            found = runner.MOVE_PATTERN.match(reply)
            searched = parse_info(info)
            if not found or searched is None:
                result, reason = "fault", "%s said %r after %r" % (engine.name, reply, info)
                break
            score, depth = searched
            if len(moves) == len(spec.opening) and decisive(score, task["balance"]):
                result, reason = "dropped", "the first search gives %s" % score
                break
            x, y = int(found.group(1)), int(found.group(2))
            if not board.inside(x, y) or board.at(x, y) != referee.EMPTY:
                result, reason = "fault", "%s played %d,%d" % (engine.name, x, y)
                break
            verdict = referee.judge_move(board, x, y, colour, rule)
            moves.append((x, y))
            tokens.append("%d,%d:%s:%d" % (x, y, score, depth))
            mover_wins = "1-0" if colour == referee.BLACK else "0-1"
            if verdict.outcome == "win":
                result, reason = mover_wins, "five"
                break
            if verdict.outcome == "loss":
                result, reason = ("0-1" if colour == referee.BLACK else "1-0"), verdict.reason
                break
            if score.startswith(("+M", "-M")):
                # The mover's search found a forced win, or a forced loss:
                # the moves that would follow are forced and teach the fits
                # nothing.
                result = mover_wins if score.startswith("+M") else ("0-1" if mover_wins == "1-0" else "1-0")
                reason = "proven " + score
                break
            colour = referee.other(colour)
    except (runner.EngineFault, runner.EngineTimeout) as error:
        result, reason = "fault", str(error) or "no reply in time"
    if result == "fault":
        # An engine in an unknown state (still searching, or gone) is not
        # trusted with the next game.
        for _, name in sides:
            worker_engines.forget(name, task["engine"], task["cwd"])
    return "\t".join([str(spec.index), str(spec.rule), str(len(spec.opening)), result, reason, " ".join(tokens)])


def play_games(tasks):
    """Plays a run of games one after another on one worker."""
    return [play_game(task) for task in tasks]


def read_journal(path, header):
    """The finished games of a journal, by index. A line cut off at the end
    (a job stopped while writing it) is cut from the file, so that the next
    game's line starts on a line of its own. A journal of other settings
    (its first line is not `header`) is refused: its games are not this
    job's."""
    games = {}
    if not os.path.exists(path):
        return games
    whole = 0
    with open(path, "rb") as journal:
        for number, raw in enumerate(journal):
            if not raw.endswith(b"\n"):
                break
            whole += len(raw)
            line = raw.decode("utf-8", "replace")
            if number == 0 and line.startswith("#"):
                if line.rstrip("\n") != header:
                    raise SystemExit("%s is the journal of another job (%s), not of this one (%s): "
                                     "give another --out, or remove it" % (path, line.strip(), header))
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 6 and fields[0].isdigit() and fields[3] in RESULTS:
                # A fault is played again: an engine that could not start
                # while it was being rebuilt is no reason to lose the game.
                if fields[3] == "fault":
                    games.pop(int(fields[0]), None)
                else:
                    games[int(fields[0])] = line
    if whole < os.path.getsize(path):
        os.truncate(path, whole)
    return games


def write_record(path, header, games, count):
    with open(path + ".tmp", "w", encoding="utf-8") as out:
        out.write(header + "\n")
        for index in range(count):
            if index in games:
                out.write(games[index])
    os.replace(path + ".tmp", path)


def positions_of(line):
    """The engines' moves of a record line: the positions it gives."""
    fields = line.rstrip("\n").split("\t")
    return len(fields[5].split()) - int(fields[2])


def summary(games):
    kept = sum(1 for line in games.values() if line.split("\t")[3] in RESULTS[:3])
    return kept, sum(positions_of(line) for line in games.values())


def engine_signature(engine, cwd):
    """The node count of the engine's BENCH: the search it plays with. No
    time limit: at the lowest priority on a busy machine the fixed search
    can take half an hour, and a limit would end the run before its first
    game."""
    done = subprocess.run(shlex.split(engine) + ["BENCH"], cwd=cwd, capture_output=True, text=True)
    found = re.search(r"Nodes (\d+)", done.stderr + done.stdout)
    if done.returncode != 0 or not found:
        raise SystemExit("the engine's BENCH gave no node count (exit status %d)" % done.returncode)
    return int(found.group(1))


def source_commit():
    """The checkout's commit, marked + when files the engine is built from
    differ from it."""
    root = os.path.normpath(os.path.join(HERE, "..", ".."))
    try:
        commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=root, capture_output=True,
                                text=True, check=True).stdout.strip()
        dirty = subprocess.run(["git", "status", "--porcelain", "--untracked-files=no", "--", "board", "movegen",
                                "search", "front", "platform", "tools/tablegen", "CMakeLists.txt"], cwd=root,
                               capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"
    return commit + ("+" if dirty else "")


RUN_MARK = "# kept run "


def hold_journal(path):
    """The journal of a kept run opened with an exclusive lock, which lasts
    as long as the file stays open (and ends with the process, however it
    ends): the mark of a run still going. None when another run holds it."""
    handle = open(path, "a", encoding="utf-8")
    try:
        fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        handle.close()
        return None
    return handle


def finish_kept_run(journal_path, data, now=None):
    """Writes the games of a kept run's journal as chunks of its set (see
    tools/tune/records.py), then removes the journal. The journal's first
    line holds the run's settings; the wall time runs to `now` (or to the
    journal's last change, for a run that was stopped)."""
    import records
    with open(journal_path, encoding="utf-8") as journal:
        first = journal.readline()
    if not first.startswith(RUN_MARK):
        raise SystemExit("%s is not the journal of a kept run" % journal_path)
    run = json.loads(first[len(RUN_MARK):])
    games = {}
    with open(journal_path, encoding="utf-8") as journal:
        for line in journal:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 6 and fields[0].isdigit() and fields[3] in RESULTS and line.endswith("\n"):
                games[int(fields[0])] = line
    end = now if now is not None else os.path.getmtime(journal_path)
    last = max([run["last"]] + list(games))
    meta = {"rule": run["rule"], "commit": run["commit"], "bench": run["bench"], "workers": run["workers"],
            "wall_s": int(round(max(0.0, end - run["started"]))), "date": run["date"], "command": run["command"]}
    rows = []
    if games:
        rows = records.write_run(run["set"], run["seed"], run["first"], last, list(games.values()), meta, data)
    os.remove(journal_path)
    return rows


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", required=True, help="the engine's command line (one search thread)")
    parser.add_argument("--rule", type=int, choices=(0, 1, 2, 4), default=2)
    parser.add_argument("--size", type=int, default=15)
    parser.add_argument("--games", type=int, help="games of the job, numbered from 0 (default: as many as "
                        "--minutes allow)")
    parser.add_argument("--minutes", type=float, help="stop after this many minutes, keeping the games finished")
    parser.add_argument("--nodes", type=int, default=12000, help="nodes a move (default 12000)")
    parser.add_argument("--jitter", type=float, default=0.1, help="largest change of a move's nodes, as a share")
    parser.add_argument("--seed", type=int, help="the job's seed (default 1; with --keep, the set's next free one)")
    parser.add_argument("--min-stones", type=int, default=3, help="stones of an opening, at least")
    parser.add_argument("--max-stones", type=int, default=6, help="stones of an opening, at most")
    parser.add_argument("--radius", type=int, default=3, help="how far from the centre an opening reaches")
    parser.add_argument("--balance", type=int, default=150,
                        help="a first search's score beyond this (or a win found) drops the game")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 2,
                        help="workers of the local cluster (default: every core)")
    parser.add_argument("--scheduler", help="the address of a running Dask scheduler to use instead")
    parser.add_argument("--batch", type=int, default=8,
                        help="games a task plays one after another (default 8; fewer when the job is short)")
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--out", help="the record to write")
    where.add_argument("--keep", action="store_true",
                       help="add the games to the kept records (data/selfplay) as new chunks of the rule's set")
    parser.add_argument("--data", default=None, help=argparse.SUPPRESS)
    args = parser.parse_args(argv)
    if not 1 <= args.min_stones <= args.max_stones or (2 * args.radius + 1) ** 2 < args.max_stones:
        parser.error("the opening's stones must fit within --radius of the centre")
    if args.nodes < 1 or not 0 <= args.jitter < 1:
        parser.error("--nodes takes a whole number of at least 1, --jitter a share below 1")
    if args.games is None and args.minutes is None:
        parser.error("give --games, --minutes or both")
    if (args.games is not None and args.games < 1) or (args.minutes is not None and not args.minutes > 0):
        parser.error("--games takes a whole number of at least 1, --minutes a time above 0")
    if args.batch < 1:
        parser.error("--batch takes a whole number of at least 1")
    if args.keep and args.size != 15:
        parser.error("the kept records are of 15x15 games")

    # Imported here: the module's functions run on workers that need no more.
    from dask.distributed import Client, LocalCluster, as_completed
    import records
    import worker_engines

    data = args.data or records.DATA
    set_name = records.set_of_rule(args.rule)
    live = []  # seeds of this set's kept runs still going on this checkout
    if args.keep:
        # A run that was stopped before it wrote its chunks writes them now;
        # the journal of a run still going (it holds its lock) is left to it.
        folder = os.path.join(data, set_name)
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            if not name.endswith(".part"):
                continue
            held = hold_journal(os.path.join(folder, name))
            if held is None:
                stem = name[:-len(".part")]
                if stem.isdigit():
                    live.append(int(stem))
                continue
            with held:
                rows = finish_kept_run(os.path.join(folder, name), data)
            for row in rows:
                print("a stopped run's games: %s, %d games, %d positions" % (row["file"], row["games"],
                                                                              row["positions"]), flush=True)
    seed = args.seed
    if seed is None:
        seed = max([records.next_seed(set_name, data)] + [taken + 1 for taken in live]) if args.keep else 1
    if args.keep and any(row["set"] == set_name and row["seed"] == seed for row in records.read_manifest(data)):
        parser.error("seed %d of %s is taken by a kept chunk: leave --seed out to take the next free one"
                     % (seed, set_name))
    if seed in live:
        parser.error("seed %d of %s is taken by a run still going: leave --seed out to take the next free one"
                     % (seed, set_name))
    count = args.games if args.games is not None else 10 ** 9
    header = ("# datagen: rule %d, size %d, seed %d, nodes %d, jitter %g, openings of %d-%d stones within %d, "
              "balance %d" % (args.rule, args.size, seed, args.nodes, args.jitter, args.min_stones,
                              args.max_stones, args.radius, args.balance))
    started_wall = time.time()
    if args.keep:
        journal_path = os.path.join(data, set_name, "%d.part" % seed)
        os.makedirs(os.path.dirname(journal_path), exist_ok=True)
        # The command as given, with the seed it took: it makes these games again.
        given = list(argv if argv is not None else sys.argv[1:])
        if args.seed is None:
            given += ["--seed", str(seed)]
        command = " ".join(["tools/tune/datagen.py"] + [shlex.quote(word) for word in given])
        run = {"header": header, "set": set_name, "rule": args.rule, "seed": seed, "first": 0, "last": 0,
               "commit": source_commit(), "bench": engine_signature(args.engine, os.getcwd()),
               "workers": args.workers, "started": started_wall,
               "date": time.strftime("%Y-%m-%d", time.gmtime(started_wall)), "command": command}
        # Held until the chunks are written: a run started meanwhile on this
        # checkout neither takes this journal for a stopped one nor the seed.
        lock = hold_journal(journal_path)
        if lock is None:
            parser.error("seed %d of %s is taken by a run still going" % (seed, set_name))
        with open(journal_path, "w", encoding="utf-8") as journal:
            journal.write(RUN_MARK + json.dumps(run, sort_keys=True) + "\n")
        games = {}
    else:
        out = os.path.abspath(args.out)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        journal_path = out + ".part"
        games = read_journal(journal_path, header)
        if not os.path.exists(journal_path):
            with open(journal_path, "w", encoding="utf-8") as journal:
                journal.write(header + "\n")
    todo = (index for index in range(count) if index not in games)
    print("seed %d: %s games, %d already played" % (seed, args.games if args.games else "as many as time allows",
                                                     len(games)), flush=True)

    def task(index):
        spec = GameSpec(index, args.rule, args.size, seed, args.nodes, args.jitter,
                        args.min_stones, args.max_stones, args.radius)
        return {"spec": spec, "engine": args.engine, "cwd": os.getcwd(), "match_dir": MATCH_DIR, "tune_dir": HERE,
                "balance": args.balance, "start_timeout": 60.0, "move_timeout": 600.0}

    started = time.monotonic()
    deadline = None if args.minutes is None else started + args.minutes * 60
    played = played_positions = 0
    kept_games, kept_positions = summary(games)
    highest = -1

    def next_indexes(batch):
        nonlocal highest
        indexes = [index for _, index in zip(range(batch), todo)]
        highest = max(indexes + [highest])
        return indexes

    def on_cluster():
        """The finished runs of games, played as tasks of a Dask cluster."""
        cluster = None
        if args.scheduler:
            client = Client(args.scheduler)
        else:
            cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                                   dashboard_address=None)
            client = Client(cluster)
        try:
            # Two tasks a worker in flight: the queue stays short, and a job
            # stopped midway loses only those games. A short job is cut into
            # smaller tasks so that every worker gets some.
            workers = max(1, len(client.scheduler_info()["workers"]))
            in_flight = 2 * workers
            batch = args.batch
            if args.games is not None:
                batch = max(1, min(batch, (count - len(games)) // in_flight))

            def submit():
                indexes = next_indexes(batch)
                return client.submit(play_games, [task(index) for index in indexes], pure=False) if indexes else None

            running = as_completed([future for future in (submit() for _ in range(in_flight)) if future is not None])
            for finished in running:
                yield finished.result()
                following = submit()
                if following is not None:
                    running.add(following)
        finally:
            client.close()
            if cluster is not None:
                cluster.close()

    def here():
        """The finished games, one at a time, played in this process: one
        worker needs no cluster, whose scheduler and worker processes would
        spend a tenth of what the engines do."""
        try:
            while True:
                indexes = next_indexes(1)
                if not indexes:
                    return
                yield play_games([task(indexes[0])])
        finally:
            worker_engines.end_all()

    with contextlib.closing(here() if args.workers == 1 and not args.scheduler else on_cluster()) as runs, \
            open(journal_path, "a", encoding="utf-8") as journal:
        for finished in runs:
            lines = [line + "\n" for line in finished]
            journal.write("".join(lines))
            journal.flush()
            for line in lines:
                games[int(line.split("\t", 1)[0])] = line
                played += 1
                played_positions += positions_of(line)
                if line.split("\t")[3] in RESULTS[:3]:
                    kept_games += 1
                    kept_positions += positions_of(line)
                if played % 100 == 0:
                    print("%d games played in %.0f s; %d games kept, %d positions" %
                          (played, time.monotonic() - started, kept_games, kept_positions), flush=True)
            if deadline is not None and time.monotonic() >= deadline:
                # A cluster's games still under way are cut off: not in the record.
                break
    seconds = time.monotonic() - started
    if args.keep:
        # Every index handed out is taken, finished or cut off.
        with open(journal_path, encoding="utf-8") as journal:
            run = json.loads(journal.readline()[len(RUN_MARK):])
            text = journal.read()
        run["last"] = max(highest, 0)
        with open(journal_path, "w", encoding="utf-8") as journal:
            journal.write(RUN_MARK + json.dumps(run, sort_keys=True) + "\n" + text)
        rows = finish_kept_run(journal_path, data, now=started_wall + seconds)
        lock.close()
        where = ", ".join(row["file"] for row in rows) or "no chunk (no game kept)"
    else:
        write_record(out, header, games, max(games, default=-1) + 1 if args.games is None else args.games)
        where = out
    kept, positions = summary(games)
    print("%d games played in %.0f s, %d positions (%.0f an hour); %d games kept, %d positions: %s"
          % (played, seconds, played_positions, played_positions / max(seconds, 1e-9) * 3600, kept, positions,
             where), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
