#!/usr/bin/env python3
"""How far beyond its time budget a move can run, and how fast "?" and "quit" are answered.

For each case the engine gets a clock set-up and "go" from a few positions; the script measures
the time from "go" to the "move" line and compares it with the budget the clock gives
(10 x (time div (100 - time_adjust)) + the increment in milliseconds, st x 1000, or 3 s when no
clock was given). The deadline is checked inside the tree every 1024 nodes, so a move should end
within a few milliseconds of its budget. Then "?" during a 30-second search and "quit" during a
search are timed, and in UCI mode "stop" during an infinite search (to its "bestmove") and
"isready" (to "readyok"), each a second into the search; both should take well under 100 ms.
A benchmark, not a test. Usage: clock_budget_bench.py ORVANTI
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

# A position is a list of moves from the start, or a FEN (set up through -coord and setboard).
POSITIONS = {
    "start": [],
    "open game": ["e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"],
    "queen's gambit": ["d2d4", "d7d5", "c2c4", "e7e6", "b1c3", "g8f6", "c1g5", "f8e7"],
    "captures galore": "r3k2r/ppPp1ppp/1bn3bN/n6P/BBP1P3/q4N2/PppP2PP/R1Q2RK1 w kq - 0 1",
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
    ("level 0:05+0.05", ["level 0 0:05 0.05", "time 500", "otim 500"], 100),
    ("st 1, time 100", ["st 1", "time 100", "otim 100"], 1000),
    ("no clock", [], 3000),
]

HUGE_CAP_S = 30  # a huge clock is stopped with "?"-less timeout; it only shows the engine answers


def start(engine, position, work):
    """The engine and the lines that set up the position."""
    fen = isinstance(position, str)
    proc = subprocess.Popen([engine] + (["-coord"] if fen else []), stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, cwd=work, stderr=subprocess.DEVNULL, text=True,
                            bufsize=1)
    return proc, ["xboard", "new", "force"] + (["setboard " + position] if fen else position)


def timed_move(engine, lines, moves, timeout):
    with tempfile.TemporaryDirectory() as work:
        proc, setup = start(engine, moves, work)
        script = setup + lines
        proc.stdin.write("\n".join(script) + "\n")
        proc.stdin.flush()
        begun = time.perf_counter()
        proc.stdin.write("go\n")
        proc.stdin.flush()
        found = {}

        def reader():
            for line in proc.stdout:
                if line.startswith("move "):
                    found["t"] = time.perf_counter() - begun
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
            fixed = any(l.startswith("st") for l in lines) or not lines
            if budget is not None and isinstance(moves, list) and moves and not fixed:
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
    for position, moves in POSITIONS.items():
        now, gone = answer_times(engine, moves)
        print(f"{position:16} '?' answered in {fmt(now)} ms, 'quit' in {fmt(gone)} ms")
    for position, moves in POSITIONS.items():
        if isinstance(moves, list):
            ready, stopped = uci_answer_times(engine, moves)
            print(f"{position:16} UCI 'isready' answered in {fmt(ready)} ms, 'stop' in {fmt(stopped)} ms")
    return 0


def uci_answer_times(engine, moves):
    """Seconds from "isready" to "readyok" and from "stop" to "bestmove", a second into an
    infinite UCI search from the position after the moves."""
    with tempfile.TemporaryDirectory() as work:
        proc = subprocess.Popen([engine, "-uci"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True, bufsize=1, cwd=work)
        position = "position startpos" + (" moves " + " ".join(moves) if moves else "")
        proc.stdin.write("ucinewgame\n%s\ngo infinite\n" % position)
        proc.stdin.flush()
        time.sleep(1.0)
        found = {}

        def reader():
            for line in proc.stdout:
                for word, key in (("readyok", "ready"), ("bestmove", "stop")):
                    if line.startswith(word) and key in sent and key not in found:
                        found[key] = time.perf_counter() - sent[key]
                if "stop" in found:
                    return

        sent = {}
        thread = threading.Thread(target=reader, daemon=True)
        thread.start()
        for command, key in (("isready", "ready"), ("stop", "stop")):
            sent[key] = time.perf_counter()
            proc.stdin.write(command + "\n")
            proc.stdin.flush()
            time.sleep(0.5)
        thread.join(40)
        proc.kill()
        proc.wait()
    return found.get("ready"), found.get("stop")


def fmt(seconds):
    return "no answer" if seconds is None else f"{seconds * 1000:.0f}"


def answer_times(engine, moves):
    """Milliseconds from "?" to the move line, and from "quit" to the end of the process, each
    sent a second into a 30-second search."""
    results = []
    for command in ("?", "quit"):
        with tempfile.TemporaryDirectory() as work:
            proc, setup = start(engine, moves, work)
            proc.stdin.write("\n".join(setup + ["st 30", "go"]) + "\n")
            proc.stdin.flush()
            time.sleep(1.0)
            found = {}

            def reader():
                for line in proc.stdout:
                    if line.startswith("move ") and "t" not in found:
                        found["t"] = time.perf_counter() - sent
                        if command == "?":
                            return

            sent = time.perf_counter()
            proc.stdin.write(command + "\n")
            proc.stdin.flush()
            thread = threading.Thread(target=reader, daemon=True)
            thread.start()
            if command == "quit":
                try:
                    proc.wait(timeout=40)
                    results.append(time.perf_counter() - sent)
                except subprocess.TimeoutExpired:
                    results.append(None)
            else:
                thread.join(40)
                results.append(found.get("t"))
            proc.kill()
            proc.wait()
    return results


if __name__ == "__main__":
    sys.exit(main())
