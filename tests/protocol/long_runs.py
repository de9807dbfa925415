#!/usr/bin/env python3
"""Long runs seen from outside: a game far beyond the history's room, take-back past the start,
and a thousand new games in one process.
Usage: long_runs.py ORVANTI
"""
import os
import re
import subprocess
import sys
import tempfile

KNIGHT_DANCE = ["g1f3", "g8f6", "f3g1", "f6g8"]
GAME_LIMIT = 800  # plies a game may hold; the rest of the history is the search's room


def run(binary, script, args=()):
    with tempfile.TemporaryDirectory() as work:
        result = subprocess.run([binary, *args], input=script.encode(), cwd=work, capture_output=True,
                                timeout=600)
    return result.returncode, result.stdout.decode(errors="replace")


def check(name, condition, detail=""):
    print(("ok   " if condition else "FAIL ") + name + ("" if condition else ": " + detail))
    return condition


def long_game(binary):
    plies = 1100
    moves = [KNIGHT_DANCE[i % 4] for i in range(plies)]
    script = "\n".join(["xboard", "new", "force"] + moves + ["go", "undo 2000", "remove", "e2e4", "quit"]) + "\n"
    status, out = run(binary, script)
    full = out.count("ERROR: the game history is full")
    undone = len(re.findall(r"^Undoing move", out, re.M))
    results = [
        check("long game ends normally", status == 0, f"status {status}"),
        # every move past the limit is refused, and so is the engine's own turn
        check("moves past the history's room are refused", full == plies - GAME_LIMIT + 1, f"{full} refusals"),
        check("take-back stops at the start", undone == GAME_LIMIT and "ERROR: no moves to take back" in out,
              f"{undone} plies taken back"),
        check("the game goes on after take-back", "Error (ambiguous move): e2-e4" not in out),
    ]
    return all(results)


def many_games(binary):
    games = 1000
    status, out = run(binary, "xboard\n" + "new\n" * games, ["-hash-3"])
    tables = out.count("Initializing transposition table")
    tail = out.strip().splitlines()[-2:]
    return all([
        check("a thousand new games end normally", status == 0, f"status {status}"),
        check("every game set up its table", tables == games, f"{tables} tables"),
        check("no list or node left allocated",
              tail == ["Allocated move lists: 0", "Allocated path moves: 0"], repr(tail)),
    ])


def main():
    binary = os.path.abspath(sys.argv[1])
    ok = long_game(binary)
    ok = many_games(binary) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
