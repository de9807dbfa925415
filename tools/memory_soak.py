#!/usr/bin/env python3
"""Resident memory of one orvanti process over many new games (and short engine games).

Sends batches of games through a pipe, synchronises with "ping", and reads VmRSS from /proc
after each batch; a flat column means nothing accumulates. Not a test.
Usage: memory_soak.py ORVANTI [GAMES] [--play]
  --play: every game also lets the engine play a few moves against itself at depth 2.
"""
import os
import subprocess
import sys
import tempfile


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    engine = os.path.abspath(sys.argv[1])
    games = int(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2].isdigit() else 1000
    play = "--play" in sys.argv
    game = "new\n" + ("sd 2\nforce\ne2e4\ne7e5\ngo\nforce\ng8f6\ngo\nforce\nundo 3\n" if play else "")
    with tempfile.TemporaryDirectory() as work:
        proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, cwd=work, text=True)
        proc.stdin.write("xboard\nnopost\n")
        batch = max(games // 10, 1)
        print(f"{'games':>6} {'VmRSS kB':>9}")
        for done in range(batch, games + 1, batch):
            proc.stdin.write(game * batch + f"ping {done}\n")
            proc.stdin.flush()
            for line in proc.stdout:
                if line.strip() == f"pong {done}":
                    break
            print(f"{done:>6} {rss_kb(proc.pid):>9}", flush=True)
        proc.stdin.close()
        tail = proc.stdout.read().strip().splitlines()[-2:]
        proc.wait()
    print("\n".join(tail))
    return 0


if __name__ == "__main__":
    sys.exit(main())
