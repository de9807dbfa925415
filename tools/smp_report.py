#!/usr/bin/env python3
"""How the parallel search scales and how fast it stops: node rate, time to depth, stop latency.

Usage:
  tools/smp_report.py [--bench build/orvanti-bench] [--engine build/orvanti]
                      [--only rate,depth,uci,xboard,quit] [--threads-list 1,2,4,8] [--rounds 5]
                      [--depth 6] [--stop-threads 8] [--stops 100] [--quits 20]
                      [--wait-ms 50-300] [--seed 1] [--timeout 30] [--json FILE] [--log FILE]

Measurements (--only picks a comma-separated subset, "stop" standing for uci,xboard,quit;
default all):
  rate    `orvanti-bench bench DEPTH --threads N` for every N of --threads-list (default 1,2,4,8),
          --rounds times (default 5), the order of the thread counts turning from round to round so
          that a change in the machine's load weighs on all of them alike; per N the median node
          rate (nodes summed over all threads) and its ratio to the first N.
  depth   the same runs' time to finish DEPTH (default 6, about 5 s at one thread) on all the bench
          positions: per N the median and its ratio to the first N. With more threads the node
          count varies from run to run; with one it must not (a change is reported).
  uci     --stops times (default 100): `setoption name Threads value 8`, `position fen F` (F turning
          over a few positions), `go infinite`, a random wait (--wait-ms, default 50-300 ms), `stop`;
          the time from writing "stop" to reading the "bestmove" line.
  xboard  the same in the coordinate-move xboard mode (-coord): `cores 8`, `st 1000`, then per stop
          `force`, `setboard F`, `ping N` (answered before the search starts), `go`, the wait,
          `?`; the time from "?" to the "move ..." line.
  quit    --quits times per protocol (default 20; a new process each): the same search started,
          then `quit`; the time from writing "quit" to the process's exit.
Each stop kind reports max, median and 90th percentile (nearest rank) in milliseconds. The engine
answers only once every helper thread has ended, so the answer time bounds the last thread's end.
The number of threads the engine process had while searching is read from /proc and reported.
An answer that comes before its stop (the search ended by itself) is not timed but counted and
shown; the engine is then started anew, since in the xboard protocol a "?" that finds no search
stops the next one at once. --log FILE keeps a transcript of every engine's input and output,
each line with its time stamp.
8 threads (--stop-threads) with 100 stops of each kind take about a minute.

The goals the parallel search is held to are printed beside the figures: node rate 4 threads
>= 3.6x and 8 threads >= 6.5x one thread; time to depth with 4 threads <= 0.5 of one thread's.

Every read has a timeout (--timeout, default 30 s); an engine that does not answer in time, or
ends unexpectedly, fails the run. Every engine started is ended at the end (quit, then kill).
--json FILE also writes all figures, the single runs included, as JSON ("-": to stdout, after
the report).

Exit status: 0 when everything ran, 2 when a program failed or the arguments are wrong. A
benchmark, not a test: the figures depend on the machine and its load (other work on it slows
the runs with many threads first).
"""

import argparse
import json
import math
import os
import queue
import random
import re
import statistics
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KINDS = ("rate", "depth", "uci", "xboard", "quit")
STOP_KINDS = ("uci", "xboard", "quit")

# Positions the stop measurements turn over: the start and three middle games, none of which the
# engine finishes by itself within the waits (the small ending 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8,
# for one, it does: its search stops after depth 10, some 300 ms in with 8 threads).
FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
]

SIGNATURE = re.compile(r"^Bench signature: (\d+)$", re.MULTILINE)
TIME_LINE = re.compile(r"^Time: (\d+) ms, (\d+) nodes/s$", re.MULTILINE)

GOALS = {  # (measurement, threads) -> (comparison, bound)
    ("rate", 4): (">=", 3.6),
    ("rate", 8): (">=", 6.5),
    ("depth", 4): ("<=", 0.5),
}


class Failure(Exception):
    """A program that did not run or answer as expected; exit status 2."""


def percentile(values, fraction):
    """Nearest-rank percentile of a non-empty list."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


# ---------------------------------------------------------------- node rate and time to depth

def run_bench(bench, depth, threads, timeout):
    """(nodes, seconds, nodes/s) of one `orvanti-bench bench DEPTH --threads N`."""
    command = [bench, "bench", str(depth), "--threads", str(threads)]
    try:
        result = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure("%s did not finish in %d s" % (" ".join(command), timeout))
    if result.returncode != 0:
        raise Failure("%s exited with status %d:\n%s%s" % (" ".join(command), result.returncode,
                                                          result.stdout[-2000:], result.stderr[-2000:]))
    nodes, times = SIGNATURE.findall(result.stdout), TIME_LINE.findall(result.stdout)
    if len(nodes) != 1 or len(times) != 1:
        raise Failure("%s: expected one signature and one Time line in:\n%s" % (" ".join(command),
                                                                                result.stdout[-2000:]))
    nodes, ms, rate = int(nodes[0]), int(times[0][0]), int(times[0][1])
    # The rate carries the microseconds the tool measured; the millisecond field is coarser.
    return nodes, (nodes / rate if rate > 0 else ms / 1000.0), rate


def measure_bench(args):
    counts = args.threads_list
    runs = {n: [] for n in counts}
    for number in range(args.rounds):
        turn = counts[number % len(counts):] + counts[:number % len(counts)]
        for n in turn:
            nodes, seconds, rate = run_bench(args.bench, args.depth, n, args.bench_timeout)
            runs[n].append({"nodes": nodes, "seconds": seconds, "nps": rate})
        print("round %d/%d (%d first): %s" % (number + 1, args.rounds, turn[0], "; ".join(
            "%dT %.3f s %.2f Mn/s" % (n, runs[n][-1]["seconds"], runs[n][-1]["nps"] / 1e6) for n in counts)),
            file=sys.stderr, flush=True)
    return runs


def goal_text(kind, threads, value):
    if (kind, threads) not in GOALS:
        return ""
    comparison, bound = GOALS[(kind, threads)]
    met = value >= bound if comparison == ">=" else value <= bound
    return "goal %s %.2f: %s" % (comparison, bound, "met" if met else "MISSED")


def bench_report(args, runs, kinds):
    base = args.threads_list[0]
    lines, figures = [], {}
    medians = {n: {"seconds": statistics.median(r["seconds"] for r in runs[n]),
                   "nps": statistics.median(r["nps"] for r in runs[n]),
                   "nodes": statistics.median(r["nodes"] for r in runs[n])} for n in runs}
    one = [r["nodes"] for r in runs.get(1, [])]
    if len(set(one)) > 1:
        lines.append("WARNING: one thread gave different node counts: %s" % sorted(set(one)))
    if "rate" in kinds:
        lines.append("node rate, bench %d, median of %d runs (nodes summed over all threads):" % (args.depth,
                                                                                                   args.rounds))
        lines.append("  %7s %12s %10s %9s %10s  %s" % ("threads", "nodes", "Mnodes/s", "x %dT" % base,
                                                        "per thread", ""))
        for n in args.threads_list:
            ratio = medians[n]["nps"] / medians[base]["nps"]
            lines.append("  %7d %12d %10.2f %9.2f %10.2f  %s" % (n, medians[n]["nodes"], medians[n]["nps"] / 1e6,
                                                                 ratio, ratio / n * base,
                                                                 goal_text("rate", n, ratio)))
            figures.setdefault(str(n), {})["nps_ratio"] = ratio
    if "depth" in kinds:
        lines.append("time to depth %d on all bench positions, median of %d runs:" % (args.depth, args.rounds))
        lines.append("  %7s %9s %9s %9s  %s" % ("threads", "seconds", "/ %dT" % base, "speed-up", ""))
        for n in args.threads_list:
            ratio = medians[n]["seconds"] / medians[base]["seconds"]
            lines.append("  %7d %9.3f %9.3f %9.2f  %s" % (n, medians[n]["seconds"], ratio, 1 / ratio,
                                                         goal_text("depth", n, ratio)))
            figures.setdefault(str(n), {})["time_ratio"] = ratio
    for n in args.threads_list:
        figures.setdefault(str(n), {}).update({"median_" + key: value for key, value in medians[n].items()})
        figures[str(n)]["runs"] = runs[n]
    return lines, figures


# ---------------------------------------------------------------- the engine as a process

class Engine:
    """A running orvanti, its output read by a thread that stamps every line as it arrives."""

    def __init__(self, command, timeout, log=None):
        self.command = command
        self.timeout = timeout
        self.log = log                      # the transcript: a file, or None
        self.lines = queue.Queue()
        self.exited_at = None
        try:
            self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL, text=True, bufsize=1)
        except OSError as error:
            raise Failure("cannot start %s: %s" % (command[0], error))
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.waiter = threading.Thread(target=self._wait, daemon=True)
        self.waiter.start()

    def _read(self):
        for line in self.proc.stdout:
            stamp = time.perf_counter()
            self.lines.put((stamp, line.rstrip("\n")))
            self.note(stamp, "<", line.rstrip("\n"))
        self.lines.put((time.perf_counter(), None))

    def _wait(self):
        self.proc.wait()                    # a blocking wait: the exit is seen at once
        self.exited_at = time.perf_counter()

    def note(self, stamp, direction, text):
        if self.log:
            self.log.write("%.6f %d %s %s\n" % (stamp, self.proc.pid, direction, text))

    def send(self, text):
        try:
            self.proc.stdin.write(text + "\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            raise Failure("%s: the engine ended before %r" % (" ".join(self.command), text))
        stamp = time.perf_counter()
        self.note(stamp, ">", text)
        return stamp

    def wait_for(self, accept, what):
        """(time, line) of the first line accepted, the lines before it passed over."""
        deadline = time.perf_counter() + self.timeout
        while True:
            left = deadline - time.perf_counter()
            try:
                stamp, line = self.lines.get(timeout=max(left, 0.001))
            except queue.Empty:
                raise Failure("%s: no %s within %d s" % (" ".join(self.command), what, self.timeout))
            if line is None:
                raise Failure("%s: the engine ended while waiting for %s" % (" ".join(self.command), what))
            if accept(line):
                return stamp, line

    def threads(self):
        try:
            return len(os.listdir("/proc/%d/task" % self.proc.pid))
        except OSError:
            return 0

    def wait_exit(self):
        """The time the process ended, waiting at most the timeout."""
        self.waiter.join(self.timeout)
        if self.exited_at is None:
            raise Failure("%s did not end within %d s of quit" % (" ".join(self.command), self.timeout))
        return self.exited_at

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write("quit\n")
                self.proc.stdin.flush()
            except (BrokenPipeError, OSError):
                pass
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        try:
            self.proc.stdin.close()
        except (BrokenPipeError, OSError):
            pass


class Uci:
    """The UCI side of the stop measurements."""
    answer = "bestmove"
    stop_word = "stop"

    def __init__(self, args):
        self.engine = Engine([args.engine, "-uci"], args.timeout, args.log_file)
        self.engine.send("uci")
        self.engine.wait_for(lambda line: line == "uciok", "uciok")
        self.engine.send("setoption name Threads value %d" % args.stop_threads)
        self.sync()

    def sync(self):
        self.engine.send("isready")
        self.engine.wait_for(lambda line: line == "readyok", "readyok")

    def start(self, fen):
        self.engine.send("position fen " + fen)
        self.sync()
        return self.engine.send("go infinite")


class Xboard:
    """The xboard side (coordinate moves): "?" moves now."""
    answer = "move "
    stop_word = "?"

    def __init__(self, args):
        self.engine = Engine([args.engine, "-coord"], args.timeout, args.log_file)
        self.pings = 0
        self.engine.send("xboard")
        self.engine.send("protover 2")
        self.engine.wait_for(lambda line: line.startswith("feature") and "done=1" in line, "feature done=1")
        for line in ("new", "easy", "nopost", "cores %d" % args.stop_threads, "st 1000"):
            self.engine.send(line)
        self.sync()

    def sync(self):
        self.pings += 1
        self.engine.send("ping %d" % self.pings)
        self.engine.wait_for(lambda line: line == "pong %d" % self.pings, "pong %d" % self.pings)

    def start(self, fen):
        self.engine.send("force")
        self.engine.send("setboard " + fen)
        self.sync()
        return self.engine.send("go")


def measure_stops(args, protocol, count, rng):
    """Stop latencies in ms, with the highest thread count seen and the answers that came before
    their stop (stop number, position, ms from go to the answer, ms waited)."""
    side = protocol(args)
    latencies, threads, early = [], 0, []
    try:
        for number in range(count):
            fen = FENS[number % len(FENS)]
            started = side.start(fen)
            wait = rng.uniform(args.wait_low, args.wait_high) / 1000.0
            time.sleep(max(0.0, started + wait - time.perf_counter()))
            threads = max(threads, side.engine.threads())
            sent = side.engine.send(side.stop_word)
            stamp, _ = side.engine.wait_for(lambda line: line.startswith(side.answer), repr(side.answer.strip()))
            if stamp >= sent:
                latencies.append((stamp - sent) * 1000.0)
                continue
            # The search ended before the stop: there is nothing to time, and the stop, come
            # after the answer, might act on the next search; a new engine starts afresh.
            early.append({"stop": number, "fen": fen, "answer_ms": (stamp - started) * 1000.0,
                          "wait_ms": wait * 1000.0})
            side.engine.close()
            side = protocol(args)
    finally:
        side.engine.close()
    return latencies, threads, early


def measure_quits(args, rng):
    """Quit-to-exit times in ms per protocol, with the highest thread count seen."""
    results = {}
    for name, protocol in (("uci", Uci), ("xboard", Xboard)):
        latencies, threads = [], 0
        for number in range(args.quits):
            side = protocol(args)
            try:
                started = side.start(FENS[number % len(FENS)])
                wait = rng.uniform(args.wait_low, args.wait_high) / 1000.0
                time.sleep(max(0.0, started + wait - time.perf_counter()))
                threads = max(threads, side.engine.threads())
                if side.engine.exited_at is not None:
                    raise Failure("%s ended before quit" % " ".join(side.engine.command))
                sent = side.engine.send("quit")
                latencies.append((side.engine.wait_exit() - sent) * 1000.0)
                if side.engine.proc.returncode != 0:
                    raise Failure("%s: exit status %d after quit" % (" ".join(side.engine.command),
                                                                     side.engine.proc.returncode))
            finally:
                side.engine.close()
        results[name] = (latencies, threads)
    return results


def latency_line(label, latencies, threads, extra=""):
    if not latencies:
        return "  %-34s no measurement%s" % (label, extra)
    return "  %-34s %4d  max %7.1f  median %6.1f  p90 %6.1f   process threads %d%s" % (
        label, len(latencies), max(latencies), statistics.median(latencies), percentile(latencies, 0.9),
        threads, extra)


def latency_figures(latencies, threads, **more):
    figures = {"count": len(latencies), "threads_seen": threads, "ms": latencies}
    if latencies:
        figures.update({"max": max(latencies), "median": statistics.median(latencies),
                        "p90": percentile(latencies, 0.9)})
    figures.update(more)
    return figures


# ---------------------------------------------------------------- arguments and report

def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0],
                                     epilog="See the module docstring (head -45 tools/smp_report.py).")
    parser.add_argument("--bench", default=os.path.join(ROOT, "build", "orvanti-bench"))
    parser.add_argument("--engine", default=os.path.join(ROOT, "build", "orvanti"))
    parser.add_argument("--only", default=",".join(KINDS),
                        help="comma-separated: rate, depth, uci, xboard, quit, stop (= uci,xboard,quit)")
    parser.add_argument("--threads-list", default="1,2,4,8", help="thread counts of the bench runs")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--depth", type=int, default=6, help="bench depth (default 6)")
    parser.add_argument("--stop-threads", type=int, default=8)
    parser.add_argument("--stops", type=int, default=100, help="stops per protocol (default 100)")
    parser.add_argument("--quits", type=int, default=20, help="quits per protocol (default 20)")
    parser.add_argument("--wait-ms", default="50-300", help="wait between go and stop (default 50-300)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the waits (default 1)")
    parser.add_argument("--timeout", type=int, default=30, help="seconds an engine may take to answer")
    parser.add_argument("--bench-timeout", type=int, default=600, help="seconds one bench run may take")
    parser.add_argument("--json", metavar="FILE", help="also write the figures as JSON (- for stdout)")
    parser.add_argument("--log", metavar="FILE", help="transcript of every engine's input and output")
    args = parser.parse_args()
    kinds = []
    for kind in (k.strip() for k in args.only.split(",") if k.strip()):
        if kind == "stop":
            kinds += STOP_KINDS
        elif kind in KINDS:
            kinds.append(kind)
        else:
            parser.error("--only takes %s or stop, not %r" % (", ".join(KINDS), kind))
    if not kinds:
        parser.error("--only names no measurement")
    args.kinds = [kind for kind in KINDS if kind in kinds]
    try:
        args.threads_list = [int(n) for n in args.threads_list.split(",") if n.strip()]
        low, _, high = args.wait_ms.partition("-")
        args.wait_low, args.wait_high = float(low), float(high or low)
    except ValueError:
        parser.error("--threads-list takes numbers like 1,2,4,8 and --wait-ms a range like 50-300")
    if not args.threads_list or min(args.threads_list) < 1 or len(set(args.threads_list)) < len(args.threads_list):
        parser.error("--threads-list needs distinct thread counts of at least 1")
    if args.rounds < 1 or args.stops < 1 or args.quits < 1 or args.stop_threads < 1 or args.depth < 1:
        parser.error("--rounds, --stops, --quits, --stop-threads and --depth must be positive")
    if not 0 <= args.wait_low <= args.wait_high:
        parser.error("--wait-ms must be a range LOW-HIGH with 0 <= LOW <= HIGH")
    return args


def main():
    args = parse_args()
    needed = []
    if {"rate", "depth"} & set(args.kinds):
        needed.append(args.bench)
    if set(STOP_KINDS) & set(args.kinds):
        needed.append(args.engine)
    for path in needed:
        if not os.access(path, os.X_OK):
            print("smp_report: %s is not an executable file" % path, file=sys.stderr)
            return 2
    rng = random.Random(args.seed)
    args.log_file = open(args.log, "w", buffering=1) if args.log else None
    print("smp_report: %s; load average %.2f on %d CPUs" % (", ".join(args.kinds), os.getloadavg()[0],
                                                            os.cpu_count()), flush=True)
    lines, figures = [], {"load_average": os.getloadavg()[0], "cpus": os.cpu_count()}
    try:
        if {"rate", "depth"} & set(args.kinds):
            runs = measure_bench(args)
            bench_lines, figures["bench"] = bench_report(args, runs, args.kinds)
            figures["bench_depth"] = args.depth
            lines += bench_lines
        stops = [kind for kind in ("uci", "xboard") if kind in args.kinds]
        if stops or "quit" in args.kinds:
            lines.append("stop latency, %d threads, wait %g-%g ms after go (ms):" % (
                args.stop_threads, args.wait_low, args.wait_high))
        for kind in stops:
            latencies, threads, early = measure_stops(args, Uci if kind == "uci" else Xboard, args.stops, rng)
            label = "uci: stop -> bestmove" if kind == "uci" else "xboard: ? -> move"
            extra = ", %d ended before the stop" % len(early) if early else ""
            lines.append(latency_line(label, latencies, threads, extra))
            for case in early[:5]:
                lines.append("    answer before the stop: stop %d, %.0f ms after go (stop due at %.0f ms), %s"
                             % (case["stop"], case["answer_ms"], case["wait_ms"], case["fen"]))
            figures[kind + "_stop"] = latency_figures(latencies, threads, ended_before_stop=early)
            print("%s stops done" % kind, file=sys.stderr, flush=True)
        if "quit" in args.kinds:
            for name, (latencies, threads) in measure_quits(args, rng).items():
                lines.append(latency_line("%s: quit -> process exit" % name, latencies, threads))
                figures[name + "_quit"] = latency_figures(latencies, threads)
    except Failure as error:
        print("smp_report: %s" % error, file=sys.stderr)
        return 2
    for line in lines:
        print(line)
    if args.json:
        text = json.dumps(figures, indent=1)
        if args.json == "-":
            print(text)
        else:
            with open(args.json, "w") as out:
                out.write(text + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
