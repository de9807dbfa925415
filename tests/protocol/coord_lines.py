#!/usr/bin/env python3
"""Coordinate mode prints nothing an interface could misread, from start-up to quit.

Two orvanti processes in -coord mode play a whole game against each other, relayed as an
interface would (usermove, go, ping), with most commands of the protocol sent along the way
(post and nopost, analysis with "." status requests, take-backs, draw offers, names, clocks,
set-ups, a result). Every line either engine prints must be one of the protocol's messages or a
"# " comment; thinking lines must come only while "post" is on. One game is played with
thinking output and one without.
Usage: coord_lines.py BINARY
"""
import os
import re
import subprocess
import sys
import tempfile
import threading
import queue

MOVE = r"[a-h][1-8][a-h][1-8][qrbn]?"
PROTOCOL = [
    r"# .*",
    r"feature [a-z]+=(\d+|\"[^\"]*\")",
    r"move " + MOVE,
    r"pong -?\d+",
    r"stat01: \d+ \d+ \d+ \d+ \d+( %s)?" % MOVE,
    r"(1-0|0-1|1/2-1/2) \{[^}]*\}",
    r"offer draw",
    r"resign",
    r"Illegal move: \S+",
    r"Error \([a-z ]+\): .*",
    r"tellusererror .*",
]
THINKING = r" ?\d+ -?\d+ \d+ \d+( %s)*" % MOVE
MAX_PLIES = 200
TIMEOUT = 120.0


class Engine:
    def __init__(self, binary, workdir, name):
        self.name = name
        self.proc = subprocess.Popen([binary, "-coord"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, cwd=workdir)
        self.lines = queue.Queue()
        self.posting = False
        self.faults = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put(raw.decode(errors="replace").rstrip("\n"))
        self.lines.put(None)

    def send(self, *lines):
        for line in lines:
            if line == "post":
                self.posting = True
            elif line == "nopost":
                self.posting = False
        self.proc.stdin.write("".join(line + "\n" for line in lines).encode())
        self.proc.stdin.flush()

    def check(self, line):
        if any(re.fullmatch(p, line) for p in PROTOCOL):
            return
        if re.fullmatch(THINKING, line):
            if not self.posting:
                self.faults.append("thinking line without post: %r" % line)
            return
        self.faults.append("not a protocol line: %r" % line)

    def until(self, pattern):
        """Lines up to and including the first that matches pattern; None at the end or on timeout."""
        while True:
            try:
                line = self.lines.get(timeout=TIMEOUT)
            except queue.Empty:
                self.faults.append("no %r within %d s" % (pattern, TIMEOUT))
                return None
            if line is None:
                self.faults.append("output ended while waiting for %r" % pattern)
                return None
            self.check(line)
            if re.fullmatch(pattern, line):
                return line

    def sync(self, number):
        self.send("ping %d" % number)
        return self.until("pong %d" % number) is not None

    def finish(self):
        self.send("quit")
        try:
            self.proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.faults.append("no exit after quit")
        while True:
            line = self.lines.get()
            if line is None:
                break
            self.check(line)


def play_game(binary, post):
    with tempfile.TemporaryDirectory(prefix="orvanti-coord-") as workdir:
        white, black = Engine(binary, workdir, "white"), Engine(binary, workdir, "black")
        for engine, depth in ((white, 4), (black, 2)):  # unequal, so that the game comes to an end
            engine.depth = depth
            engine.send("xboard", "protover 2")
            engine.until(r"feature done=1")
            engine.send("new", "random", "level 40 5 0", "hard", "easy", "computer", "name other",
                        "rating 2000 2000", "accepted setboard", "sd %d" % depth, "post" if post else "nopost")
        black.send("force")  # black answers each move after the game's first "go"
        white.send("time 30000", "otim 30000", "go")
        mover, other = white, black
        result = None
        for ply in range(MAX_PLIES):
            line = mover.until(r"move %s|(1-0|0-1|1/2-1/2) \{[^}]*\}|resign" % MOVE)
            if os.environ.get("COORD_LINES_TRACE"):
                print(mover.name, ply, line)
            if line is None or not line.startswith("move "):
                result = line
                break
            other.send("usermove " + line[5:])
            if ply == 0:
                black.send("go")
            if ply == 10:
                # A look at the opponent's side: an analysis with status requests, then back.
                other.send("force", "analyze", ".", ".", "exit")
                other.sync(1000 + ply)
                other.send("draw", "undo", "usermove " + line[5:], "sd %d" % other.depth, "go")  # analyze set its own limits
            if ply == 20:
                other.send("?")  # move now, on a search that has just started
            line = mover.sync(ply)
            mover, other = other, mover
        for engine in (white, black):
            engine.send("result 1/2-1/2 {over}" if result is None else "result " + result, "force", "remove",
                        "undo", "nopost", "setboard 8/8/8/8/8/8/8/8 w - - 0 1", "go", "setboard 8/8/8/8/8/8/8/k6K w - - 0 1",
                        "unknown_command")
            engine.sync(9999)
            engine.finish()
        return white.faults + black.faults


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = 0
    for post in (True, False):
        faults = play_game(binary, post)
        name = "a whole game in coordinate mode %s thinking output" % ("with" if post else "without")
        if faults:
            failures += 1
            print("FAIL %s:" % name)
            for fault in faults[:20]:
                print("  " + fault)
        else:
            print("ok   " + name)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
