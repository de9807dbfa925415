#!/usr/bin/env python3
"""Match of two UCI engines under fastchess, with the figures an issue's closing note needs.

Usage: tools/fastchess_match.py --new CMD --old CMD [--games 200] [--tc 8+0.08]
                                [--concurrency N] [--openings FILE] [--seed 1] [--pgn FILE]
                                [--new-option NAME=VALUE ...] [--old-option NAME=VALUE ...]
                                [--option NAME=VALUE ...] [--ponder] [--fastchess PATH]
                                [--workdir DIR] [--no-recover] [--quiet] [-- FASTCHESS ARGS]
       tools/fastchess_match.py --analyse FILE.pgn [--new-name new --old-name old]

--new and --old are engine commands (a binary, or a binary with arguments in one quoted string,
e.g. --old "/usr/games/stockfish"); orvanti speaks UCI when the first line it reads is "uci".
They play under the names "new" and "old" (--new-name, --old-name). UCI options go to one
engine with --new-option / --old-option and to both with --option, one NAME=VALUE each, e.g.
--new-option "Time Management=Classic" --option Hash=64.

--games is the number of games: pairs of games on one opening, once with each colour (fastchess
-rounds GAMES/2 -repeat), an odd number is rounded up. Openings are drawn at random, with a fixed
seed (--seed), from ../shared/books/8moves_v3.pgn beside the repository unless --openings says
otherwise (a .epd file is read as EPD). --tc takes fastchess's time controls: "8+0.08" (8 s
plus 0.08 s a move), "1:30+1" (minutes:seconds), "40/20" (40 moves in 20 s, repeating),
"40/1:00+0.5"; --concurrency defaults to half the cores. Everything after "--" goes to fastchess
unchanged (e.g. -- -sprt elo0=0 elo1=5 alpha=0.05 beta=0.05, or -- -draw movenumber=40
movecount=8 score=10).

fastchess is --fastchess PATH, else $FASTCHESS, else a copy of
../shared/fastchess built once into build-fastchess/ (--build-fastchess rebuilds it). It runs in
--workdir (default build-fastchess/match-DATE-TIME/), which keeps its output, its log and, unless
--pgn says otherwise, the games (match.pgn, overwritten, never appended to). A game that stalls
or crashes an engine is recorded as a loss and the match goes on (fastchess -recover; with
--no-recover fastchess stops the match there and leaves that game out of the PGN).

Output, after fastchess's own lines: the score W/D/L of --new; the Elo difference with its 95 %
interval, computed here from the pairs of games (pentanomial: the variance of the pair scores,
which takes the correlation of the two games on one opening into account) and from the single
games (trinomial, per-game score variance), logistic Elo of the mean score in both cases, with
fastchess's own line next to it; how the games ended, with time losses (and by how much the clock
was overrun), illegal moves, disconnects and stalls per engine, and fastchess's warnings counted
by kind; per engine, from the move
comments of the PGN: the time per move (median, 90th percentile, max, as fastchess measured it),
the depth and nodes per move, the clock left at the end of each game (min, median, max; the
clock fastchess keeps, increment of the last move included) and the lowest clock of each game;
and how often the reply the engine expected (second move of its PV) was played. A move that comes
too late is in the PGN with a negative clock; one that never comes is not: fastchess gives up
100 ms after the flag fell and reports that as the overrun, and the clock is then taken as
minus the overrun.

Pondering: fastchess (1.8) cannot ponder: it never sends "go ponder" or "ponderhit". --ponder
therefore only sets the UCI option Ponder=true in both engines (so their time management sees a
GUI that may ponder) and says so; it also turns on fastchess's engine log, from which the ponder
move of every "bestmove X ponder Y" is compared with the reply actually played, the hit rate
pondering would have had; the estimate from the PVs of the PGN is printed in any case.

Exit status: 0 when the match ran to its end and no game was lost on time, by an illegal move, a
disconnect or a stall (by either engine); 1 otherwise (the score itself never fails the run);
2 for a usage error; 77 when fastchess is missing and cannot be built.
8 games at 8+0.08 took 40 s at concurrency 4, so 200 games take about a quarter of an hour.
"""

import argparse
import datetime
import math
import os
import re
import shlex
import shutil
import signal
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHARED = os.path.normpath(os.path.join(ROOT, "..", "shared"))
DEFAULT_FASTCHESS = os.environ.get("FASTCHESS", "")
CACHE = os.path.join(ROOT, "build-fastchess")
DEFAULT_BOOK = os.path.join(SHARED, "books", "8moves_v3.pgn")

# fastchess's time control: [moves/]time[+increment], time as seconds or minutes:seconds, an
# optional "s" after a number of seconds; "inf" for no clock.
TC = re.compile(r"^(?:(\d+|inf)/)?(?:(\d+(?:\.\d+)?):)?(\d+(?:\.\d+)?)s?(?:\+(\d+(?:\.\d+)?)s?)?$")


def fail(message, status=2):
    print("fastchess_match: " + message, file=sys.stderr)
    sys.exit(status)


def check_tc(tc):
    if tc in ("inf", "infinite"):
        return
    found = TC.match(tc)
    if not found:
        fail("--tc %r is not a fastchess time control (8+0.08, 1:30+1, 40/20, 40/1:00+0.5)" % tc)
    if found.group(1) == "0":
        fail("--tc %r: the number of moves must be positive" % tc)


def cpu_count():
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 2


# ---------------------------------------------------------------- finding or building fastchess

def built_fastchess(rebuild):
    """The fastchess binary in build-fastchess/, built from the shared source if need be."""
    source = os.path.join(SHARED, "fastchess")
    copy = os.path.join(CACHE, "src")
    binary = os.path.join(copy, "fastchess")
    if os.access(binary, os.X_OK) and not rebuild:
        return binary
    if not os.path.isfile(os.path.join(source, "Makefile")):
        fail("no fastchess: give --fastchess PATH (%s has no source to build)" % source, 77)
    os.makedirs(CACHE, exist_ok=True)
    if os.path.isdir(copy):
        shutil.rmtree(copy)
    shutil.copytree(source, copy)
    log = os.path.join(CACHE, "build.log")
    print("building fastchess from %s into %s (log %s) ..." % (source, copy, log), flush=True)
    with open(log, "w") as out:
        status = subprocess.call(["make", "-C", copy, "-j", str(cpu_count())],
                                 stdout=out, stderr=subprocess.STDOUT)
    if status != 0 or not os.access(binary, os.X_OK):
        fail("building fastchess failed (exit %d), see %s" % (status, log), 77)
    return binary


def find_fastchess(args):
    if args.fastchess:
        path = shutil.which(args.fastchess) or args.fastchess
        if not os.access(path, os.X_OK):
            fail("--fastchess %s is not an executable" % args.fastchess, 77)
        return os.path.abspath(path)
    if not args.build_fastchess and DEFAULT_FASTCHESS and os.access(DEFAULT_FASTCHESS, os.X_OK):
        return DEFAULT_FASTCHESS
    return built_fastchess(args.build_fastchess)


# ---------------------------------------------------------------- the fastchess command line

def engine_args(command, name, options):
    words = shlex.split(command)
    if not words:
        fail("empty engine command")
    program = words[0]
    if os.sep in program or os.path.exists(program):
        program = os.path.abspath(program)
    else:
        program = shutil.which(program) or program
    if not os.access(program, os.X_OK):
        fail("engine %r: %s is not an executable" % (name, program))
    out = ["-engine", "cmd=" + program, "name=" + name]
    if len(words) > 1:
        out.append("args=" + " ".join(shlex.quote(w) for w in words[1:]))
    out += ["option." + option for option in options]
    return out


def check_option(option):
    name, sep, value = option.partition("=")
    if not sep or not name.strip() or not value:
        fail("UCI option %r is not NAME=VALUE" % option)
    return option


def fastchess_command(args, binary, pgn, log):
    both = [check_option(o) for o in args.option]
    if args.ponder:
        both.append("Ponder=true")
    command = [binary]
    command += engine_args(args.new, args.new_name, [check_option(o) for o in args.new_option])
    command += engine_args(args.old, args.old_name, [check_option(o) for o in args.old_option])
    command += ["-each", "tc=" + args.tc] + ["option." + o for o in both]
    book_format = "epd" if args.openings.lower().endswith(".epd") else "pgn"
    command += ["-openings", "file=" + os.path.abspath(args.openings), "format=" + book_format,
                "order=random", "-srand", str(args.seed)]
    command += ["-rounds", str((args.games + 1) // 2), "-repeat", "-concurrency", str(args.concurrency)]
    command += ["-pgnout", "file=" + pgn, "append=false", "timeleft=true", "nodes=true", "pv=true"]
    command += ["-log", "file=" + log, "level=warn", "append=false"]
    if args.ponder:
        command.append("engine=true")
    if not args.no_recover:
        command.append("-recover")
    return command + args.fastchess_args


def run_fastchess(command, workdir, quiet):
    """Runs fastchess in workdir (it leaves its config.json there), echoing and keeping its output."""
    lines = []
    with open(os.path.join(workdir, "fastchess.out"), "w") as keep:
        process = subprocess.Popen(command, cwd=workdir, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True, errors="replace", bufsize=1)
        seen = {}
        try:
            for line in process.stdout:
                keep.write(line)
                lines.append(line.rstrip("\n"))
                if quiet and line.startswith(("Started game", "Finished game")):
                    continue
                # A warning comes with the engine's line and the game's moves: show the first
                # few of each kind, the report counts them all.
                if line.startswith(WARNING_DETAIL):
                    continue
                if line.startswith("Warning;"):
                    key = warning_kind(line)
                    seen[key] = seen.get(key, 0) + 1
                    if seen[key] > 3:
                        continue
                    if seen[key] == 3:
                        line = line.rstrip("\n") + "  (further ones of this kind not shown)\n"
                print(line, end="", flush=True)
        except KeyboardInterrupt:
            # fastchess had the interrupt too (same process group): let it close the PGN.
            print("\ninterrupted: waiting for fastchess to stop ...", flush=True)
        status = process.wait()
    return status, lines


WARNING_DETAIL = ("Info; ", "Position; ", "Moves; ")


def warning_kind(line):
    """A fastchess warning without its moves, e.g. "Bestmove does not match beginning of last PV
    - move <move> from old"."""
    return re.sub(r"\b[a-h][1-8][a-h][1-8][qrbn]?\b", "<move>", line.strip()[len("Warning;"):].strip())


# ---------------------------------------------------------------- reading the PGN

TOKEN = re.compile(r"\{[^}]*\}|;[^\n]*|\S+")
HEADER = re.compile(r'^\[(\w+)\s+"(.*)"\]\s*$')
MOVE_COMMENT = re.compile(r"^(?P<score>\S*)/(?P<depth>\d+) (?P<time>\d+(?:\.\d+)?)s")
FIELD = re.compile(r'(\w+)=("(?:[^"\\]|\\.)*"|[^,\s]+)')
RESULTS = ("1-0", "0-1", "1/2-1/2", "*")


class Move:
    def __init__(self, san, side):
        self.san, self.side = san, side
        self.book = False
        self.score = self.depth = self.time = self.clock = self.nodes = None
        self.pv = []


class Game:
    def __init__(self, headers):
        self.headers = headers
        self.moves = []
        self.reason = ""        # fastchess's words on the end, from the last comment

    def player(self, side):
        return self.headers.get("White" if side == "w" else "Black", "?")


def parse_comment(move, text, game):
    body = text[1:-1].strip()
    if body == "book":
        move.book = True
        return
    found = MOVE_COMMENT.match(body)
    if found:
        move.score = found.group("score")
        move.depth = int(found.group("depth"))
        move.time = float(found.group("time"))
        body = body[found.end():]
    for key, value in FIELD.findall(body):
        value = value.strip('"')
        if key == "tl":
            move.clock = float(value.rstrip("s"))
        elif key == "n" and value.isdigit():
            move.nodes = int(value)
        elif key == "pv":
            move.pv = value.split()
    # The last comment of a game ends with the reason it ended, after the fields.
    rest = FIELD.sub("", body).replace(",", " ").strip()
    if rest:
        game.reason = rest


def parse_pgn(path):
    games, game, side = [], None, "w"
    with open(path, errors="replace") as pgn:
        text = pgn.read()
    for block in re.split(r"\n\s*\n(?=\[)", text):
        headers, movetext = {}, []
        for line in block.splitlines():
            found = HEADER.match(line.strip())
            if found and not movetext:
                headers[found.group(1)] = found.group(2)
            elif line.strip():
                movetext.append(line)
        if not headers:
            continue
        game = Game(headers)
        fen = headers.get("FEN", "")
        side = fen.split()[1] if len(fen.split()) > 1 else "w"
        last = None
        for token in TOKEN.findall("\n".join(movetext)):
            if token.startswith("{"):
                if last is None:        # an illegal first move: no move, only the reason
                    game.reason = token[1:-1].strip()
                else:
                    parse_comment(last, token, game)
            elif token.startswith(";") or token in RESULTS or re.match(r"^\d+\.+$", token):
                continue
            else:
                token = re.sub(r"^\d+\.+", "", token)
                if not token:
                    continue
                last = Move(token, side)
                game.moves.append(last)
                side = "b" if side == "w" else "w"
        games.append(game)
    return games


# ---------------------------------------------------------------- figures

def logistic_elo(score):
    if score <= 0:
        return -math.inf
    if score >= 1:
        return math.inf
    return -400 * math.log10(1 / score - 1)


def elo_interval(samples):
    """Elo of the mean of per-unit scores (in 0..1) and its 95 % interval from their variance."""
    n = len(samples)
    if n == 0:
        return None
    mean = sum(samples) / n
    variance = sum((s - mean) ** 2 for s in samples) / n
    margin = 1.959964 * math.sqrt(variance / n)
    return logistic_elo(mean), logistic_elo(mean - margin), logistic_elo(mean + margin)


def fmt_elo(value):
    return ("%+.1f" % (value + 0.0)) if math.isfinite(value) else ("+inf" if value > 0 else "-inf")


def percentile(values, fraction):
    """Nearest-rank percentile of a non-empty list."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


def game_score(game, name):
    result = game.headers.get("Result", "*")
    if result == "1/2-1/2":
        return 0.5
    if result not in ("1-0", "0-1"):
        return None
    white_won = result == "1-0"
    return 1.0 if (game.headers.get("White") == name) == white_won else 0.0


def ending(game):
    """(kind, loser side or None, detail) of a game's end."""
    termination = game.headers.get("Termination", "")
    reason = game.reason
    loser = None
    found = re.match(r"^(White|Black)", reason)
    if found:
        loser = found.group(1)[0].lower()
    if termination == "time forfeit" or "loses on time" in reason:
        overrun = re.search(r"\((\d+)ms overrun\)", reason)
        return "time loss", loser, int(overrun.group(1)) if overrun else None
    if termination == "illegal move" or "illegal move" in reason:
        return "illegal move", loser, reason
    if "disconnects" in reason:
        return "disconnect", loser, reason
    if "connection stalls" in reason:
        return "stall", loser, reason
    if termination == "abandoned":
        return "abandoned", loser, reason
    if termination == "unterminated":
        return "unterminated", None, reason
    if termination == "adjudication" or "adjudication" in reason:
        return "adjudication", None, reason
    if reason.endswith("mates"):
        return "checkmate", None, reason
    if reason.startswith("Draw by "):
        return reason[len("Draw by "):], None, reason
    return (reason or termination or "?"), None, reason


SAN = re.compile(r"^([KQRBN])?([a-h])?([1-8])?x?([a-h][1-8])=?([QRBN])?$")


def san_matches_uci(san, uci, side):
    """Whether a SAN move played by side ("w"/"b") is the UCI move: same target square,
    disambiguation and promotion, and a from-square the moving piece can come from (the board
    itself is not replayed, so only a queen and a rook or bishop reaching the same square from
    the same line can be taken for one another)."""
    san = san.rstrip("+#!?")
    home = "1" if side == "w" else "8"
    if san in ("O-O", "O-O-O"):
        return uci in (("e%sg%s" if san == "O-O" else "e%sc%s") % (home, home),
                       ("e%sh%s" if san == "O-O" else "e%sa%s") % (home, home))
    found = SAN.match(san)
    if not found or not re.match(r"^[a-h][1-8][a-h][1-8][qrbn]?$", uci):
        return False
    piece, file, rank, target, promotion = found.groups()
    if uci[2:4] != target or (file and uci[0] != file) or (rank and uci[1] != rank):
        return False
    if (uci[4:5] or None) != (promotion.lower() if promotion else None):
        return False
    dx, dy = abs(ord(uci[2]) - ord(uci[0])), ord(uci[3]) - ord(uci[1])
    if not piece:
        forward = dy if side == "w" else -dy
        return (dx == 0 and forward in (1, 2)) if not file else (dx == 1 and forward == 1)
    dy = abs(dy)
    return {"N": {dx, dy} == {1, 2}, "B": dx == dy > 0, "R": (dx == 0) != (dy == 0),
            "Q": dx == dy > 0 or (dx == 0) != (dy == 0), "K": max(dx, dy) == 1}[piece]


def predicted_replies(games, names):
    """Per engine, from the PGN: [moves whose PV starts with the move played and goes on, of those
    the ones answered by the PV's second move, moves out of book]."""
    tally = {name: [0, 0, 0] for name in names}
    for game in games:
        for move, reply in zip(game.moves, game.moves[1:]):
            name = game.player(move.side)
            if move.book or move.time is None or name not in tally:
                continue
            tally[name][2] += 1
            if len(move.pv) < 2 or not san_matches_uci(move.san, move.pv[0], move.side):
                continue
            tally[name][0] += 1
            tally[name][1] += san_matches_uci(reply.san, move.pv[1], reply.side)
    return tally


ENGINE_LINE = re.compile(r"^\[Engine\] \[[^\]]*\] <\s*(\S+)>\s+(.*?) (<---|--->) (.*)$")


def ponder_moves(log_path, names):
    """From fastchess's engine log, per engine: [bestmoves naming a ponder move that got a reply,
    of those the ones answered by the ponder move, bestmoves]. A game runs on one thread of
    fastchess from start to end, so the reply is in the next position sent on that thread that
    extends the position the engine moved in."""
    tally = {name: [0, 0, 0] for name in names}
    if not os.path.isfile(log_path):
        return None
    position = {}       # thread -> (start of the last position sent on it, its moves)
    waiting = {}        # thread -> [(engine, start, moves up to its bestmove, ponder move)]
    with open(log_path, errors="replace") as log:
        for line in log:
            found = ENGINE_LINE.match(line.rstrip("\n"))
            if not found:
                continue
            thread, name, direction, text = found.groups()
            if direction == "<---" and text.startswith("position "):
                words = text.split()
                cut = words.index("moves") if "moves" in words else len(words)
                start, moves = " ".join(words[1:cut]), words[cut + 1:]
                position[thread] = (start, moves)
                still = []
                for engine, base, played, ponder in waiting.get(thread, []):
                    if base != start or moves[:len(played)] != played:
                        continue                # another game: that move got no reply
                    if len(moves) > len(played):
                        tally[engine][0] += 1
                        tally[engine][1] += moves[len(played)] == ponder
                    else:
                        still.append((engine, base, played, ponder))
                waiting[thread] = still
            elif direction == "--->" and text.startswith("bestmove") and name in tally:
                words = text.split()
                tally[name][2] += 1
                if len(words) >= 4 and words[2] == "ponder" and thread in position:
                    start, moves = position[thread]
                    waiting.setdefault(thread, []).append((name, start, moves + [words[1]], words[3]))
    return tally


def fastchess_summary(lines):
    """fastchess's last result block and its per-player timeout/crash counts."""
    block, trackers, player = [], {}, None
    for i, line in enumerate(lines):
        if line.startswith("Results of "):
            block = [line] + [l for l in lines[i + 1:i + 5] if not l.startswith("---")]
        found = re.match(r"^Player: (.*)$", line)
        if found:
            player = found.group(1)
            trackers[player] = {}
        found = re.match(r"^\s+(Timeouts|Crashed): (\d+)$", line)
        if found and player:
            trackers[player][found.group(1)] = int(found.group(2))
    warnings = {}
    for line in lines:
        if line.startswith("Warning;"):
            key = warning_kind(line)
            warnings[key] = warnings.get(key, 0) + 1
        elif "stalled / disconnected" in line or line.startswith("Fatal;"):
            warnings[line.strip()] = warnings.get(line.strip(), 0) + 1
    return block, trackers, warnings


def stats_line(values, form, order=("median", "p90", "max")):
    if not values:
        return "-"
    parts = []
    for key in order:
        value = {"min": min(values), "median": statistics.median(values), "p90": percentile(values, 0.9),
                 "max": max(values)}[key]
        parts.append("%s %s" % (key, form % value))
    return ", ".join(parts)


def report(games, new, old, log_path=None, fastchess_lines=()):
    names = (new, old)
    print()
    print("=" * 72)
    scores = [(game, game_score(game, new)) for game in games
              if new in (game.headers.get("White"), game.headers.get("Black"))]
    played = [(g, s) for g, s in scores if s is not None]
    wins = sum(1 for _, s in played if s == 1)
    draws = sum(1 for _, s in played if s == 0.5)
    losses = sum(1 for _, s in played if s == 0)
    n = len(played)
    print("games: %d (%d in the PGN%s)" % (n, len(games),
                                          ", %d without a result" % (len(scores) - n) if len(scores) > n else ""))
    if n:
        points = wins + 0.5 * draws
        print("score of %s: +%d =%d -%d, %.1f/%d = %.1f %%" % (new, wins, draws, losses, points, n, 100 * points / n))

    # Pairs: the two games of one round share an opening, one with each colour.
    rounds = {}
    for game, score in played:
        rounds.setdefault(game.headers.get("Round"), []).append(score)
    pairs = [sum(s) / 2 for s in rounds.values() if len(s) == 2]
    penta = [0] * 5
    for pair in pairs:
        penta[int(round(pair * 4))] += 1
    single = [s for _, s in played]
    lines = []
    for label, samples in (("pairs (pentanomial)", pairs), ("games (trinomial)", single)):
        found = elo_interval(samples)
        if found:
            elo, low, high = found
            lines.append("Elo %s: %s, 95 %% interval [%s, %s] from %d %s" % (
                label, fmt_elo(elo), fmt_elo(low), fmt_elo(high), len(samples),
                "pairs" if "pairs" in label else "games"))
    for line in lines:
        print(line)
    if pairs:
        print("pairs (0, 0.5, 1, 1.5, 2 points of 2): %s" % penta)
    if n and wins + losses == 0:
        print("(all games drawn: no spread, the interval is a single point)")
    elif 0 < len(pairs) < 20:
        print("(only %d pairs: the intervals are rough)" % len(pairs))
    block, trackers, warnings = fastchess_summary(fastchess_lines)
    for line in block:
        if line.startswith(("Elo:", "Ptnml")):
            print("fastchess: " + line.strip())

    # How the games ended.
    endings, forfeits, overruns = {}, {name: {} for name in names}, {name: [] for name in names}
    for game, _ in scores:
        kind, loser, detail = ending(game)
        endings[kind] = endings.get(kind, 0) + 1
        if kind in ("time loss", "illegal move", "disconnect", "stall", "abandoned") and loser:
            name = game.player(loser)
            forfeits.setdefault(name, {})
            forfeits[name][kind] = forfeits[name].get(kind, 0) + 1
            if kind == "time loss" and detail is not None:
                overruns.setdefault(name, []).append(detail)
    print("endings: " + ", ".join("%s %d" % (k, v) for k, v in sorted(endings.items(), key=lambda kv: -kv[1])))
    for name in names:
        counts = forfeits.get(name, {})
        text = ", ".join("%s %d" % (k, counts.get(k, 0)) for k in ("time loss", "illegal move", "disconnect", "stall"))
        if counts.get("abandoned"):
            text += ", abandoned %d" % counts["abandoned"]
        if overruns.get(name):
            text += " (clock overrun by %s ms)" % ", ".join(str(o) for o in sorted(overruns[name]))
        print("  %-4s forfeits: %s" % (name, text))
    for name, counts in trackers.items():
        print("  fastchess counted for %s: timeouts %d, crashed %d" % (
            name, counts.get("Timeouts", 0), counts.get("Crashed", 0)))
    stopped = [w for w in warnings if "stalled / disconnected" in w]
    for line in stopped:
        print("  " + line + " (this game is not in the PGN)")
    for kind, count in sorted(warnings.items(), key=lambda kv: -kv[1]):
        if kind not in stopped:
            print("  fastchess warned %d times: %s" % (count, kind))

    # Time and clock, per engine, from the move comments.
    tc = {g.headers.get("TimeControl") or "%s / %s" % (g.headers.get("WhiteTimeControl"),
                                                        g.headers.get("BlackTimeControl")) for g, _ in scores}
    print("time control: %s" % ", ".join(sorted(t for t in tc if t)))
    for name in names:
        times, depths, nodes, end_clocks, low_clocks = [], [], [], [], []
        for game, _ in scores:
            clocks = []
            for move in game.moves:
                if move.book or game.player(move.side) != name:
                    continue
                if move.time is not None:
                    times.append(move.time)
                if move.depth is not None:
                    depths.append(move.depth)
                if move.nodes is not None:
                    nodes.append(move.nodes)
                if move.clock is not None:
                    clocks.append(move.clock)
            kind, loser, overrun = ending(game)
            if kind == "time loss" and loser and game.player(loser) == name and overrun is not None:
                # A move that never came is not in the PGN: the clock ended below zero.
                if not clocks or clocks[-1] >= 0:
                    clocks.append(-overrun / 1000.0)
            if clocks:
                end_clocks.append(clocks[-1])
                low_clocks.append(min(clocks))
        print("%s (%d moves out of book):" % (name, len(times)))
        print("  time per move (s): %s, mean %.3f" % (stats_line(times, "%.3f"),
                                                     statistics.mean(times) if times else 0))
        print("  depth: %s; nodes per move: %s" % (stats_line(depths, "%d", ("median", "max")),
                                                   stats_line(nodes, "%d", ("median", "max"))))
        print("  clock at the end of a game (s, negative: lost on time): %s" % stats_line(end_clocks, "%.3f", ("min", "median", "max")))
        print("  lowest clock in a game (s): %s" % stats_line(low_clocks, "%.3f", ("min", "median", "max")))

    # The reply each engine expected.
    tally = predicted_replies([g for g, _ in scores], names)
    for name in names:
        checked, hits, moves = tally[name]
        if checked:
            print("%s expected reply (2nd PV move) played: %d/%d = %.1f %% (%d of %d moves had a usable PV)"
                  % (name, hits, checked, 100.0 * hits / checked, checked, moves))
        else:
            print("%s expected reply: no PV of two moves or more in the PGN" % name)
    if log_path:
        pondering = ponder_moves(log_path, names)
        if pondering is None:
            print("ponder hit rate: no engine log (%s)" % log_path)
        for name in names if pondering else ():
            with_ponder, hits, bestmoves = pondering[name]
            if with_ponder > 0:
                print("%s ponder move played (bestmove ... ponder X): %d/%d = %.1f %% (of %d bestmoves)"
                      % (name, hits, with_ponder, 100.0 * hits / with_ponder, bestmoves))
            else:
                print("%s ponder move: none of its %d bestmoves named one" % (name, bestmoves))
        print("(fastchess never ponders: these are the hits pondering would have had)")
    print("=" * 72)
    bad = sum(sum(v for k, v in counts.items()) for counts in forfeits.values()) + len(stopped)
    return bad


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)      # quietly stop when piped into head
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter,
                                     epilog="Arguments after -- go to fastchess unchanged.")
    parser.add_argument("--new", help="command of the engine under test")
    parser.add_argument("--old", help="command of the engine it plays against")
    parser.add_argument("--new-name", default="new")
    parser.add_argument("--old-name", default="old")
    parser.add_argument("--new-option", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--old-option", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--option", action="append", default=[], metavar="NAME=VALUE",
                        help="UCI option for both engines")
    parser.add_argument("--tc", default="8+0.08", help="fastchess time control (default 8+0.08)")
    parser.add_argument("--games", type=int, default=200, help="number of games (default 200)")
    parser.add_argument("--concurrency", type=int, default=max(1, cpu_count() // 2))
    parser.add_argument("--openings", default=DEFAULT_BOOK)
    parser.add_argument("--seed", type=int, default=1, help="seed of the opening order (default 1)")
    parser.add_argument("--ponder", action="store_true",
                        help="Ponder=true in both engines (fastchess itself cannot ponder)")
    parser.add_argument("--pgn", help="where the games go (default WORKDIR/match.pgn, overwritten)")
    parser.add_argument("--workdir", help="fastchess's directory (default build-fastchess/match-DATE-TIME)")
    parser.add_argument("--fastchess", help="fastchess binary")
    parser.add_argument("--build-fastchess", action="store_true",
                        help="(re)build fastchess from ../shared/fastchess into build-fastchess/ and use it")
    parser.add_argument("--no-recover", action="store_true",
                        help="let fastchess stop the match at the first stall or crash")
    parser.add_argument("--quiet", action="store_true", help="do not echo fastchess's per-game lines")
    parser.add_argument("--analyse", metavar="PGN", help="only report on an existing fastchess PGN")
    argv = sys.argv[1:]
    extra = []
    if "--" in argv:
        extra = argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    args = parser.parse_args(argv)
    args.fastchess_args = extra

    if args.new_name == args.old_name:
        fail("--new-name and --old-name must differ")
    if args.analyse:
        if not os.path.isfile(args.analyse):
            fail("no PGN %s" % args.analyse)
        return 1 if report(parse_pgn(args.analyse), args.new_name, args.old_name) else 0

    if not args.new or not args.old:
        fail("--new and --old are required (or --analyse PGN)")
    if args.games < 1 or args.concurrency < 1:
        fail("--games and --concurrency must be positive")
    check_tc(args.tc)
    if not os.path.isfile(args.openings):
        fail("no opening file %s" % args.openings)

    binary = find_fastchess(args)
    stamp = datetime.datetime.now().strftime("%Y%m%d-%H%M%S")
    workdir = os.path.abspath(args.workdir or os.path.join(CACHE, "match-" + stamp))
    os.makedirs(workdir, exist_ok=True)
    pgn = os.path.abspath(args.pgn or os.path.join(workdir, "match.pgn"))
    if os.path.exists(pgn):
        os.remove(pgn)
    log = os.path.join(workdir, "fastchess.log")
    command = fastchess_command(args, binary, pgn, log)
    with open(os.path.join(workdir, "command.txt"), "w") as out:
        out.write(shlex.join(command) + "\n")
    if args.games % 2:
        print("note: %d games rounded up to %d (pairs of games)" % (args.games, args.games + 1))
    if args.ponder:
        print("note: fastchess cannot ponder (no \"go ponder\"/\"ponderhit\"); --ponder sets Ponder=true "
              "in both engines and logs their ponder moves")
    print("fastchess: %s\nworkdir: %s\n$ %s" % (binary, workdir, shlex.join(command)), flush=True)

    status, lines = run_fastchess(command, workdir, args.quiet)
    games = parse_pgn(pgn) if os.path.isfile(pgn) else []
    bad = report(games, args.new_name, args.old_name, log if args.ponder else None, lines)
    print("pgn: %s\nfastchess output and log: %s" % (pgn, workdir))
    if status != 0:
        print("fastchess exited with status %d" % status)
    return 1 if status != 0 or bad or not games else 0


if __name__ == "__main__":
    sys.exit(main())
