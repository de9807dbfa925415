#!/usr/bin/env python3
"""How far beyond its time budget a move can run, under hostile and ordinary clocks.

For each case the engine gets a clock set-up and "go" from a few positions; the script measures
the time from "go" to the "move" line and compares it with the budget the clock gives
(10 x (time div (100 - time_adjust)) + 1000 x increment milliseconds, or st x 1000).
The clock is read between root moves only, so a move may run past its budget by up to one root
move's search. A benchmark, not a test. Usage: clock_budget_bench.py ORVANTI
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

POSITIONS = {
    "start": [],
    "open game": ["e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"],
    "queen's gambit": ["d2d4", "d7d5", "c2c4", "e7e6", "b1c3", "g8f6", "c1g5", "f8e7"],
}

# (name, clock commands, budget in ms or None when the budget is not from the clock)
CASES = [
    ("time 0", ["level 40 5 0", "time 0", "otim 0"], 0),
    ("time 1", ["level 40 5 0", "time 1", "otim 1"], 0),
    ("time -500", ["level 40 5 0", "time -500", "otim -500"], -50),
    ("time 30000", ["level 40 5 0", "time 30000", "otim 30000"], 3000),
    ("time 6000 inc 2", ["level 0 1 2", "time 6000", "otim 6000"], 2600),
    ("time huge", ["level 40 5 0", "time 2147483647", "otim 2147483647"], None),
    ("st 1", ["st 1"], 1000),
    ("st 0", ["st 0"], 0),
    ("st -3", ["st -3"], -3000),
    ("level 0 0 0", ["level 0 0 0", "time 100", "otim 100"], 10),
]

HUGE_CAP_S = 30  # a huge clock is stopped with "?"-less timeout; it only shows the engine answers


def timed_move(engine, lines, moves, timeout):
    with tempfile.TemporaryDirectory() as work:
        proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=work,
                                stderr=subprocess.DEVNULL, text=True, bufsize=1)
        script = ["xboard", "new", "force"] + moves + lines
        proc.stdin.write("\n".join(script) + "\n")
        proc.stdin.flush()
        start = time.perf_counter()
        proc.stdin.write("go\n")
        proc.stdin.flush()
        found = {}

        def reader():
            for line in proc.stdout:
                if line.startswith("move "):
                    found["t"] = time.perf_counter() - start
                    return

        thread = threading.Thread(target=reader, daemon=True)
        thread.start()
        thread.join(timeout)
        proc.kill()
        proc.wait()
        return found.get("t")


def main():
    engine = os.path.abspath(sys.argv[1])
    worst = (0.0, "")
    print(f"{'case':18} {'position':16} {'budget ms':>10} {'took ms':>9} {'over ms':>8}")
    for name, lines, base_budget in CASES:
        for position, moves in POSITIONS.items():
            budget = base_budget
            if budget is not None and moves:
                # "go" after moves adds 2 x levelMoves - 6 x (moves accepted, halved).
                level_moves = next((int(l.split()[1]) for l in lines if l.startswith("level")), 40)
                budget = budget + 2 * level_moves - 6 * (len(moves) // 2)
            limit = HUGE_CAP_S if budget is None else max(budget, 0) / 1000 + 20
            took = timed_move(engine, lines, moves, limit)
            if took is None:
                shown = "no move" if budget is not None else f">{HUGE_CAP_S}s"
                print(f"{name:18} {position:16} {str(budget):>10} {shown:>9}")
                continue
            over = took * 1000 - max(budget or 0, 0)
            if budget is not None and over > worst[0]:
                worst = (over, f"{name} / {position}")
            print(f"{name:18} {position:16} {str(budget):>10} {took * 1000:>9.0f} {over:>8.0f}")
    print(f"worst overrun: {worst[0]:.0f} ms ({worst[1]})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
