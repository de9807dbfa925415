#!/usr/bin/env python3
"""The parallel search in time: searches with 2 to 8 threads, stopped every way an interface stops
them (stop, ?, a new position, quit, the end of input), with the thread count changed between
searches. Every stop must be answered promptly (the engine answers only once every helper thread
has ended) and the engine must go on as before. Bounds are generous, as in timed_cases.py; the
stop latency itself is measured by tools/smp_report.py. The ThreadSanitizer build runs these too.
Usage: threaded_cases.py BINARY
"""
import os
import re
import sys
import tempfile
import time

from timed_cases import SLACK, Engine

BESTMOVE = r"bestmove [a-h][1-8][a-h][1-8][qrbn]?( ponder [a-h][1-8][a-h][1-8][qrbn]?)?$"
INFO_NODES = re.compile(r"info depth (\d+) .*nodes (\d+)")
POSITIONS = [
    "position startpos",
    "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5",
    "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
]


def uci_ready(engine, *options):
    engine.send("uci", *options, "isready")
    assert engine.wait_for(r"readyok$")[0] is not None, "no readyok"


def stop_answered(engine, command="stop"):
    sent = time.monotonic()
    engine.send(command)
    line, when = engine.wait_for(r"bestmove ")
    assert line is not None and re.match(BESTMOVE, line), "%s: %r" % (command, line)
    assert when - sent < SLACK / 2, "bestmove %.1f s after %s" % (when - sent, command)


def uci_stops_with_eight_threads(engine):
    uci_ready(engine, "setoption name Threads value 8")
    for round_ in range(8):
        engine.send(POSITIONS[round_ % len(POSITIONS)], "go infinite")
        assert engine.wait_for(r"info depth ")[0] is not None, "no thinking line"
        time.sleep(0.05 * (round_ % 4))
        stop_answered(engine)
    engine.send("isready")
    assert engine.wait_for(r"readyok$")[0] is not None, "no readyok after the stops"
    engine.send("quit")
    assert engine.exit_status() == 0, "quit did not end the process"


def uci_nodes_summed_over_threads(engine):
    # A search of fixed depth with helpers ends at that depth, its node counts (summed over the
    # threads) never falling from line to line.
    uci_ready(engine, "setoption name Threads value 4", "setoption name Hash value 16")
    engine.send(POSITIONS[2], "go depth 7")
    line, _ = engine.wait_for(r"bestmove ", timeout=3 * SLACK)
    assert line is not None and re.match(BESTMOVE, line), "go depth 7: %r" % line
    depths = [(int(m.group(1)), int(m.group(2))) for m in map(INFO_NODES.match, engine.seen) if m]
    assert depths and depths[-1][0] == 7, "no info line of depth 7: %r" % depths[-3:]
    assert all(a[1] <= b[1] for a, b in zip(depths, depths[1:])), "the node counts fell: %r" % depths
    engine.send("quit")
    assert engine.exit_status() == 0


def uci_thread_count_changes_between_searches(engine):
    uci_ready(engine)
    for threads in [8, 2, 1, 5, 1, 3]:
        engine.send("setoption name Threads value %d" % threads, POSITIONS[threads % len(POSITIONS)],
                    "go depth 5")
        line, _ = engine.wait_for(r"bestmove ", timeout=2 * SLACK)
        assert line is not None and re.match(BESTMOVE, line), "%d threads, go depth 5: %r" % (threads, line)
    engine.send("setoption name Threads value 6", POSITIONS[0], "go movetime 500")
    line, _ = engine.wait_for(r"bestmove ")
    assert line is not None, "no bestmove after movetime 500"
    engine.send("quit")
    assert engine.exit_status() == 0


def uci_quit_during_a_search(engine):
    uci_ready(engine, "setoption name Threads value 8")
    engine.send(POSITIONS[1], "go infinite")
    assert engine.wait_for(r"info depth ")[0] is not None, "no thinking line"
    time.sleep(0.3)
    sent = time.monotonic()
    engine.send("quit")
    assert engine.exit_status(timeout=SLACK / 2) == 0, "quit did not end the process"
    assert time.monotonic() - sent < SLACK / 2


def coord_move_now_and_new_positions(engine):
    engine.send("xboard", "protover 2", "cores 8", "new", "post", "st 30", "go")
    time.sleep(0.5)
    sent = time.monotonic()
    engine.send("?")
    line, when = engine.wait_for(r"move ")
    assert line is not None, "no move after ?"
    assert when - sent < SLACK / 2, "the move came %.1f s after ?" % (when - sent)
    # An analysis that follows new positions: each one stops every thread of the last search.
    engine.send("force", "analyze")
    for move in ["e7e5", "g1f3", "b8c6"]:
        time.sleep(0.3)
        engine.send("usermove " + move)
    engine.send("setboard 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1")
    time.sleep(0.5)
    engine.send("exit", "ping 7")
    assert engine.wait_for(r"pong 7$")[0] is not None, "no pong after the analysis"
    engine.send("cores 2", "new", "st 0.5", "go")
    assert engine.wait_for(r"move ")[0] is not None, "no move with 2 threads"
    engine.send("quit")
    assert engine.exit_status() == 0, "quit did not end the process"


def input_closed_during_an_analysis(engine):
    engine.send("xboard", "cores 8", "new", "analyze")
    time.sleep(1.0)
    closed = time.monotonic()
    engine.close_input()
    assert engine.exit_status() == 0, "the end of input did not end the process"
    assert time.monotonic() - closed < SLACK / 2
    rest = engine.seen + engine.collect(0.5)
    # Summed over every thread: nothing held when the threads ended.
    assert "Allocated move lists: 0" in rest and "Allocated path moves: 0" in rest, "held at the end: %r" % rest[-3:]


CASES = [
    ("UCI: stop answered at once by a search of 8 threads, over and over", ["-uci"], uci_stops_with_eight_threads),
    ("UCI: node counts of 4 threads grow with the depth", ["-uci"], uci_nodes_summed_over_threads),
    ("UCI: the thread count changes between searches", ["-uci"], uci_thread_count_changes_between_searches),
    ("UCI: quit during a search of 8 threads ends the process", ["-uci"], uci_quit_during_a_search),
    ("coordinate mode: ? and new positions stop 8 threads, cores 2 searches on", ["-coord"],
     coord_move_now_and_new_positions),
    ("input closed during an analysis of 8 threads: nothing held at the end", [], input_closed_during_an_analysis),
]


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = 0
    for name, args, case in CASES:
        with tempfile.TemporaryDirectory(prefix="orvanti-threads-") as workdir:
            engine = Engine(binary, args, workdir)
            started = time.monotonic()
            try:
                case(engine)
                print("ok   %s (%.1f s)" % (name, time.monotonic() - started))
            except AssertionError as failure:
                failures += 1
                print("FAIL %s: %s" % (name, failure))
                print("  last lines: %r" % engine.seen[-8:])
            finally:
                engine.kill()
    print("%d of %d cases passed" % (len(CASES) - failures, len(CASES)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
