#!/usr/bin/env python3
"""Speed of two orvanti-bench builds side by side, run alternately on this machine.

Usage:
  tools/speed_report.py OLD_BENCH NEW_BENCH [--rounds 5] [--only bench,perft,no-bulk]
                        [--bench-depth 6] [--stockfish [PATH]] [--wall] [--cpu N]
  tools/speed_report.py BENCH --stockfish [PATH] [--only perft] ...
  tools/speed_report.py LABEL=BENCH LABEL=BENCH LABEL=BENCH ... [options]

Measurements (--only picks a comma-separated subset; default bench,perft):
  bench    `orvanti-bench bench DEPTH` (the fixed search set, DEPTH from --bench-depth, default 6)
  perft    `orvanti-bench perft` with bulk counting on the six standard positions, and their sum
  no-bulk  `orvanti-bench perft 5 KIWIPETE --no-bulk` (every leaf made and taken back)

Every round runs each measurement once with every binary, one after the other, the order of the
binaries turning from round to round, so a machine that slows down or speeds up during the run
weighs on all of them alike. The report gives per measurement the median over the rounds of each
binary's time and node rate, and new/old for both (a time ratio of 0.60 means the new build needs
60 % of the old one's time).

More than two binaries (e.g. builds with different compiler flags) are run the same way, each
named by the LABEL before its "=" (default b1, b2, ...); the report then gives every one's time
ratio to the first.

Times are the ones orvanti-bench reports for its search or tree walk alone (program start and the
table set-up excluded); --wall takes each process's wall-clock time instead.

The node counts must agree: the bench signature of all binaries in every round, the leaf count of
every perft. A difference means the two builds do not walk the same tree; it is reported as
MISMATCH and the script exits 1 at once, since the times would compare different work.

--stockfish [PATH] (default /usr/games/stockfish, Debian's package `stockfish`) adds that engine's
single-threaded `go perft` to every perft measurement, timed from the command to its node count,
with the ratio orvanti nps / stockfish nps for each binary; its counts must agree as well.

--cpu N pins this script and every process it starts to CPU N (fewer migrations, steadier times).

Exit status: 0 when every count agreed, 1 on a mismatch, 2 when a program fails or the arguments
are wrong. A benchmark, not a test: the figures depend on the machine and its load.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time

STOCKFISH = "/usr/games/stockfish"

# The six standard perft positions with the depths the project measures them at.
PERFT_POSITIONS = [
    ("start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6),
    ("kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5),
    ("position 3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7),
    ("position 4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5),
    ("position 5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5),
    ("position 6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5),
]
NO_BULK = ("kiwipete", PERFT_POSITIONS[1][1], 5)
KINDS = ("bench", "perft", "no-bulk")

COUNT_LINE = re.compile(r"^(?:Bench signature|Nodes searched): (\d+)$", re.MULTILINE)
TIME_LINE = re.compile(r"^Time: (\d+) ms, (\d+) nodes/s$", re.MULTILINE)


class Failure(Exception):
    """A program that did not run as expected; exit status 2."""


class Mismatch(Exception):
    """Two node counts that must agree and do not; exit status 1."""


class Measurement:
    """One command given to every binary: its orvanti-bench arguments and, for bulk perft, the
    position and depth for the reference engine."""

    def __init__(self, label, arguments, reference=None):
        self.label = label
        self.arguments = arguments
        self.reference = reference          # (fen, depth) or None
        self.nodes = None                   # the count every run must give
        self.counted_by = None              # the runner that gave it first
        self.seconds = {}                   # runner name -> list of times


def measurements(kinds, bench_depth):
    chosen = []
    if "bench" in kinds:
        chosen.append(Measurement("bench %d" % bench_depth, ["bench", str(bench_depth)]))
    if "perft" in kinds:
        for name, fen, depth in PERFT_POSITIONS:
            chosen.append(Measurement("perft %s %d" % (name, depth), ["perft", str(depth)] + fen.split(),
                                      (fen, depth)))
    if "no-bulk" in kinds:
        name, fen, depth = NO_BULK
        chosen.append(Measurement("perft %s %d no-bulk" % (name, depth),
                                  ["perft", str(depth)] + fen.split() + ["--no-bulk"]))
    return chosen


def run_bench(binary, arguments, wall):
    """Node count and seconds of one orvanti-bench run."""
    start = time.perf_counter()
    result = subprocess.run([binary] + arguments, capture_output=True, text=True)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        raise Failure("%s %s exited with status %d:\n%s%s" % (binary, " ".join(arguments), result.returncode,
                                                              result.stdout, result.stderr))
    counts = COUNT_LINE.findall(result.stdout)
    times = TIME_LINE.findall(result.stdout)
    if len(counts) != 1 or len(times) != 1:
        raise Failure("%s %s: expected one node count and one Time line in:\n%s"
                      % (binary, " ".join(arguments), result.stdout))
    nodes = int(counts[0])
    if wall:
        return nodes, elapsed
    ms, rate = int(times[0][0]), int(times[0][1])
    # The rate carries the microseconds the tool measured; the millisecond field is coarser.
    return nodes, (nodes / rate if rate > 0 else ms / 1000.0)


class Reference:
    """A UCI engine kept running for the whole report, one thread, asked for `go perft`."""

    def __init__(self, path):
        self.path = path
        try:
            self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL, text=True, bufsize=1)
        except OSError as error:
            raise Failure("cannot start %s: %s (Debian: apt-get install stockfish)" % (path, error))
        self.send("uci")
        self.wait_for(lambda line: line == "uciok")
        self.send("setoption name Threads value 1")
        self.send("isready")
        self.wait_for(lambda line: line == "readyok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait_for(self, accept):
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise Failure("%s ended unexpectedly" % self.path)
            line = line.strip()
            if accept(line):
                return line

    def perft(self, fen, depth):
        self.send("position fen " + fen)
        self.send("isready")
        self.wait_for(lambda line: line == "readyok")
        start = time.perf_counter()
        self.send("go perft %d" % depth)
        line = self.wait_for(lambda line: line.startswith("Nodes searched:"))
        elapsed = time.perf_counter() - start
        return int(line.split(":")[1]), elapsed

    def close(self):
        if self.proc.poll() is None:
            self.send("quit")
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def check_count(measurement, runner, nodes):
    if measurement.nodes is None:
        measurement.nodes, measurement.counted_by = nodes, runner
    elif nodes != measurement.nodes:
        what = "bench signature" if measurement.arguments[0] == "bench" else "node count"
        raise Mismatch("%s: %s %d from %s, but %d from %s"
                       % (measurement.label, what, nodes, runner, measurement.nodes, measurement.counted_by))


def run_rounds(args, binaries, reference, chosen):
    """Every measurement with every runner, args.rounds times; fills in the times."""
    names = list(binaries)
    for number in range(args.rounds):
        turn = names[number % len(names):] + names[:number % len(names)]
        progress = []
        for measurement in chosen:
            for name in turn:
                nodes, seconds = run_bench(binaries[name], measurement.arguments, args.wall)
                check_count(measurement, name, nodes)
                measurement.seconds.setdefault(name, []).append(seconds)
            if reference and measurement.reference:
                nodes, seconds = reference.perft(*measurement.reference)
                check_count(measurement, "stockfish", nodes)
                measurement.seconds.setdefault("stockfish", []).append(seconds)
            progress.append("%s %s" % (measurement.label, " ".join(
                "%.3f" % measurement.seconds[name][-1] for name in names)))
        print("round %d/%d (%s first), s for %s: %s" % (number + 1, args.rounds, turn[0], " ".join(names),
                                                     "; ".join(progress)),
              file=sys.stderr, flush=True)


def table(chosen, names, reference):
    """Report lines: per measurement the medians, and new/old; the six perfts once more summed."""
    rows = []
    for measurement in chosen:
        medians = {name: statistics.median(times) for name, times in measurement.seconds.items()}
        rows.append((measurement.label, measurement.nodes, medians))
    perfts = [row for row, m in zip(rows, chosen) if m.reference]
    if len(perfts) > 1:
        summed = {name: sum(row[2][name] for row in perfts) for name in perfts[0][2]}
        rows.insert(rows.index(perfts[-1]) + 1, ("perft all six", sum(row[1] for row in perfts), summed))

    header = "%-26s %12s" % ("measurement", "nodes")
    for name in names:
        header += " %9s %9s" % (name + " s", name + " Mn/s")
    if len(names) == 2:
        header += " %9s %9s" % ("%s/%s t" % (names[1], names[0]), "%s/%s n" % (names[1], names[0]))
    elif len(names) > 2:
        header += "".join(" %12s" % ("%s/%s t" % (name, names[0])) for name in names[1:])
    if reference:
        header += " %9s %9s" % ("sf s", "sf Mn/s")
        header += "".join(" %9s" % (name + "/sf") for name in names)
    lines = [header]
    for label, nodes, medians in rows:
        line = "%-26s %12d" % (label, nodes)
        for name in names:
            line += " %9.3f %9.2f" % (medians[name], nodes / medians[name] / 1e6)
        if len(names) == 2:
            ratio = medians[names[1]] / medians[names[0]]
            line += " %9.3f %9.3f" % (ratio, 1 / ratio)
        elif len(names) > 2:
            line += "".join(" %12.3f" % (medians[name] / medians[names[0]]) for name in names[1:])
        if reference:
            if "stockfish" in medians:
                sf = medians["stockfish"]
                line += " %9.3f %9.2f" % (sf, nodes / sf / 1e6)
                line += "".join(" %9.3f" % (sf / medians[name]) for name in names)
            else:
                line += " %9s %9s" % ("-", "-") + "".join(" %9s" % "-" for _ in names)
        lines.append(line)
    return lines


def parse_args():
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n")[0],
        epilog="See the module docstring (head -40 tools/speed_report.py) for the details.")
    parser.add_argument("binaries", nargs="+", metavar="[LABEL=]BENCH",
                        help="OLD NEW: the orvanti-bench to compare against, then the one to measure "
                        "(one alone: measured by itself; more: each against the first)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", default="bench,perft",
                        help="comma-separated measurements: bench, perft, no-bulk (default bench,perft)")
    parser.add_argument("--bench-depth", type=int, default=6)
    parser.add_argument("--stockfish", nargs="?", const=STOCKFISH, default=None, metavar="PATH",
                        help="also time this UCI engine's go perft (default %s)" % STOCKFISH)
    parser.add_argument("--wall", action="store_true", help="wall-clock time of each process")
    parser.add_argument("--cpu", type=int, help="pin everything to this CPU")
    args = parser.parse_args()
    kinds = [kind.strip() for kind in args.only.split(",") if kind.strip()]
    unknown = [kind for kind in kinds if kind not in KINDS]
    if unknown or not kinds:
        parser.error("--only takes %s, not %r" % (", ".join(KINDS), args.only))
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    if len(args.binaries) == 1 and not args.stockfish:
        parser.error("give two binaries, or one with --stockfish")
    args.kinds = kinds
    return args


def main():
    args = parse_args()
    binaries = {}
    defaults = {1: ["orv"], 2: ["old", "new"]}.get(len(args.binaries),
                                                 ["b%d" % n for n in range(1, len(args.binaries) + 1)])
    for default, given in zip(defaults, args.binaries):
        label, _, path = given.partition("=") if "=" in given else (default, "", given)
        if not label or label in binaries:
            print("speed_report: labels must be distinct and not empty: %r" % given, file=sys.stderr)
            return 2
        binaries[label] = path
    for path in binaries.values():
        if not os.access(path, os.X_OK):
            print("speed_report: %s is not an executable file" % path, file=sys.stderr)
            return 2
    if args.cpu is not None:
        os.sched_setaffinity(0, {args.cpu})
    chosen = measurements(args.kinds, args.bench_depth)
    print("speed_report: %s; %d rounds, medians, %s times; load average %.2f on %d CPUs%s"
          % (", ".join("%s %s" % item for item in binaries.items()), args.rounds,
             "wall-clock" if args.wall else "engine-measured", os.getloadavg()[0], os.cpu_count(),
             ", pinned to CPU %d" % args.cpu if args.cpu is not None else ""), flush=True)
    reference = None
    try:
        if args.stockfish:
            reference = Reference(args.stockfish)
            print("reference: %s, one thread, go perft" % args.stockfish, flush=True)
        run_rounds(args, binaries, reference, chosen)
    except Mismatch as error:
        banner = "!" * 78
        print("%s\nMISMATCH: %s\nThe builds do not walk the same tree; no times reported.\n%s"
              % (banner, error, banner), flush=True)
        print("speed_report: MISMATCH: %s" % error, file=sys.stderr)
        return 1
    except Failure as error:
        print("speed_report: %s" % error, file=sys.stderr)
        return 2
    finally:
        if reference:
            reference.close()
    for line in table(chosen, list(binaries), reference):
        print(line)
    print("all node counts agree" + (" (bench signature %d)" % chosen[0].nodes
                                     if chosen[0].arguments[0] == "bench" else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
