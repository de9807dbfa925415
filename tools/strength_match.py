#!/usr/bin/env python3
"""Strength check: a new orvanti build against an old one in an XBoard match.

Usage: tools/strength_match.py --new NEW/orvanti --old OLD/orvanti
                               [--games 100] [--tc 0:05] [--inc 0.05]
                               [--openings tests/e2e/openings.fen] [xboard_match.py options]

XBoard referees the match headless on a private Xvfb display
(tests/e2e/xboard_match.py runs it and checks every game): the old build is
the first engine, the new one the second. Every opening of the file (one FEN
per line, 25 varied ones by default) is played twice in a row with the
colours swapped, then the file starts over, so 100 games play each opening
four times, twice with each colour. Other options (--engine-args -coord,
--workdir DIR, --keep, ...) go to xboard_match.py unchanged.

Output: one line per game, then the new build's score and the Elo difference
with its 95 % interval (normal approximation, meaningful for many games), and
whether the new build scored above 50 % and whether the whole interval lies
above 0. Exit status as xboard_match.py: 0 when every game was played out
cleanly (no forfeit, crash, time loss or misreadable line) and the score was
reported, 1 otherwise, 77 when XBoard or Xvfb is missing; the score itself
never fails the run. 100 games at 0:05+0.05 take about ten minutes.
"""

import argparse
import io
import os
import re
import sys
from contextlib import redirect_stdout

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import xboard_match  # noqa: E402  (found through the path above)

OPENINGS = os.path.join(ROOT, "tests", "e2e", "openings.fen")
SCORE = re.compile(r"= ([\d.]+) %; Elo difference ([+-]?\S+) \+- \S+ \(95 % interval (\S+) \.\. (\S+)\)")


class Tee(io.TextIOBase):
    """Writes to the terminal and keeps a copy, so the verdict can read the score line."""

    def __init__(self, stream):
        self.stream, self.copy = stream, io.StringIO()

    def write(self, text):
        self.stream.write(text)
        self.stream.flush()
        return self.copy.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0],
                                     epilog="Other options go to tests/e2e/xboard_match.py.")
    parser.add_argument("--new", required=True, help="the orvanti binary to judge")
    parser.add_argument("--old", required=True, help="the orvanti binary it plays against")
    parser.add_argument("--games", type=int, default=100)
    parser.add_argument("--tc", default="0:05")
    parser.add_argument("--inc", default="0.05")
    parser.add_argument("--openings", default=OPENINGS)
    args, rest = parser.parse_known_args()
    argv = ["--engine", args.new, "--opponent-engine", args.old, "--games", str(args.games),
            "--tc", args.tc, "--inc", args.inc, "--openings", args.openings] + rest
    out = Tee(sys.stdout)
    with redirect_stdout(out):
        status = xboard_match.main(argv)
    found = SCORE.search(out.copy.getvalue())
    if status == 0 and not found:
        print("FAIL: the match gave no score line")
        return 1
    if found:
        score, low = float(found.group(1)), float(found.group(3))
        print("verdict: the new build scored %.1f %%, %s 50 %%; its 95 %% interval %s"
              % (score, "above" if score > 50 else "not above",
                 "lies above 0 Elo" if low > 0 else "reaches 0 Elo or below (not significant)"))
    return status


if __name__ == "__main__":
    sys.exit(main())
