#!/usr/bin/env python3
"""Perft speed of orvanti-bench beside a reference engine's "go perft", on the six standard
positions, in one run on this machine. A benchmark, not a test.

Usage: perft_vs_reference.py ORVANTI_BENCH [REFERENCE_ENGINE]
The reference defaults to /usr/games/stockfish (Debian's package), run with one thread.
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from speed_report import PERFT_POSITIONS as POSITIONS  # noqa: E402  (the one list of them)


def orvanti_perft(bench, fen, depth):
    start = time.perf_counter()
    out = subprocess.run([bench, "perft", str(depth)] + fen.split(), capture_output=True, text=True,
                         check=True).stdout
    elapsed = time.perf_counter() - start
    return int(re.search(r"Nodes searched: (\d+)", out).group(1)), elapsed


def reference_perft(engine, fen, depth):
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    proc.stdin.write("uci\nsetoption name Threads value 1\nisready\n")
    proc.stdin.flush()
    while proc.stdout.readline().strip() != "readyok":
        pass
    proc.stdin.write(f"position fen {fen}\n")
    start = time.perf_counter()
    proc.stdin.write(f"go perft {depth}\n")
    proc.stdin.flush()
    while True:
        line = proc.stdout.readline()
        match = re.match(r"Nodes searched: (\d+)", line)
        if match:
            break
    elapsed = time.perf_counter() - start
    proc.stdin.write("quit\n")
    proc.stdin.flush()
    proc.wait()
    return int(match.group(1)), elapsed


def main():
    bench = sys.argv[1]
    engine = sys.argv[2] if len(sys.argv) > 2 else "/usr/games/stockfish"
    total_ours = total_ref = 0.0
    nodes_total = 0
    print(f"{'position':12} {'depth':>5} {'nodes':>12} {'orvanti Mn/s':>13} {'reference Mn/s':>15} {'ratio':>6}")
    for name, fen, depth in POSITIONS:
        ours, t_ours = orvanti_perft(bench, fen, depth)
        ref, t_ref = reference_perft(engine, fen, depth)
        if ours != ref:
            print(f"{name}: node counts differ: orvanti {ours}, reference {ref}")
            return 1
        total_ours += t_ours
        total_ref += t_ref
        nodes_total += ours
        print(f"{name:12} {depth:>5} {ours:>12} {ours / t_ours / 1e6:>13.1f} {ref / t_ref / 1e6:>15.1f} "
              f"{t_ref / t_ours:>6.2f}")
    print(f"{'all':12} {'':>5} {nodes_total:>12} {nodes_total / total_ours / 1e6:>13.1f} "
          f"{nodes_total / total_ref / 1e6:>15.1f} {total_ref / total_ours:>6.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
