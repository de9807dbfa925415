#!/usr/bin/env python3
"""Games in UCI mode refereed the way UCI tournament managers do it, with real clocks.

Usage: uci_referee.py --engine PATH [--opponent PATH|ethereal] [--games 2] [--tc 5] [--inc 0.05]

The referee starts orvanti and an opponent (Debian's ethereal-chess by default; another orvanti
with --opponent PATH), waits for uciok and readyok, sets Hash and sends ucinewgame before every
game, and for every move sends "position startpos moves ..." and "go wtime btime winc binc" with
the clocks as they stand, counting the real time from "go" to "bestmove" off the mover's clock
and adding the increment afterwards. A third orvanti process is the arbiter: the moves played so
far are set up in it with "position", which refuses an illegal move with an info string, and its
"go depth 1" answers "bestmove 0000" when the side to move has no legal move (the game is over).
Every principal variation orvanti shows must be legal from the position it searched, and the
last one before each of its moves must start with that move.

The run fails (exit 1) on a move the arbiter refuses, a clock below zero (a time loss), a go
without bestmove within the clock and a few seconds, an engine that exits, a thinking line of
orvanti that does not parse (info depth seldepth score cp|mate time nodes nps hashfull pv, the PV moves in
coordinate notation), or any line from orvanti outside the UCI forms. Games still open after
MAX_PLIES plies are adjudicated drawn. Exit 77 when the opponent is missing.
"""
import argparse
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
MAX_PLIES = 160
SLACK = 5.0  # seconds beyond the clock that a bestmove may take before the engine counts as stalled
COORD = r"[a-h][1-8][a-h][1-8][qrbn]?"
INFO_LINE = re.compile(r"info depth \d+ seldepth \d+( multipv \d+)? score (cp -?\d+|mate -?\d+)( lowerbound| upperbound)? "
                       r"time \d+ nodes \d+ nps \d+ hashfull \d+( pv " + COORD + "( " + COORD + ")*)?|"
                       r"info depth \d+ currmove " + COORD + r" currmovenumber \d+ hashfull \d+ time \d+ nodes \d+"
                       r" nps \d+")
UCI_LINE = re.compile(r"(id (name|author) .+|option name .+|uciok|readyok|info string .*|"
                      r"bestmove (" + COORD + "( ponder " + COORD + ")?|0000))")


class Engine:
    def __init__(self, command, workdir, name):
        self.name = name
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, cwd=workdir, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.all = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def send(self, *lines):
        self.proc.stdin.write("".join(line + "\n" for line in lines))
        self.proc.stdin.flush()

    def wait_for(self, prefix, timeout):
        """Lines up to the first that starts with prefix; None as the last item on a timeout
        or an exit."""
        got = []
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(deadline - time.monotonic(), 0.001))
            except queue.Empty:
                return got + [None]
            if line is None:
                self.lines.put(None)
                return got + [None]
            got.append(line)
            self.all.append(line)
            if line.startswith(prefix):
                return got

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait()


def start(command, workdir, name, failures):
    engine = Engine(command, workdir, name)
    engine.send("uci")
    if engine.wait_for("uciok", 10)[-1] is None:
        failures.append("%s: no uciok" % name)
    engine.send("setoption name Hash value 16", "isready")
    if engine.wait_for("readyok", 10)[-1] is None:
        failures.append("%s: no readyok" % name)
    return engine


def legal_and_over(arbiter, moves):
    """(the arbiter's refusal or None, whether the side to move has no legal move)."""
    position = "position startpos" + (" moves " + " ".join(moves) if moves else "")
    arbiter.send(position, "go depth 1")
    lines = arbiter.wait_for("bestmove", 30)
    if lines[-1] is None:
        return "the arbiter gave no bestmove", False
    refusals = [line for line in lines if line.startswith("info string error")]
    return (refusals[0] if refusals else None), lines[-1] == "bestmove 0000"


def check_pv(arbiter, moves, lines, bestmove, number, failures):
    """orvanti's principal variations before its bestmove: each is legal from the position
    searched, and the last starts with the move played."""
    pvs = [line.split(" pv ", 1)[1].split() for line in lines if line and line.startswith("info depth")
           and " pv " in line]
    if not pvs:
        failures.append("game %d: no thinking line with a PV before bestmove %s" % (number, bestmove))
        return
    if pvs[-1][0] != bestmove:
        failures.append("game %d: the last PV %s does not start with bestmove %s"
                        % (number, " ".join(pvs[-1]), bestmove))
    for pv in pvs:
        arbiter.send("position startpos moves " + " ".join(moves + pv), "isready")
        answer = arbiter.wait_for("readyok", 30)
        refusals = [line for line in answer if line and line.startswith("info string error")]
        if refusals or answer[-1] is None:
            failures.append("game %d: PV %s after %d plies: %s" % (number, " ".join(pv), len(moves),
                                                                    refusals[0] if refusals else "no readyok"))


def play_game(white, black, arbiter, args, number, failures):
    clocks = {"w": args.tc * 1000.0, "b": args.tc * 1000.0}
    inc = args.inc * 1000
    moves = []
    for side in (white, black):
        side.send("ucinewgame", "isready")
        if side.wait_for("readyok", 10)[-1] is None:
            failures.append("game %d: %s: no readyok after ucinewgame" % (number, side.name))
            return "*"
    while len(moves) < MAX_PLIES:
        colour = "w" if len(moves) % 2 == 0 else "b"
        mover = white if colour == "w" else black
        mover.send("position startpos" + (" moves " + " ".join(moves) if moves else ""),
                   "go wtime %d btime %d winc %d binc %d" % (clocks["w"], clocks["b"], inc, inc))
        sent = time.monotonic()
        lines = mover.wait_for("bestmove", clocks[colour] / 1000 + SLACK)
        clocks[colour] -= (time.monotonic() - sent) * 1000
        if lines[-1] is None:
            failures.append("game %d: %s gave no bestmove (stalled or exited)" % (number, mover.name))
            return "*"
        if clocks[colour] < 0:
            failures.append("game %d: %s lost on time (%.0f ms)" % (number, mover.name, clocks[colour]))
            return "0-1" if colour == "w" else "1-0"
        clocks[colour] += inc
        move = lines[-1].split()[1]
        if move == "0000":
            failures.append("game %d: %s answered bestmove 0000 with legal moves left" % (number, mover.name))
            return "*"
        if mover.name == "orvanti":
            check_pv(arbiter, moves, lines, move, number, failures)
        moves.append(move)
        refusal, over = legal_and_over(arbiter, moves)
        if refusal:
            failures.append("game %d: %s played %s: %s" % (number, mover.name, move, refusal))
            return "*"
        if over:
            return "%s after %d plies" % ("decided", len(moves))
    return "adjudicated drawn after %d plies" % MAX_PLIES


def check_lines(engine, failures):
    seen = set()
    for line in engine.all:
        if line.startswith("info depth"):
            ok = INFO_LINE.fullmatch(line) is not None
        else:
            ok = UCI_LINE.fullmatch(line) is not None
        if not ok and line not in seen:
            seen.add(line)
            failures.append("orvanti printed %r, no UCI form" % line)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--engine", required=True)
    parser.add_argument("--opponent", default="ethereal")
    parser.add_argument("--games", type=int, default=2)
    parser.add_argument("--tc", type=float, default=5.0, help="seconds per game")
    parser.add_argument("--inc", type=float, default=0.05, help="increment in seconds")
    args = parser.parse_args()
    engine = os.path.abspath(args.engine)
    if args.opponent == "ethereal":
        opponent = shutil.which("ethereal-chess") or "/usr/games/ethereal-chess"
        if not os.access(opponent, os.X_OK):
            print("SKIP: not installed: ethereal-chess (apt-get install ethereal-chess)")
            return SKIP
    else:
        opponent = os.path.abspath(args.opponent)
    failures = []
    with tempfile.TemporaryDirectory(prefix="uci_referee_") as workdir:
        arbiter = start([engine, "-uci"], workdir, "arbiter", failures)
        for number in range(1, args.games + 1):
            own = start([engine], workdir, "orvanti", failures)
            other = start([opponent], workdir, "opponent", failures)
            white, black = (other, own) if number % 2 == 1 else (own, other)
            result = play_game(white, black, arbiter, args, number, failures)
            print("game %d: %s - %s: %s" % (number, white.name, black.name, result))
            own.close()
            other.close()
            check_lines(own, failures)
        arbiter.close()
    for failure in dict.fromkeys(failures):
        print("FAIL: " + failure)
    print("PASS" if not failures else "FAILED (%d problems)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
