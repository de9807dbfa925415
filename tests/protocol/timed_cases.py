#!/usr/bin/env python3
"""Protocol behaviour in time: lines written to a running engine with real pauses.

Each case starts the engine in an empty temporary directory, writes lines to it with pauses and
reads its output as it comes. Bounds are generous (they show the behaviour, and hold for the
sanitizer build on a busy machine); exact figures belong to tools/clock_budget_bench.py.
Usage: timed_cases.py BINARY
"""
import os
import queue
import re
import subprocess
import sys
import tempfile
import threading
import time

SLACK = 10.0  # seconds: the most any answer may take here


class Engine:
    def __init__(self, binary, args, workdir):
        self.proc = subprocess.Popen([binary] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, cwd=workdir)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put((time.monotonic(), raw.decode(errors="replace").rstrip("\n")))
        self.lines.put((time.monotonic(), None))

    def send(self, *lines):
        self.proc.stdin.write("".join(line + "\n" for line in lines).encode())
        self.proc.stdin.flush()

    def close_input(self):
        self.proc.stdin.close()

    def wait_for(self, pattern, timeout=SLACK):
        """The first line matching pattern (from its start) and when it came; None on timeout."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None, None
            try:
                when, line = self.lines.get(timeout=left)
            except queue.Empty:
                return None, None
            if line is None:
                self.lines.put((when, None))
                return None, None
            self.seen.append(line)
            if re.match(pattern, line):
                return line, when

    def collect(self, seconds):
        """Every line that comes within the next seconds."""
        got = []
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return got
            try:
                when, line = self.lines.get(timeout=left)
            except queue.Empty:
                return got
            if line is None:
                self.lines.put((when, None))
                return got
            self.seen.append(line)
            got.append(line)

    def exit_status(self, timeout=SLACK):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


MOVE = r"move "
THINKING = r" ?\d+ -?\d+ \d+ \d+ "


def black_first(line):
    """A thinking line whose principal variation starts with a move from rank 7 or 8."""
    match = re.match(THINKING + r"\s*([a-h])([1-8])", line)
    return match is not None and match.group(2) in "78"


def move_now(engine):
    engine.send("xboard", "new", "st 30", "go")
    time.sleep(1.0)
    asked = time.monotonic()
    engine.send("?")
    line, when = engine.wait_for(MOVE)
    assert line is not None, "no move after ?"
    assert when - asked < SLACK, "the move came %.1f s after ?" % (when - asked)
    engine.send("ping 1")
    assert engine.wait_for(r"pong 1")[0] is not None, "no pong after the move"
    engine.send("quit")


def quit_during_search(engine):
    engine.send("xboard", "new", "st 30", "go")
    time.sleep(1.0)
    asked = time.monotonic()
    engine.send("quit")
    status = engine.exit_status()
    assert status == 0, "status %r after quit during a search" % status
    assert time.monotonic() - asked < SLACK
    assert not any(line.startswith(MOVE) for line in engine.seen + engine.collect(0.2)), "a move was played"


def input_closed_during_analysis(engine):
    engine.send("xboard", "new", "analyze")
    time.sleep(1.0)
    closed = time.monotonic()
    engine.close_input()
    status = engine.exit_status()
    assert status == 0, "status %r after the input closed during an analysis" % status
    assert time.monotonic() - closed < SLACK
    rest = engine.collect(0.5)
    assert "Allocated move lists: 0" in engine.seen + rest, "no statistics at the end"


def analysis_follows_the_game(engine):
    engine.send("xboard", "new", "post", "analyze")
    assert engine.wait_for(THINKING)[0] is not None, "no thinking lines in analysis"
    engine.send("e2e4")
    line, _ = engine.wait_for(THINKING + r"\s*[a-h][78]")
    assert line is not None and black_first(line), "the analysis did not follow e2e4"
    engine.send("ping 4")
    assert engine.wait_for(r"pong 4", timeout=2 * SLACK)[0] is not None, "no pong during the analysis"
    engine.send("exit")
    time.sleep(1.0)
    engine.collect(0.5)
    later = engine.collect(2.0)
    assert not any(re.match(THINKING, line) for line in later), "thinking lines after exit: %r" % later
    engine.send("quit")


def coordinate_analysis_and_ping(engine):
    engine.send("xboard", "protover 2", "new", "force", "post", "analyze")
    assert engine.wait_for(THINKING)[0] is not None, "no thinking lines in analysis"
    asked = time.monotonic()
    engine.send("ping 9")
    line, when = engine.wait_for(r"pong 9")
    assert line is not None and when - asked < SLACK, "ping not answered during the analysis"
    engine.send("usermove e2e4")
    line, _ = engine.wait_for(THINKING + r"[a-h][78]")
    assert line is not None, "the analysis did not follow usermove e2e4"
    engine.send("undo", "exit", "quit")
    assert engine.exit_status() == 0


def fixed_time_despite_time(engine):
    engine.send("xboard", "new", "st 1", "time 100", "otim 100")
    asked = time.monotonic()
    engine.send("go")
    line, when = engine.wait_for(MOVE)
    assert line is not None, "no move"
    took = when - asked
    assert 0.8 <= took < SLACK, "the move took %.2f s under st 1 with time 100" % took
    engine.send("quit")


def force_before_any_new(engine):
    engine.send("xboard", "force", "c2c4")
    early = engine.collect(1.0)
    assert not any(line.startswith(MOVE) for line in early), "a move before go: %r" % early
    engine.send("go")
    line, _ = engine.wait_for(MOVE)
    assert line is not None and re.match(r"move +[a-h][78]", line), "not one move for Black: %r" % line
    more = engine.collect(1.0)
    assert not any(line.startswith(MOVE) for line in more), "a second move: %r" % more
    engine.send("quit")


def status_requests_keep_the_analysis(engine):
    engine.send("xboard", "new", "post", "analyze")
    line, _ = engine.wait_for(r" ?[3-9] -?\d+ \d+ \d+ ")
    assert line is not None, "no thinking line of depth 3 or more"
    reached = int(line.split()[0])
    first = len(engine.seen)
    for _ in range(2):
        engine.send(".")
        line, _ = engine.wait_for(r"stat01: ")
        assert line is not None, "no status line after ."
        assert re.fullmatch(r"stat01: \d+ \d+ \d+ \d+ \d+ [a-h][1-8][a-h][1-8][qrbn]?", line), line
        time.sleep(0.5)
    line, _ = engine.wait_for(THINKING, timeout=3 * SLACK)
    while line is not None and int(line.split()[0]) <= reached:
        line, _ = engine.wait_for(THINKING, timeout=3 * SLACK)
    assert line is not None, "the depth did not grow past %d after the status requests" % reached
    depths = [int(l.split()[0]) for l in engine.seen[first:] if re.match(THINKING, l)]
    assert min(depths) >= reached, "the analysis started again after .: depths %r" % depths
    engine.send("exit", "quit")
    assert engine.exit_status() == 0


def fixed_time_with_a_fraction(engine):
    engine.send("xboard", "protover 2", "new", "force", "setboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
                "st 0.3", "go")
    line, _ = engine.wait_for(MOVE)
    assert line == "move a1a8", "st 0.3 did not search: %r instead of the mate a1a8" % line
    engine.send("new", "st 0.3")
    asked = time.monotonic()
    engine.send("go")
    line, when = engine.wait_for(MOVE)
    assert line is not None, "no move"
    took = when - asked
    assert 0.15 <= took < SLACK, "the move took %.2f s under st 0.3" % took
    engine.send("quit")


def uci_stop_and_isready_during_search(engine):
    engine.send("uci")
    assert engine.wait_for(r"uciok$")[0] is not None, "no uciok"
    engine.send("position startpos moves e2e4", "go infinite")
    assert engine.wait_for(r"info depth ")[0] is not None, "no thinking line"
    sent = time.monotonic()
    engine.send("isready")
    line, when = engine.wait_for(r"readyok$|bestmove ")
    assert line == "readyok", "isready during the search got %r" % line
    assert when - sent < SLACK / 2, "readyok after %.1f s" % (when - sent)
    engine.collect(1.0)
    assert not any(l.startswith("bestmove") for l in engine.seen), "the search ended by itself"
    sent = time.monotonic()
    engine.send("stop")
    line, when = engine.wait_for(r"bestmove ")
    assert line is not None and re.fullmatch(r"bestmove [a-h][1-8][a-h][1-8][qrbn]?( ponder [a-h][1-8][a-h][1-8][qrbn]?)?", line), "stop: %r" % line
    assert when - sent < SLACK / 2, "bestmove %.1f s after stop" % (when - sent)
    engine.send("quit")
    assert engine.exit_status() == 0, "quit did not end the process"


def uci_bestmove_after_every_go(engine):
    engine.send("uci", "ucinewgame", "isready")
    assert engine.wait_for(r"readyok$")[0] is not None, "no readyok"
    goes = ["go movetime 300", "go depth 3", "go nodes 20000", "go wtime 2000 btime 2000 winc 100 binc 100",
            "go wtime 500 btime 500 movestogo 1", "go"]
    for go in goes:
        engine.send("position startpos moves d2d4 d7d5", go)
        line, _ = engine.wait_for(r"bestmove ", timeout=SLACK)
        assert line is not None and re.fullmatch(r"bestmove [a-h][1-8][a-h][1-8]( ponder [a-h][1-8][a-h][1-8])?", line), "%s: %r" % (go, line)
    started = time.monotonic()
    engine.send("position startpos", "go movetime 1000")
    line, when = engine.wait_for(r"bestmove ")
    assert line is not None and 0.5 < when - started < SLACK, "movetime 1000 took %.1f s" % (when - started)
    engine.send("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 5")
    assert engine.wait_for(r"bestmove ")[0] == "bestmove 0000", "no move but bestmove 0000"
    engine.close_input()
    assert engine.exit_status() == 0, "the end of input did not end the process"


def uci_timed_go(engine, position, go):
    """Sends a go after a position; the bestmove line and how long it took."""
    engine.send(position, "isready")
    assert engine.wait_for(r"readyok$")[0] is not None, "no readyok"
    asked = time.monotonic()
    engine.send(go)
    line, when = engine.wait_for(r"bestmove ", timeout=2 * SLACK)
    assert line is not None, "%s: no bestmove" % go
    return line, when - asked


MIDDLEGAME = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7"


def uci_time_manager(engine):
    engine.send("uci", "ucinewgame")
    # 10 s + 0.1 s: far more than the hundredth of the clock the clock rule gives, well under
    # the hard limit (about 1.3 s).
    _, took = uci_timed_go(engine, MIDDLEGAME, "go wtime 10000 btime 10000 winc 100 binc 100")
    assert 0.2 <= took < 3.0, "10 s + 0.1 s: the move took %.2f s" % took
    # 200 ms left: an answer in time.
    _, took = uci_timed_go(engine, MIDDLEGAME, "go wtime 200 btime 200")
    assert took < 0.3, "200 ms on the clock: the move took %.2f s" % took
    # The last move before the control may use most of the clock.
    _, took = uci_timed_go(engine, MIDDLEGAME, "go wtime 3000 btime 3000 movestogo 1")
    assert 1.5 <= took < 3.0, "3 s for one move: the move took %.2f s" % took
    # One legal move: at once, whatever the clock.
    line, took = uci_timed_go(engine, "position fen 8/8/8/8/8/5k2/8/6K1 w - - 0 1 moves g1h1 f3g3",
                              "go wtime 60000 btime 60000")
    assert line.startswith("bestmove h1g1") and took < 1.0, "one legal move: %r after %.2f s" % (line, took)
    engine.send("quit")


def uci_ponder(engine):
    engine.send("uci", "setoption name Ponder value true", "ucinewgame")
    engine.send(MIDDLEGAME, "isready")
    assert engine.wait_for(r"readyok$")[0] is not None, "no readyok"
    engine.send("go ponder wtime 2000 btime 2000")
    early = engine.collect(1.5)
    assert not any(line.startswith("bestmove") for line in early), "a bestmove before ponderhit: %r" % early
    hit = time.monotonic()
    engine.send("ponderhit")
    line, when = engine.wait_for(r"bestmove ")
    assert line is not None and when - hit < 1.5, "after ponderhit (a budget of about 0.25 s): %r after %.2f s" % (
        line, when - hit)
    assert re.fullmatch(r"bestmove [a-h][1-8][a-h][1-8] ponder [a-h][1-8][a-h][1-8]", line), line
    engine.send(MIDDLEGAME, "go ponder wtime 60000 btime 60000")
    engine.collect(1.0)
    stopped = time.monotonic()
    engine.send("stop")
    line, when = engine.wait_for(r"bestmove ")
    assert line is not None and when - stopped < SLACK / 2, "stop while pondering: %r" % line
    engine.send("quit")


def coordinate_pondering(engine):
    engine.send("xboard", "protover 2", "new", "hard", "post", "level 0 0:20 0", "time 2000", "otim 2000",
                "usermove e2e4")
    assert engine.wait_for(MOVE)[0] is not None, "no reply to e2e4"
    line, _ = engine.wait_for(r"# pondering on ")
    assert line is not None, "no pondering after the move"
    guess = line.split()[-1]
    assert engine.wait_for(THINKING)[0] is not None, "no thinking while pondering"
    # The expected reply: the search goes on for the engine's move.
    start = len(engine.seen)
    engine.send("time 1900", "otim 1900", "usermove " + guess)
    assert engine.wait_for(MOVE, timeout=2 * SLACK)[0] is not None, "no move after the expected reply"
    restarted = [l for l in engine.seen[start:] if re.match(r" ?1 -?\d+ ", l)]
    assert not restarted, "the search began again after the expected reply: %r" % restarted
    # Another move: the ponder search ends and the move gets a search of its own.
    line, _ = engine.wait_for(r"# pondering on ")
    assert line is not None, "no pondering after the second move"
    other = "h2h3" if line.split()[-1] == "a2a3" else "a2a3"
    start = len(engine.seen)
    engine.send("usermove " + other)
    assert engine.wait_for(MOVE, timeout=2 * SLACK)[0] is not None, "no move after an unexpected reply"
    assert any(re.match(r" ?1 -?\d+ ", l) for l in engine.seen[start:]), "no new search after another move"
    # "?" ends the pondering; nothing is played.
    line, _ = engine.wait_for(r"# pondering on ")
    assert line is not None, "no pondering after the third move"
    engine.send("?", "ping 5")
    assert engine.wait_for(r"pong 5")[0] is not None, "no pong after ? while pondering"
    assert not any(l.startswith(MOVE) for l in engine.collect(1.0)), "a move after ? while pondering"
    # quit while pondering ends the process.
    engine.send("usermove " + line.split()[-1])
    assert engine.wait_for(r"# pondering on ", timeout=2 * SLACK)[0] is not None, "no pondering to quit"
    engine.send("quit")
    assert engine.exit_status() == 0, "quit while pondering did not end the process"


def coordinate_move_now_outside_a_search(engine):
    # A "?" that arrives after the engine's move (it crossed the move) changes nothing.
    engine.send("xboard", "protover 2", "new", "force", "?", "st 1", "go")
    started = time.monotonic()
    line, when = engine.wait_for(MOVE)
    assert line is not None, "no move"
    assert when - started > 0.5, "the move came after %.2f s: the ? stopped the next search" % (when - started)
    engine.send("quit")
    assert engine.exit_status() == 0


def uci_current_move_lines(engine):
    engine.send("uci", "position startpos moves e2e4 e7e5", "go infinite")
    time.sleep(3.0)
    engine.send("stop")
    assert engine.wait_for(r"bestmove ")[0] is not None, "no bestmove after stop"
    current = [l for l in engine.seen if " currmove " in l]
    assert current, "no currmove line in a 3-second search"
    for line in current:
        m = re.fullmatch(r"info depth (\d+) currmove [a-h][1-8][a-h][1-8][qrbn]? currmovenumber (\d+) "
                         r"hashfull (\d+) time (\d+) nodes \d+ nps \d+", line)
        assert m is not None, "malformed: %r" % line
        assert int(m.group(2)) >= 1 and 0 <= int(m.group(3)) <= 1000 and int(m.group(4)) >= 1000, line
    engine.send("quit")
    assert engine.exit_status() == 0


def uci_quit_during_search(engine):
    engine.send("position startpos", "go infinite")
    assert engine.wait_for(r"info depth ")[0] is not None, "no thinking line"
    engine.send("quit")
    assert engine.exit_status(timeout=SLACK / 2) == 0, "quit did not end the process"


CASES = [
    ("? during a 30-second search is answered at once", [], move_now),
    ("quit during a search ends the process", [], quit_during_search),
    ("input closed during an analysis ends the process", [], input_closed_during_analysis),
    ("the analysis follows a move, answers ping and stops on exit", [], analysis_follows_the_game),
    ("coordinate mode: ping answered at once in analysis, usermove followed", ["-coord"],
     coordinate_analysis_and_ping),
    ("st 1 then time 100 still thinks about a second", [], fixed_time_despite_time),
    ("st 0.3: a searched move after about a quarter second", ["-coord"], fixed_time_with_a_fraction),
    ("status requests during an analysis: stat01 lines, the depth grows on", [],
     status_requests_keep_the_analysis),
    ("force before any new: one move for the side to move after go", [], force_before_any_new),
    ("UCI: isready answered during an infinite search, stop answered with bestmove", [],
     uci_stop_and_isready_during_search),
    ("UCI: bestmove after every kind of go, bestmove 0000 without a legal move", ["-uci"],
     uci_bestmove_after_every_go),
    ("UCI: quit during a search ends the process", ["-uci"], uci_quit_during_search),
    ("coordinate mode: ? outside a search leaves the next search alone", ["-coord"],
     coordinate_move_now_outside_a_search),
    ("UCI: root move, its number and the table's fill about once a second", ["-uci"], uci_current_move_lines),
    ("UCI: the time manager spends the clock, keeps a reserve, answers a lone move at once", ["-uci"],
     uci_time_manager),
    ("UCI: go ponder, ponderhit within the budget from the hit, stop at once", ["-uci"], uci_ponder),
    ("coordinate mode: pondering after hard, a hit goes on, another move searches anew", ["-coord"],
     coordinate_pondering),
]


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = 0
    for name, args, case in CASES:
        with tempfile.TemporaryDirectory(prefix="orvanti-timed-") as workdir:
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
