#!/usr/bin/env python3
"""Soak run: many games of orvanti under XBoard against Fairy-Max and Phalanx, outside CI.

Runs matches of --games-per-match games with tests/e2e/xboard_match.py, --parallel at a time,
half of them against each opponent, and totals what the matches report: finished games,
results, crashes, forfeits, false claims and time losses. Every failed match keeps its working
directory (PGN and XBoard debug log) for inspection.
Usage: soak_xboard.py ORVANTI [--games 200] [--tc 0:05] [--inc 0.05] [--parallel 2] [--out DIR]
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MATCH = os.path.join(HERE, "..", "tests", "e2e", "xboard_match.py")


def run_match(engine, opponent, games, tc, inc, workdir):
    result = subprocess.run([sys.executable, MATCH, "--engine", engine, "--opponent", opponent,
                             "--games", str(games), "--tc", tc, "--inc", str(inc), "--workdir", workdir],
                            capture_output=True, text=True)
    return opponent, workdir, result.returncode, result.stdout + result.stderr


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("engine")
    parser.add_argument("--games", type=int, default=200)
    parser.add_argument("--games-per-match", type=int, default=10)
    parser.add_argument("--tc", default="0:05")
    parser.add_argument("--inc", type=float, default=0.05)
    parser.add_argument("--parallel", type=int, default=2)
    parser.add_argument("--out", default="/tmp/orvanti-soak")
    args = parser.parse_args()
    engine = os.path.abspath(args.engine)
    matches = args.games // args.games_per_match
    jobs = []
    os.makedirs(args.out, exist_ok=True)
    for i in range(matches):
        opponent = "fairymax" if i % 2 == 0 else "phalanx"
        jobs.append((opponent, os.path.join(args.out, f"match{i:03d}-{opponent}")))
    totals = {"matches": 0, "failed": 0, "games": 0}
    results = {}
    problems = []
    with concurrent.futures.ThreadPoolExecutor(args.parallel) as pool:
        futures = [pool.submit(run_match, engine, o, args.games_per_match, args.tc, args.inc, w) for o, w in jobs]
        for future in concurrent.futures.as_completed(futures):
            opponent, workdir, status, output = future.result()
            totals["matches"] += 1
            for line in output.splitlines():
                m = re.search(r"game \d+: (.*?) - (.*?)  (1-0|0-1|1/2-1/2|\*)  \{(.*?)\}", line)
                if not m:
                    continue
                totals["games"] += 1
                white, result, termination = m.group(1), m.group(3), m.group(4)
                orvanti_white = "OrVanti" in white
                if result == "1/2-1/2":
                    outcome = "draw"
                elif result == "*":
                    outcome = "unfinished"
                else:
                    outcome = "win" if (result == "1-0") == orvanti_white else "loss"
                key = (opponent, outcome)
                results[key] = results.get(key, 0) + 1
                if "on time" in termination:
                    problems.append(f"{workdir}: {line.strip()}")
            if status != 0:
                totals["failed"] += 1
                problems.append(f"{workdir}: status {status}\n" + "\n".join(output.splitlines()[-15:]))
            print(f"{os.path.basename(workdir)}: status {status}", flush=True)
    print(f"\nmatches {totals['matches']}, failed {totals['failed']}, games summarised {totals['games']}")
    for key in sorted(results):
        print(f"  against {key[0]:9} orvanti {key[1]:10} {results[key]}")
    for p in problems:
        print("\n" + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
