#!/usr/bin/env python3
"""Match of two UCI engines in which either side may ponder, refereed the way a GUI does it.

Usage: tools/ponder_match.py --engine-a CMD --engine-b CMD [--ponder-a] [--ponder-b]
                             [--games 200] [--tc 8+0.08] [--concurrency N]
                             [--openings ../shared/books/8moves_v3.pgn] [--seed 1] [--pgn FILE]
                             [--name-a A] [--name-b B] [--option NAME=VALUE ...]
                             [--option-a NAME=VALUE ...] [--option-b NAME=VALUE ...]
                             [--arbiter CMD] [--max-plies N] [--log FILE] [--quiet]

fastchess cannot ponder, so this is a small tournament manager of its own for measuring what
pondering is worth. --engine-a and --engine-b are engine commands (a binary, or a binary with
arguments in one quoted string). --games is rounded up to an even number: every opening is
played twice, once with each colour. Openings are drawn at random (--seed) from a PGN book of
SAN games (default ../shared/books/8moves_v3.pgn beside the repository) or an EPD/FEN file
(one position a line); only the openings needed are converted to coordinate moves, once at the
start, with the board kept here, and each is checked by the arbiter before the match begins.

Clocks: --tc is BASE[+INC] in seconds, or M:SS[+INC]. The mover's clock runs from the moment
the referee hands it the turn ("go", or "ponderhit" after a ponder hit, or "stop" after a ponder
miss: the stop, the discarded answer and the new search are all on its clock) to the moment its
"bestmove" line is read; the increment is added after the move. A clock below zero after a move
loses the game on time; no bestmove within the clock plus SLACK seconds is a stall (the engine
loses and is restarted).

Pondering (--ponder-a, --ponder-b): the side gets "setoption name Ponder value true". After its
"bestmove X ponder Y" the referee sends "position ... X Y" and "go ponder" with the clocks as they
stand after X (its increment included) while the opponent thinks. When the opponent plays Z:
Z == Y gives "ponderhit" (the clock starts there); otherwise "stop", its bestmove is read and
thrown away, and "position ... Z" with a normal "go" follows. No ponder search is started when
Y is illegal or leaves no legal move. A bestmove during a ponder search (before ponderhit or
stop) is a protocol error; it is thrown away and the engine gets a normal "go".

Game ends: a third engine process per worker, the arbiter (orvanti; --arbiter, default the
orvanti of build-pm/ or build/), gets "position ..." and "go depth 1" after every move: an
"info string error" reply means the move was illegal, "bestmove 0000" that the side to move has
no legal move (mate when in check, else stalemate, told apart by the board kept here, which also
checks every move). Draws are adjudicated by the rules: threefold repetition (same pieces, side to
move, castling rights and en-passant capture), the fifty-move rule (100 plies without a capture
or a pawn move, unless the last move mates) and insufficient material (no pawn, rook or queen, and
at most one minor piece, or only bishops all on squares of one colour). --max-plies N (default 0,
none) adjudicates a draw after N plies counted from the start position.

Output: a line per game, then the score W/D/L of A; the Elo difference with its 95 % interval
from the pairs of games on one opening (pentanomial) and from the single games (trinomial), as
tools/fastchess_match.py computes them; how the games ended; per engine the forfeits (time losses
with the overrun, illegal moves, stalls, crashes, protocol errors), the ponder hits out of the
ponder searches that saw the opponent's move (the hit rate), the time per move (median, 90th
percentile, max; moves after a ponder hit and the others separately too) and the clock left at
the end of each game (min, median, max). --pgn FILE keeps the games (overwritten, each game
written when it ends); --log FILE every line sent to and read from the engines.

--concurrency is the number of games played at once, each with its own two engines and arbiter
(default: a quarter of the cores when either side ponders, as each game keeps two engines busy,
else half). Exit status: 0 when every game ended on the board, 1 on any forfeit or protocol error
(by either engine) or an interrupted match, 2 for a usage error. 8 games at 2+0.02 with both
sides pondering take about 15 s at concurrency 4; 6 games at 8+0.08 took a minute at
concurrency 3, so 200 games take about half an hour.
"""

import argparse
import datetime
import math
import os
import queue
import random
import re
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHARED = os.path.normpath(os.path.join(ROOT, "..", "shared"))
DEFAULT_BOOK = os.path.join(SHARED, "books", "8moves_v3.pgn")
START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"

SLACK = 5.0             # seconds past the clock before a missing bestmove counts as a stall
STOP_WAIT = 10.0        # seconds for the answer to "stop" when the game is already over
HANDSHAKE_WAIT = 15.0   # seconds for uciok and readyok
COORD = re.compile(r"^[a-h][1-8][a-h][1-8][qrbn]?$")


def fail(message, status=2):
    print("ponder_match: " + message, file=sys.stderr)
    sys.exit(status)


def cpu_count():
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 2


# ---------------------------------------------------------------- the board

FILES = "abcdefgh"
KNIGHT_STEPS = ((1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1))
KING_STEPS = ((1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (1, -1), (-1, 1), (-1, -1))
ROOK_LINES = ((1, 0), (-1, 0), (0, 1), (0, -1))
BISHOP_LINES = ((1, 1), (1, -1), (-1, 1), (-1, -1))
# Castling: right, king from, king to, rook from, rook to, squares that must be empty, squares
# the king stands on or crosses (not attacked).
CASTLINGS = (("K", 4, 6, 7, 5, (5, 6), (4, 5, 6)), ("Q", 4, 2, 0, 3, (1, 2, 3), (4, 3, 2)),
             ("k", 60, 62, 63, 61, (61, 62), (60, 61, 62)), ("q", 60, 58, 56, 59, (57, 58, 59), (60, 59, 58)))
ROOK_HOMES = {0: "Q", 7: "K", 56: "q", 63: "k"}
SAN_MOVE = re.compile(r"^([KQRBN])?([a-h])?([1-8])?(x)?([a-h][1-8])(?:=?([QRBNqrbn]))?$")


def square(name):
    return FILES.index(name[0]) + 8 * (int(name[1]) - 1)


def square_name(index):
    return FILES[index % 8] + str(index // 8 + 1)


def coordinate(move):
    start, target, promotion = move
    return square_name(start) + square_name(target) + (promotion or "")


class Board:
    """Pieces on 64 squares (a1 = 0, h8 = 63; "PNBRQK" white, lower case black, "." empty), with
    the side to move, castling rights, en-passant square and the plies since a capture or a pawn
    move; every position reached is kept for the repetition count."""

    def __init__(self, fen=START_FEN):
        fields = fen.split()
        if len(fields) < 4:
            raise ValueError("FEN %r has fewer than four fields" % fen)
        self.squares = ["."] * 64
        ranks = fields[0].split("/")
        if len(ranks) != 8:
            raise ValueError("FEN %r does not have eight ranks" % fen)
        for row, text in enumerate(ranks):
            file = 0
            for char in text:
                if char.isdigit():
                    file += int(char)
                elif char in "PNBRQKpnbrqk" and file < 8:
                    self.squares[(7 - row) * 8 + file] = char
                    file += 1
                else:
                    raise ValueError("FEN %r: bad rank %r" % (fen, text))
            if file != 8:
                raise ValueError("FEN %r: bad rank %r" % (fen, text))
        if fields[1] not in ("w", "b") or self.squares.count("K") != 1 or self.squares.count("k") != 1:
            raise ValueError("FEN %r: bad side to move or kings" % fen)
        self.side = fields[1]
        self.castling = "".join(c for c in "KQkq" if c in fields[2])
        self.ep = None if fields[3] == "-" else square(fields[3])
        self.halfmoves = int(fields[4]) if len(fields) > 4 and fields[4].isdigit() else 0
        self.fullmove = int(fields[5]) if len(fields) > 5 and fields[5].isdigit() else 1
        self.history = []
        self.history.append(self.key())

    def copy(self, history=True):
        other = Board.__new__(Board)
        other.squares = self.squares[:]
        other.side, other.castling, other.ep, other.halfmoves = self.side, self.castling, self.ep, self.halfmoves
        other.fullmove = self.fullmove
        other.history = self.history[:] if history else []
        return other

    def own(self, piece, side=None):
        side = side or self.side
        return piece != "." and piece.isupper() == (side == "w")

    def attacked(self, index, by):
        """Whether side `by` attacks the square."""
        file, rank = index % 8, index // 8
        squares = self.squares
        white = by == "w"
        pawn_rank = rank - 1 if white else rank + 1
        if 0 <= pawn_rank < 8:
            for df in (-1, 1):
                if 0 <= file + df < 8 and squares[pawn_rank * 8 + file + df] == ("P" if white else "p"):
                    return True
        for steps, piece in ((KNIGHT_STEPS, "N"), (KING_STEPS, "K")):
            piece = piece if white else piece.lower()
            for dx, dy in steps:
                x, y = file + dx, rank + dy
                if 0 <= x < 8 and 0 <= y < 8 and squares[y * 8 + x] == piece:
                    return True
        for lines, pieces in ((ROOK_LINES, "RQ"), (BISHOP_LINES, "BQ")):
            pieces = pieces if white else pieces.lower()
            for dx, dy in lines:
                x, y = file + dx, rank + dy
                while 0 <= x < 8 and 0 <= y < 8:
                    piece = squares[y * 8 + x]
                    if piece != ".":
                        if piece in pieces:
                            return True
                        break
                    x, y = x + dx, y + dy
        return False

    def king(self, side):
        return self.squares.index("K" if side == "w" else "k")

    def in_check(self):
        return self.attacked(self.king(self.side), "b" if self.side == "w" else "w")

    def pseudo_moves(self):
        moves = []
        squares, side, white = self.squares, self.side, self.side == "w"
        for index, piece in enumerate(squares):
            if not self.own(piece):
                continue
            file, rank = index % 8, index // 8
            kind = piece.upper()
            if kind == "P":
                step = 1 if white else -1
                last = 7 if white else 0
                ahead = rank + step
                targets = []
                if squares[ahead * 8 + file] == ".":
                    targets.append(ahead * 8 + file)
                    if rank == (1 if white else 6) and squares[(rank + 2 * step) * 8 + file] == ".":
                        targets.append((rank + 2 * step) * 8 + file)
                for df in (-1, 1):
                    if 0 <= file + df < 8:
                        target = ahead * 8 + file + df
                        victim = squares[target]
                        if (victim != "." and not self.own(victim)) or target == self.ep:
                            targets.append(target)
                for target in targets:
                    if target // 8 == last:
                        moves += [(index, target, p) for p in "qrbn"]
                    else:
                        moves.append((index, target, None))
            elif kind in "NK":
                for dx, dy in KNIGHT_STEPS if kind == "N" else KING_STEPS:
                    x, y = file + dx, rank + dy
                    if 0 <= x < 8 and 0 <= y < 8 and not self.own(squares[y * 8 + x]):
                        moves.append((index, y * 8 + x, None))
            else:
                lines = {"R": ROOK_LINES, "B": BISHOP_LINES, "Q": ROOK_LINES + BISHOP_LINES}[kind]
                for dx, dy in lines:
                    x, y = file + dx, rank + dy
                    while 0 <= x < 8 and 0 <= y < 8:
                        victim = squares[y * 8 + x]
                        if self.own(victim):
                            break
                        moves.append((index, y * 8 + x, None))
                        if victim != ".":
                            break
                        x, y = x + dx, y + dy
        enemy = "b" if white else "w"
        for right, king_from, king_to, rook_from, _, empty, crossed in CASTLINGS:
            if right not in self.castling or right.isupper() != white:
                continue
            if squares[king_from] != ("K" if white else "k") or squares[rook_from] != ("R" if white else "r"):
                continue
            if any(squares[s] != "." for s in empty) or any(self.attacked(s, enemy) for s in crossed):
                continue
            moves.append((king_from, king_to, None))
        return moves

    def _apply(self, move):
        start, target, promotion = move
        squares = self.squares
        piece, victim = squares[start], squares[target]
        white = piece.isupper()
        reset = piece in "Pp" or victim != "."
        if piece in "Pp" and target == self.ep and victim == ".":
            squares[target - 8 if white else target + 8] = "."
        if piece in "Kk" and abs(target - start) == 2:
            for _, king_from, king_to, rook_from, rook_to, _, _ in CASTLINGS:
                if king_from == start and king_to == target:
                    squares[rook_to], squares[rook_from] = squares[rook_from], "."
        squares[target] = (promotion.upper() if white else promotion) if promotion else piece
        squares[start] = "."
        lost = ""
        if piece == "K":
            lost += "KQ"
        if piece == "k":
            lost += "kq"
        lost += ROOK_HOMES.get(start, "") + ROOK_HOMES.get(target, "")
        self.castling = "".join(c for c in self.castling if c not in lost)
        self.ep = (start + target) // 2 if piece in "Pp" and abs(target - start) == 16 else None
        self.halfmoves = 0 if reset else self.halfmoves + 1
        self.fullmove += 0 if white else 1
        self.side = "b" if white else "w"

    def legal_moves(self):
        moves = []
        for move in self.pseudo_moves():
            after = self.copy(history=False)
            after._apply(move)
            if not after.attacked(after.king(self.side), after.side):
                moves.append(move)
        return moves

    def key(self):
        """The position for the repetition count: an en-passant square only when the capture
        there is legal."""
        ep = None
        if self.ep is not None:
            pawn = "P" if self.side == "w" else "p"
            if any(m[1] == self.ep and self.squares[m[0]] == pawn for m in self.legal_moves()):
                ep = self.ep
        return "".join(self.squares), self.side, self.castling, ep

    def find(self, text):
        """The legal move written in coordinates, or None."""
        if not COORD.match(text):
            return None
        move = (square(text[0:2]), square(text[2:4]), text[4:5] or None)
        return move if move in self.legal_moves() else None

    def push(self, move):
        self._apply(move)
        self.history.append(self.key())

    def san(self, move):
        start, target, promotion = move
        piece = self.squares[start].upper()
        if piece == "K" and abs(target - start) == 2:
            text = "O-O" if target > start else "O-O-O"
        elif piece == "P":
            capture = start % 8 != target % 8
            text = (FILES[start % 8] + "x" if capture else "") + square_name(target)
            text += "=" + promotion.upper() if promotion else ""
        else:
            rivals = [m[0] for m in self.legal_moves() if m[1] == target and m[0] != start
                      and self.squares[m[0]].upper() == piece]
            which = ""
            if rivals:
                if all(r % 8 != start % 8 for r in rivals):
                    which = FILES[start % 8]
                elif all(r // 8 != start // 8 for r in rivals):
                    which = str(start // 8 + 1)
                else:
                    which = square_name(start)
            text = piece + which + ("x" if self.squares[target] != "." else "") + square_name(target)
        after = self.copy(history=False)
        after._apply(move)
        if after.in_check():
            text += "+" if after.legal_moves() else "#"
        return text

    def parse_san(self, text):
        """The legal move a SAN move names; ValueError when none or several do."""
        plain = text.rstrip("+#!?").replace("0", "O")
        legal = self.legal_moves()
        if plain in ("O-O", "O-O-O"):
            found = [m for m in legal if self.squares[m[0]].upper() == "K" and abs(m[1] - m[0]) == 2
                     and (m[1] > m[0]) == (plain == "O-O")]
        else:
            parts = SAN_MOVE.match(plain)
            if not parts:
                raise ValueError("%r is not a SAN move" % text)
            piece, file, rank, _, target, promotion = parts.groups()
            target = square(target)
            found = [m for m in legal if m[1] == target and self.squares[m[0]].upper() == (piece or "P")
                     and (not file or FILES[m[0] % 8] == file) and (not rank or str(m[0] // 8 + 1) == rank)
                     and m[2] == (promotion.lower() if promotion else None)]
        if len(found) != 1:
            raise ValueError("%r matches %d legal moves" % (text, len(found)))
        return found[0]

    def repetitions(self):
        return self.history.count(self.history[-1])

    def insufficient_material(self):
        pieces = [(i, p) for i, p in enumerate(self.squares) if p not in ".Kk"]
        if any(p in "PpRrQq" for _, p in pieces):
            return False
        if len(pieces) <= 1:
            return True
        if all(p in "Bb" for _, p in pieces):
            colours = {(i % 8 + i // 8) % 2 for i, _ in pieces}
            return len(colours) == 1
        return False


# ---------------------------------------------------------------- openings

PGN_TOKEN = re.compile(r"\{[^}]*\}|;[^\n]*|\(|\)|\S+")
RESULT_TOKENS = ("1-0", "0-1", "1/2-1/2", "*")
NAG_OR_NUMBER = re.compile(r"^(\$\d+|\d+\.+)$")


def read_book(path):
    """The openings of a PGN or EPD/FEN file, unconverted: (FEN or None, [SAN moves])."""
    with open(path, errors="replace") as book:
        text = book.read()
    if not path.lower().endswith(".pgn"):
        out = []
        for line in text.splitlines():
            fields = line.split()
            if len(fields) >= 4 and not line.startswith("#"):
                # EPD has four fields and operations; a FEN line its counters.
                counters = fields[4:6] if len(fields) >= 6 and fields[4].isdigit() and fields[5].isdigit() else ["0", "1"]
                out.append((" ".join(fields[:4] + counters), []))
        return out
    out = []
    for block in re.split(r"\n\s*\n(?=\s*\[)", text):
        fen, moves, depth = None, [], 0
        body = []
        for line in block.splitlines():
            header = re.match(r'^\s*\[(\w+)\s+"(.*)"\]\s*$', line)
            if header and not body:
                if header.group(1) == "FEN":
                    fen = header.group(2)
                continue
            body.append(line)
        for token in PGN_TOKEN.findall("\n".join(body)):
            if token == "(":
                depth += 1
            elif token == ")":
                depth -= 1
            elif depth or token[0] in "{;" or token in RESULT_TOKENS or NAG_OR_NUMBER.match(token):
                continue
            else:
                token = re.sub(r"^\d+\.+", "", token)
                if token:
                    moves.append(token)
        if moves or fen:
            out.append((fen, moves))
    return out


class Opening:
    def __init__(self, number, fen, moves, sans):
        self.number, self.fen, self.moves, self.sans = number, fen, moves, sans

    def position(self, moves):
        """The UCI position command for the opening's start and all moves played from it."""
        start = "position fen " + self.fen if self.fen else "position startpos"
        return start + (" moves " + " ".join(moves) if moves else "")


def convert(number, fen, sans):
    board = Board(fen or START_FEN)
    moves = []
    for san in sans:
        move = board.parse_san(san)
        moves.append(coordinate(move))
        board.push(move)
    if not board.legal_moves():
        raise ValueError("no legal move after the opening")
    return Opening(number, fen, moves, sans)


def choose_openings(path, count, seed):
    """count openings drawn at random (the same ones for the same seed), converted to coordinate
    moves; an opening that does not convert is left out and reported."""
    book = read_book(path)
    if not book:
        fail("no openings in %s" % path)
    rng = random.Random(seed)
    order = list(range(len(book)))
    rng.shuffle(order)
    chosen, skipped, turn = [], [], 0
    while len(chosen) < count:
        if turn and turn % len(order) == 0 and not chosen:
            fail("none of the openings of %s could be read" % path)
        index = order[turn % len(order)]
        turn += 1
        try:
            chosen.append(convert(index + 1, *book[index]))
        except ValueError as error:
            if turn <= len(order):
                skipped.append("opening %d: %s" % (index + 1, error))
    return chosen, skipped, len(book)


# ---------------------------------------------------------------- engines

class Engine:
    """An engine process; its lines are read by a thread of their own, each with the time it
    was read."""

    def __init__(self, name, command, workdir, options, log):
        self.name, self.command, self.workdir, self.options, self.log = name, command, workdir, options, log
        self.proc = None
        self.errors = []

    def start(self):
        self.proc = subprocess.Popen(self.command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, cwd=self.workdir, text=True, bufsize=1,
                                     errors="replace", start_new_session=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, args=(self.proc, self.lines), daemon=True).start()
        self.send("uci")
        if self.wait_for("uciok", HANDSHAKE_WAIT)[0] != "ok":
            return "no uciok"
        self.send(*["setoption name %s value %s" % option for option in self.options])
        return self.ready()

    def ready(self):
        """None when readyok comes; the error lines before it are kept in self.errors."""
        self.send("isready")
        status, lines, _ = self.wait_for("readyok", HANDSHAKE_WAIT)
        self.errors = [l for l in lines if l.startswith("info string error")]
        return None if status == "ok" else "no readyok (%s)" % ("it exited" if status == "exit" else "timeout")

    def _read(self, proc, lines):
        for line in proc.stdout:
            lines.put((time.monotonic(), line.rstrip("\n")))
        lines.put((time.monotonic(), None))

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def send(self, *lines):
        if not lines:
            return
        for line in lines:
            self.log(self.name, "<", line)
        try:
            self.proc.stdin.write("".join(line + "\n" for line in lines))
            self.proc.stdin.flush()
        except (OSError, ValueError):
            pass        # it has exited: the reader sees the end of its output

    def _keep(self, line):
        self.log(self.name, ">", line)

    def wait_for(self, prefix, timeout):
        """("ok" | "timeout" | "exit", lines up to the first that starts with prefix, the time
        that line was read)."""
        got = []
        deadline = time.monotonic() + timeout
        while True:
            try:
                stamp, line = self.lines.get(timeout=max(deadline - time.monotonic(), 0.001))
            except queue.Empty:
                return "timeout", got, None
            if line is None:
                self.lines.put((stamp, None))
                return "exit", got, None
            self._keep(line)
            got.append(line)
            if line.startswith(prefix):
                return "ok", got, stamp

    def pending(self):
        """The lines read so far without waiting; None at the end of them when it has exited."""
        got = []
        while True:
            try:
                stamp, line = self.lines.get_nowait()
            except queue.Empty:
                return got
            if line is None:
                self.lines.put((stamp, None))
                return got + [None]
            self._keep(line)
            got.append(line)

    def close(self):
        if self.proc is None:
            return
        try:
            self.send("quit")
            self.proc.wait(timeout=3)
        except (OSError, subprocess.TimeoutExpired):
            self.kill()
        self.proc = None

    def kill(self):
        if self.proc is not None:
            try:
                self.proc.kill()
                self.proc.wait(timeout=5)
            except (OSError, subprocess.TimeoutExpired):
                pass
            self.proc = None


class Arbiter:
    """orvanti on the side: it refuses an illegal move in "position" with an error line, and
    answers "bestmove 0000" to "go depth 1" when the side to move has no legal move."""

    def __init__(self, engine):
        self.engine = engine

    def judge(self, position):
        """(refusal or None, whether the game is over: no legal move)."""
        if not self.engine.alive():
            problem = self.engine.start()
            if problem:
                raise RuntimeError("arbiter: " + problem)
        self.engine.send(position, "go depth 1")
        status, lines, _ = self.engine.wait_for("bestmove", 30)
        if status != "ok":
            self.engine.kill()
            raise RuntimeError("the arbiter gave no bestmove (%s)" % status)
        refusals = [line for line in lines if line.startswith("info string error")]
        return (refusals[0] if refusals else None), lines[-1].split()[:2] == ["bestmove", "0000"]


# ---------------------------------------------------------------- one game

class Stats:
    """One engine's figures in one game."""

    def __init__(self):
        self.times, self.hit_times = [], []
        self.attempts = self.hits = self.bad_ponder = self.no_ponder_move = 0
        self.problems = []       # (kind, detail) of forfeits and protocol errors
        self.clock = None


class GameRecord:
    def __init__(self, number, pair, opening, white, black):
        self.number, self.pair, self.opening, self.white, self.black = number, pair, opening, white, black
        self.result, self.reason, self.loser = "*", "", None
        self.forfeit = None      # (kind, detail) when the game was lost other than on the board
        self.moves, self.comments = [], []
        self.stats = {}
        self.overrun = None
        self.notes = []          # board/arbiter disagreements and the like

    def score_of(self, name):
        if self.result == "1/2-1/2":
            return 0.5
        if self.result not in ("1-0", "0-1"):
            return None
        return 1.0 if (self.white == name) == (self.result == "1-0") else 0.0


class Side:
    def __init__(self, engine, ponder):
        self.engine, self.ponder = engine, ponder
        self.expected = None     # the reply it ponders on, while a ponder search runs
        self.stats = Stats()


def go_line(clocks, inc, ponder=False):
    return "go %swtime %d btime %d winc %d binc %d" % ("ponder " if ponder else "", max(clocks["w"], 0),
                                                       max(clocks["b"], 0), inc, inc)


def finish_pondering(sides, record):
    """The game is over: a side still pondering gets "stop" and its answer is thrown away."""
    for side in sides.values():
        if side.expected is None or not side.engine.alive():
            continue
        side.expected = None
        side.engine.send("stop")
        status, _, _ = side.engine.wait_for("bestmove", STOP_WAIT)
        if status != "ok":
            side.stats.problems.append(("stall", "no bestmove after stop at the end of game %d" % record.number))
            side.engine.kill()


def forfeit(record, colour, kind, detail):
    record.loser = colour
    record.result = "0-1" if colour == "w" else "1-0"
    record.forfeit = (kind, detail)
    record.reason = "%s %s" % ("White" if colour == "w" else "Black", kind)


def play_game(record, engines, ponders, arbiter, args, stop_event):
    opening = record.opening
    inc = int(round(args.inc * 1000))
    clocks = {"w": args.base * 1000.0, "b": args.base * 1000.0}
    white_name = record.white
    sides = {"w": Side(engines[white_name], ponders[white_name]),
             "b": Side(engines[record.black], ponders[record.black])}
    record.stats = {record.white: sides["w"].stats, record.black: sides["b"].stats}
    for colour, side in sides.items():
        problem = None
        if not side.engine.alive():
            problem = side.engine.start()
        if not problem:
            side.engine.send("ucinewgame")
            problem = side.engine.ready()
        if problem:
            side.engine.kill()
            side.stats.problems.append(("stall", "game %d, before the first move: %s" % (record.number, problem)))
            forfeit(record, colour, "stalls before the game", problem)
            return record
    board = Board(opening.fen or START_FEN)
    moves = []
    for move in opening.moves:
        board.push(board.find(move))
        moves.append(move)
    record.moves = list(moves)
    record.comments = ["book"] * len(moves)

    while True:
        if stop_event.is_set():
            record.reason = "interrupted"
            break
        colour = board.side
        side = sides[colour]
        engine, stats = side.engine, side.stats
        limit = clocks[colour] / 1000.0 + SLACK
        hit = False
        if side.expected is not None:
            early = engine.pending()
            if None in early:
                stats.problems.append(("crash", "game %d: exited while pondering" % record.number))
                forfeit(record, colour, "crashes", "exited while pondering")
                break
            if any(l.startswith("bestmove") for l in early):
                stats.problems.append(("protocol", "game %d: bestmove before ponderhit or stop" % record.number))
                side.expected = None
        if side.expected is not None:
            stats.attempts += 1
            started = time.monotonic()
            if moves[-1] == side.expected:
                stats.hits += 1
                hit = True
                engine.send("ponderhit")
                status, lines, stamp = engine.wait_for("bestmove", limit)
            else:
                engine.send("stop")
                status, lines, stamp = engine.wait_for("bestmove", limit)
                if status == "ok":
                    now = time.monotonic()
                    ticking = dict(clocks)
                    ticking[colour] -= (now - started) * 1000
                    engine.send(opening.position(moves), go_line(ticking, inc))
                    status, lines, stamp = engine.wait_for("bestmove", limit - (now - started))
            side.expected = None
        else:
            started = time.monotonic()
            engine.send(opening.position(moves), go_line(clocks, inc))
            status, lines, stamp = engine.wait_for("bestmove", limit)
        if status != "ok":
            kind = "stall" if status == "timeout" else "crash"
            detail = "game %d, ply %d: %s" % (record.number, len(moves) + 1,
                                               "no bestmove within the clock and %g s" % SLACK
                                               if kind == "stall" else "the engine exited")
            stats.problems.append((kind, detail))
            clocks[colour] -= (time.monotonic() - started) * 1000
            engine.kill()
            forfeit(record, colour, "stalls" if kind == "stall" else "crashes", detail)
            break
        if stamp < started:
            # It answered before ponderhit or stop was sent (just after the look above).
            stats.problems.append(("protocol", "game %d: bestmove before ponderhit or stop" % record.number))
        spent = max(stamp - started, 0) * 1000
        clocks[colour] -= spent
        (stats.hit_times if hit else stats.times).append(spent / 1000)
        if clocks[colour] < 0:
            record.overrun = -clocks[colour]
            stats.problems.append(("time loss", "game %d, ply %d: %.0f ms over" % (record.number, len(moves) + 1,
                                                                                   -clocks[colour])))
            forfeit(record, colour, "loses on time", "%.0f ms over" % -clocks[colour])
            break
        clocks[colour] += inc
        words = lines[-1].split()
        text = words[1] if len(words) > 1 else ""
        reply = words[3] if len(words) > 3 and words[2] == "ponder" else None
        mine = board.find(text)
        refusal, over = arbiter.judge(opening.position(moves + [text])) if COORD.match(text) else ("not a move", False)
        if refusal or mine is None:
            if (refusal is None) != (mine is not None):
                record.notes.append("game %d: the arbiter (%s) and the board (%s) disagree on %s"
                                    % (record.number, refusal or "legal", "illegal" if mine is None else "legal", text))
            stats.problems.append(("illegal move", "game %d, ply %d: %s (%s)"
                                   % (record.number, len(moves) + 1, text or lines[-1], refusal or "illegal")))
            forfeit(record, colour, "plays an illegal move", "%s: %s" % (text or lines[-1], refusal or "illegal"))
            break
        san = board.san(mine)
        board.push(mine)
        moves.append(text)
        record.moves.append(text)
        record.comments.append("%.3fs, %.3fs left%s" % (spent / 1000, clocks[colour] / 1000, ", ponderhit" if hit else ""))
        if over != (not board.legal_moves()):
            record.notes.append("game %d: the arbiter and the board disagree on whether %s ends the game"
                                % (record.number, san))
        if over:
            if board.in_check():
                record.result = "1-0" if colour == "w" else "0-1"
                record.reason = "%s mates" % ("White" if colour == "w" else "Black")
            else:
                record.result, record.reason = "1/2-1/2", "stalemate"
            break
        draw = None
        if board.repetitions() >= 3:
            draw = "threefold repetition"
        elif board.halfmoves >= 100:
            draw = "fifty-move rule"
        elif board.insufficient_material():
            draw = "insufficient material"
        elif args.max_plies and len(moves) >= args.max_plies:
            draw = "adjudication after %d plies" % args.max_plies
        if draw:
            record.result, record.reason = "1/2-1/2", draw
            break
        if side.ponder:
            if reply is None:
                stats.no_ponder_move += 1
            else:
                guess = board.find(reply)
                after = board.copy()
                if guess is not None:
                    after.push(guess)
                if guess is None:
                    stats.bad_ponder += 1
                elif after.legal_moves():
                    engine.send(opening.position(moves + [reply]), go_line(clocks, inc, ponder=True))
                    side.expected = reply
    finish_pondering(sides, record)
    for colour, side in sides.items():
        side.stats.clock = clocks[colour] / 1000
    return record


# ---------------------------------------------------------------- figures

# The Elo figures are computed as in the fastchess match tool, so that both report alike.
sys.dont_write_bytecode = True  # no __pycache__ beside the tools
from fastchess_match import elo_interval, fmt_elo, logistic_elo, percentile  # noqa: E402,F401


def stats_line(values, form, order=("median", "p90", "max")):
    if not values:
        return "-"
    table = {"min": min(values), "median": statistics.median(values), "p90": percentile(values, 0.9),
             "max": max(values)}
    return ", ".join("%s %s" % (key, form % table[key]) for key in order)


def report(records, names, ponders, args):
    print()
    print("=" * 72)
    a, b = names
    played = [(r, r.score_of(a)) for r in records if r.score_of(a) is not None]
    wins = sum(1 for _, s in played if s == 1)
    draws = sum(1 for _, s in played if s == 0.5)
    losses = sum(1 for _, s in played if s == 0)
    n = len(played)
    print("%s: %s, ponder %s; %s: %s, ponder %s" % (a, shlex.join(args.command_a), "on" if ponders[a] else "off",
                                                    b, shlex.join(args.command_b), "on" if ponders[b] else "off"))
    print("time control %s, %d games%s" % (args.tc, n, " (%d without a result)" % (len(records) - n)
                                           if len(records) > n else ""))
    if n:
        points = wins + 0.5 * draws
        print("score of %s: +%d =%d -%d, %.1f/%d = %.1f %%" % (a, wins, draws, losses, points, n, 100 * points / n))
    pairs = {}
    for record, score in played:
        pairs.setdefault(record.pair, []).append(score)
    pair_scores = [sum(s) / 2 for s in pairs.values() if len(s) == 2]
    for label, samples, unit in (("pairs (pentanomial)", pair_scores, "pairs"),
                                 ("games (trinomial)", [s for _, s in played], "games")):
        found = elo_interval(samples)
        if found:
            elo, low, high = found
            print("Elo of %s, %s: %s, 95 %% interval [%s, %s] from %d %s"
                  % (a, label, fmt_elo(elo), fmt_elo(low), fmt_elo(high), len(samples), unit))
    if pair_scores:
        penta = [0] * 5
        for pair in pair_scores:
            penta[int(round(pair * 4))] += 1
        print("pairs (0, 0.5, 1, 1.5, 2 points of 2 for %s): %s" % (a, penta))
        if 0 < len(pair_scores) < 20:
            print("(only %d pairs: the intervals are rough)" % len(pair_scores))
    endings = {}
    for record in records:
        kind = re.sub(r"^(White|Black) ", "", record.reason)
        endings[kind] = endings.get(kind, 0) + 1
    print("endings: " + ", ".join("%s %d" % (k, v) for k, v in sorted(endings.items(), key=lambda kv: -kv[1])))
    bad = 0
    for name in names:
        figures = [r.stats[name] for r in records if name in r.stats]
        problems = [p for f in figures for p in f.problems]
        bad += len(problems)
        counts = {}
        for kind, _ in problems:
            counts[kind] = counts.get(kind, 0) + 1
        overruns = [r.overrun for r in records if r.overrun is not None and r.forfeit
                    and (r.white if r.loser == "w" else r.black) == name]
        text = ", ".join("%s %d" % (k, counts.get(k, 0)) for k in ("time loss", "illegal move", "stall", "crash",
                                                                   "protocol"))
        if overruns:
            text += " (clock overrun by %s ms)" % ", ".join("%.0f" % o for o in sorted(overruns))
        print("%s:" % name)
        print("  forfeits and errors: %s" % text)
        for kind, detail in problems[:5]:
            print("    %s: %s" % (kind, detail))
        if len(problems) > 5:
            print("    ... %d more" % (len(problems) - 5))
        attempts = sum(f.attempts for f in figures)
        hits = sum(f.hits for f in figures)
        if ponders[name]:
            print("  ponder hits: %d/%d = %s (ponder searches that saw the opponent's move); "
                  "bestmove without a ponder move %d, with an illegal one %d"
                  % (hits, attempts, "%.1f %%" % (100.0 * hits / attempts) if attempts else "-",
                     sum(f.no_ponder_move for f in figures), sum(f.bad_ponder for f in figures)))
        else:
            print("  pondering off")
        normal = [t for f in figures for t in f.times]
        after_hit = [t for f in figures for t in f.hit_times]
        every = normal + after_hit
        print("  time per move (s), %d moves: %s, mean %.3f" % (len(every), stats_line(every, "%.3f"),
                                                               statistics.mean(every) if every else 0))
        if after_hit:
            print("    after a ponder hit, %d moves: %s; the others, %d moves: %s"
                  % (len(after_hit), stats_line(after_hit, "%.3f"), len(normal), stats_line(normal, "%.3f")))
        clocks = [f.clock for f in figures if f.clock is not None]
        print("  clock at the end of a game (s, negative: lost on time): %s"
              % stats_line(clocks, "%.3f", ("min", "median", "max")))
    notes = [note for r in records for note in r.notes]
    for note in notes[:10]:
        print("note: " + note)
    print("=" * 72)
    return bad


def pgn_text(record, args):
    opening = record.opening
    board = Board(opening.fen or START_FEN)
    headers = [("Event", "ponder match"), ("Site", "?"), ("Date", datetime.date.today().strftime("%Y.%m.%d")),
               ("Round", "%d.%d" % (record.pair, 1 + (record.number - 1) % 2)), ("White", record.white),
               ("Black", record.black), ("Result", record.result), ("TimeControl", args.tc_pgn),
               ("Opening", "book game %d" % opening.number), ("Termination", record.reason)]
    if opening.fen:
        headers[7:7] = [("SetUp", "1"), ("FEN", opening.fen)]
    out = ['[%s "%s"]' % (k, v.replace('"', "'")) for k, v in headers]
    words = []
    for ply, (move, comment) in enumerate(zip(record.moves, record.comments)):
        found = board.find(move)
        if board.side == "w" or ply == 0:
            words.append("%d.%s" % (board.fullmove, "" if board.side == "w" else ".."))
        words.append(board.san(found))
        words.append("{%s}" % comment)
        board.push(found)
    if record.forfeit:
        words.append("{%s: %s}" % (record.reason, record.forfeit[1]))
    words.append(record.result)
    lines, line = [], ""
    for word in words:
        if len(line) + len(word) + 1 > 79 and line:
            lines.append(line)
            line = word
        else:
            line = (line + " " + word) if line else word
    lines.append(line)
    return "\n".join(out) + "\n\n" + "\n".join(lines) + "\n\n"


# ---------------------------------------------------------------- the match

class Logger:
    def __init__(self, path):
        self.out = open(path, "w") if path else None
        self.lock = threading.Lock()
        self.start = time.monotonic()

    def for_worker(self, worker):
        def log(name, direction, line):
            if self.out:
                with self.lock:
                    self.out.write("%9.3f w%d %s %s %s\n" % (time.monotonic() - self.start, worker, name, direction, line))
        return log

    def close(self):
        if self.out:
            self.out.close()


def worker(number, jobs, results, args, names, commands, options, ponders, logger, stop_event):
    log = logger.for_worker(number)
    with tempfile.TemporaryDirectory(prefix="ponder_match_") as workdir:
        engines = {name: Engine(name, commands[name], workdir, options[name], log) for name in names}
        arbiter = Arbiter(Engine("arbiter", args.arbiter_command, workdir, [], log))
        arbiter.engine.start()      # now rather than in the middle of the first game
        try:
            while not stop_event.is_set():
                try:
                    record = jobs.get_nowait()
                except queue.Empty:
                    break
                try:
                    results.put(play_game(record, engines, ponders, arbiter, args, stop_event))
                except Exception as error:     # noqa: BLE001  (the match goes on; the run fails)
                    record.result, record.reason = "*", "referee error: %s" % error
                    record.notes.append("game %d: %s" % (record.number, error))
                    for engine in engines.values():
                        engine.kill()
                    results.put(record)
        finally:
            for engine in list(engines.values()) + [arbiter.engine]:
                engine.close()


def parse_tc(text):
    found = re.match(r"^(?:(\d+):)?(\d+(?:\.\d+)?)(?:\+(\d+(?:\.\d+)?))?$", text)
    if not found:
        fail("--tc %r is not BASE[+INC] in seconds or M:SS[+INC]" % text)
    base = float(found.group(2)) + 60 * int(found.group(1) or 0)
    inc = float(found.group(3) or 0)
    if base <= 0:
        fail("--tc %r: the base time must be positive" % text)
    return base, inc


def command_of(text, what):
    words = shlex.split(text)
    if not words:
        fail("empty command for %s" % what)
    program = words[0]
    if os.sep in program or os.path.exists(program):
        program = os.path.abspath(program)
    else:
        program = shutil.which(program) or program
    if not os.access(program, os.X_OK):
        fail("%s: %s is not an executable" % (what, program))
    return [program] + words[1:]


def options_of(values):
    out = []
    for value in values:
        name, sep, setting = value.partition("=")
        if not sep or not name.strip() or not setting:
            fail("UCI option %r is not NAME=VALUE" % value)
        out.append((name.strip(), setting))
    return out


def default_arbiter():
    for build in ("build-pm", "build"):
        path = os.path.join(ROOT, build, "orvanti")
        if os.access(path, os.X_OK):
            return path
    return None


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine-a", required=True, help="command of engine A")
    parser.add_argument("--engine-b", required=True, help="command of engine B")
    parser.add_argument("--ponder-a", action="store_true", help="A ponders")
    parser.add_argument("--ponder-b", action="store_true", help="B ponders")
    parser.add_argument("--name-a", default="A")
    parser.add_argument("--name-b", default="B")
    parser.add_argument("--option", action="append", default=[], metavar="NAME=VALUE", help="UCI option for both")
    parser.add_argument("--option-a", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--option-b", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--games", type=int, default=200, help="number of games, rounded up to pairs (default 200)")
    parser.add_argument("--tc", default="8+0.08", help="BASE[+INC] in seconds, or M:SS[+INC] (default 8+0.08)")
    parser.add_argument("--concurrency", type=int, help="games at once (default cores/4 when pondering, else cores/2)")
    parser.add_argument("--openings", default=DEFAULT_BOOK, help="PGN book, or EPD/FEN file")
    parser.add_argument("--seed", type=int, default=1, help="seed of the opening choice (default 1)")
    parser.add_argument("--pgn", help="PGN file for the games (overwritten)")
    parser.add_argument("--arbiter", help="orvanti binary that judges moves and game ends")
    parser.add_argument("--max-plies", type=int, default=0, help="adjudicate a draw after N plies (default 0: never)")
    parser.add_argument("--log", help="file for every line to and from the engines")
    parser.add_argument("--quiet", action="store_true", help="no line per game")
    args = parser.parse_args()

    if args.name_a == args.name_b:
        fail("--name-a and --name-b must differ")
    if args.games < 1 or (args.concurrency is not None and args.concurrency < 1) or args.max_plies < 0:
        fail("--games and --concurrency must be positive, --max-plies not negative")
    args.base, args.inc = parse_tc(args.tc)
    args.tc_pgn = "%g+%g" % (args.base, args.inc)
    args.command_a = command_of(args.engine_a, "--engine-a")
    args.command_b = command_of(args.engine_b, "--engine-b")
    arbiter = args.arbiter or default_arbiter()
    if not arbiter:
        fail("no orvanti to be the arbiter: build it (cmake --build build-pm) or give --arbiter")
    args.arbiter_command = command_of(arbiter, "--arbiter")
    if not os.path.isfile(args.openings):
        fail("no opening file %s" % args.openings)
    names = (args.name_a, args.name_b)
    ponders = {args.name_a: args.ponder_a, args.name_b: args.ponder_b}
    commands = {args.name_a: args.command_a, args.name_b: args.command_b}
    both = options_of(args.option)
    options = {args.name_a: both + options_of(args.option_a), args.name_b: both + options_of(args.option_b)}
    for name in names:
        options[name] = [o for o in options[name] if o[0].lower() != "ponder"]
        if ponders[name]:
            options[name].append(("Ponder", "true"))
    if args.concurrency is None:
        args.concurrency = max(1, cpu_count() // (4 if args.ponder_a or args.ponder_b else 2))
    pair_count = (args.games + 1) // 2
    if args.games % 2:
        print("note: %d games rounded up to %d (pairs of games)" % (args.games, 2 * pair_count))

    openings, skipped, book_size = choose_openings(args.openings, pair_count, args.seed)
    for line in skipped:
        print("note: left out %s" % line)
    logger = Logger(args.log)
    with tempfile.TemporaryDirectory(prefix="ponder_match_") as workdir:
        for name in names:
            engine = Engine(name, commands[name], workdir, options[name], logger.for_worker(0))
            problem = engine.start()
            engine.close()
            if problem or engine.errors:
                fail("engine %s (%s): %s" % (name, shlex.join(commands[name]), problem or "; ".join(engine.errors)))
        check = Arbiter(Engine("arbiter", args.arbiter_command, workdir, [], logger.for_worker(0)))
        try:
            for opening in openings:
                refusal, over = check.judge(opening.position(opening.moves))
                if refusal or over:
                    fail("the arbiter refuses opening %d (%s): %s" % (opening.number, " ".join(opening.moves),
                                                                      refusal or "no legal move"))
        except RuntimeError as error:
            fail(str(error))
        finally:
            check.engine.close()
    print("%d openings of %s (%d there), seed %d; %d games at %s, concurrency %d; arbiter %s"
          % (len(openings), args.openings, book_size, args.seed, 2 * pair_count, args.tc_pgn, args.concurrency,
             args.arbiter_command[0]), flush=True)

    jobs = queue.Queue()
    for pair, opening in enumerate(openings, 1):
        for game in (1, 2):
            a_white = game == 1
            jobs.put(GameRecord(2 * pair - 2 + game, pair, opening, names[0] if a_white else names[1],
                                names[1] if a_white else names[0]))
    total = jobs.qsize()
    results = queue.Queue()
    stop_event = threading.Event()
    threads = [threading.Thread(target=worker, args=(i + 1, jobs, results, args, names, commands, options,
                                                     ponders, logger, stop_event), daemon=True)
               for i in range(min(args.concurrency, total))]
    pgn = open(args.pgn, "w") if args.pgn else None
    records = []
    began = time.monotonic()
    interrupted = False
    for thread in threads:
        thread.start()
    try:
        while len(records) < total and any(t.is_alive() for t in threads) or not results.empty():
            try:
                record = results.get(timeout=0.5)
            except queue.Empty:
                continue
            records.append(record)
            if pgn:
                pgn.write(pgn_text(record, args))
                pgn.flush()
            if not args.quiet:
                scored = [r.score_of(names[0]) for r in records if r.score_of(names[0]) is not None]
                a_stats = record.stats.get(names[0])
                b_stats = record.stats.get(names[1])
                hits = " ".join("%s ponder %d/%d" % (n, s.hits, s.attempts)
                                for n, s in ((names[0], a_stats), (names[1], b_stats)) if s and ponders[n])
                print("game %3d/%d (pair %d): %s - %s %s, %s, %d plies%s | %s +%d =%d -%d"
                      % (record.number, total, record.pair, record.white, record.black, record.result,
                         record.reason, len(record.moves), (" | " + hits) if hits else "", names[0],
                         scored.count(1.0), scored.count(0.5), scored.count(0.0)), flush=True)
    except KeyboardInterrupt:
        interrupted = True
        print("\ninterrupted: stopping the games ...", flush=True)
        stop_event.set()
        for thread in threads:
            thread.join(timeout=30)
        while not results.empty():
            records.append(results.get())
    for thread in threads:
        thread.join(timeout=30)
    if pgn:
        pgn.close()
    logger.close()
    records.sort(key=lambda r: r.number)
    print("%d games in %.0f s" % (len(records), time.monotonic() - began))
    bad = report(records, names, ponders, args)
    if args.pgn:
        print("pgn: %s" % os.path.abspath(args.pgn))
    unfinished = sum(1 for r in records if r.result == "*") + (total - len(records))
    if unfinished:
        print("%d games without a result" % unfinished)
    return 1 if bad or unfinished or interrupted else 0


if __name__ == "__main__":
    sys.exit(main())
