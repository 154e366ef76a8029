"""Engine processes that live as long as the process that uses them
(datagen.py, or a Dask worker of it): one per side and engine command,
started on first use and kept for every later game, so that a game costs no
process start and the engine's memory is warm. A game begins with a
cleared hash table and START, so it is the same game as in a fresh process.
An engine that faulted is ended and forgotten; the next game starts a new
one.
"""

_ENGINES = {}


def engine(runner, side, command, cwd):
    """The kept engine of a side ('black' or 'white') for a command; `runner`
    is tools/match/match.py, whose Engine it is."""
    key = (side, command, cwd)
    found = _ENGINES.get(key)
    if found is None or not found.alive():
        found = runner.Engine(side, command, [], cwd)
        _ENGINES[key] = found
    return found


def forget(side, command, cwd):
    """Ends the kept engine of a side (after a fault: its state is unknown)."""
    found = _ENGINES.pop((side, command, cwd), None)
    if found is not None:
        found.kill()


def end_all():
    for found in _ENGINES.values():
        found.stop()
    _ENGINES.clear()
