#!/usr/bin/env python3
"""Play a short match between orvanti and a Debian xboard engine, refereed by XBoard.

Usage: xboard_match.py --engine PATH [--opponent fairymax|phalanx|ethereal | --opponent-engine PATH]
                       [--games 2] [--orvanti-white-first] [--adapter polyglot|uci2wb]
                       [--engine-args ARGS]
                       [--fen FEN | --fen-file FILE | --openings FILE]
                       [--tc 0:15] [--inc 0.2 | --st SECONDS] [--workdir DIR] [--keep]

XBoard runs headless on a private Xvfb display with an empty HOME and plays
--games games with alternating colours, orvanti having Black in the first
unless --orvanti-white-first is given. orvanti is the second engine: it
announces reuse=0, and XBoard restarts the second engine cleanly before every
game. Both engines run in one fresh empty directory, so no orvanti.ini is
seen and orvanti neither resigns nor offers draws. Games still open after
ADJUDICATE_MOVES moves are adjudicated drawn, which bounds the run time.

--engine-args appends arguments to orvanti's command line. With -coord among
them orvanti must announce usermove, setboard and ping, and the debug log must
show it: every move orvanti sends is a plain coordinate move ("move e7e8q"),
every thinking line ends in coordinate moves separated by single blanks, XBoard
sends orvanti its moves as "usermove ...", and every ping gets its pong.

--opponent-engine PATH plays another orvanti build (e.g. an older one) as the
first engine, with the same --engine-args; the PGN names the players by their
paths (with "(first)" and "(second)" when both are the same binary), and the
checks below apply to both.

--adapter polyglot|uci2wb runs orvanti in UCI mode: XBoard starts it through
Polyglot (-sUCI, XBoard's adapter command) or through uci2wb (its engine
command), and the debug log must show orvanti's thinking lines, each with its
principal variation, as the adapter relays them. The opponent ethereal is a UCI
engine that XBoard runs through Polyglot (-fUCI).

--fen (or the first non-blank line of --fen-file) is a start position: XBoard
loads it (-lpf) at the start of every game. Every game in the PGN must carry
it in its SetUp/FEN tags, and with -coord XBoard must have sent it to orvanti
by setboard once per game.

--openings FILE holds one FEN per line: games 1 and 2 start from the first,
games 3 and 4 from the second and so on, the engines swapping colours within
each pair, and after the last line the file starts over (XBoard's -lpi -2 and
-rewindIndex). Every game must carry its position in the PGN.

--st gives both engines a fixed time per move (XBoard's -st) instead of the
clock of --tc and --inc. XBoard then sends "st SECONDS" and sets each engine's
clock to SECONDS before every move, so an engine that takes longer loses on
time. The debug log must also show that orvanti took about that time for its
moves, counted from the "go" or opponent's move XBoard sent it to its "move"
line: the median of its first 20 moves between 0.7 * SECONDS and
SECONDS + 1.5, none above SECONDS + 4 (generous, for sanitizer builds on a
busy machine). Only the first moves give the median: against a bare king or
with kings and pawns only the search stops at depth 10, so a long endgame
fills a game with moves that rightly take a few milliseconds.

Afterwards the saved PGN and XBoard's debug log are checked. The run fails
(exit 1) on fewer finished games than requested, an unfinished game, a
forfeit, orvanti losing on time, an engine that exits during a game, or any
line from orvanti that XBoard can take for something orvanti did not mean:
an error or illegal-move report, a resignation, a result, or a draw offer.
It ends with orvanti's score (wins, draws, losses of --engine) and the Elo
difference it implies, with a 95 % confidence interval.
Exit 77 (CTest's skip code) when Xvfb, xboard or the opponent is missing;
install them with `apt-get install xvfb xboard fairymax phalanx`.

The working directory (a temporary one unless --workdir is given) holds
games.pgn, xboard.debug, xboard.out, xvfb.out and, with --fen, --fen-file or --openings,
start.fen; it is kept with --keep, with --workdir, or when the run fails.
"""

import argparse
import math
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SKIP = 77
ADJUDICATE_MOVES = 150       # XBoard declares a draw after this many moves
START_SECONDS = 30           # per game: engine start, match pause, slack
XVFB_WAIT_SECONDS = 20
SEARCH_DIRS = ("/usr/games", "/usr/bin", "/usr/local/games", "/usr/local/bin")
ORVANTI = "second"           # XBoard's name for orvanti's slot in its debug log
OTHER = "first"              # the opponent's slot, another orvanti with --opponent-engine

# Opponent: Debian package, program name, command prefix. Fairy-Max 5.0b
# crashes at random on start-up unless address randomisation is off.
OPPONENTS = {
    "fairymax": ("fairymax", "fairymax", ["setarch", "-R"]),
    "phalanx": ("phalanx", "phalanx", []),
    "ethereal": ("ethereal-chess", "ethereal-chess", []),
}
UCI_OPPONENTS = ("ethereal",)  # XBoard runs these through Polyglot (-fUCI)
# Adapters that run orvanti in UCI mode for XBoard: Debian package and program.
ADAPTERS = {"polyglot": ("polyglot", "polyglot"), "uci2wb": ("uci2wb", "uci2wb")}

# Texts XBoard puts into the PGN or its log when it ends a game on a broken rule.
FORFEIT_TEXTS = ("Forfeit due to invalid move", "False illegal-move claim",
                 "False draw claim", "False win claim")
TIME_LOSS = re.compile(r"(loses|forfeits|lost) on time|flag fell|ran out of time"
                       r"|wins on time|on time", re.IGNORECASE)
CRASH_TEXT = re.compile(r"exited unexpectedly|Error (writing to|reading from) .*chess program"
                        r"|chess program .*(died|crashed)|Failed to start", re.IGNORECASE)
LOG_LINE = re.compile(r"^\d+ ([<>])(first |second): ?(.*)$")
COORD = r"[a-h][1-8][a-h][1-8][qrbn]?"
COORD_MOVE_LINE = re.compile(r"move " + COORD)
# Thinking output: depth, score, time, nodes, then the principal variation.
THINKING_LINE = re.compile(r"\s*\d+\s+-?\d+\s+\d+\s+\d+\s(.*)")
COORD_PV = re.compile(COORD + "( " + COORD + ")*")


def find_program(name, package):
    """Path of a program: PATH, the usual directories, then dpkg's file list."""
    found = shutil.which(name)
    if found:
        return found
    for folder in SEARCH_DIRS:
        candidate = os.path.join(folder, name)
        if os.access(candidate, os.X_OK):
            return candidate
    try:
        listing = subprocess.run(["dpkg", "-L", package], capture_output=True,
                                 text=True, check=False).stdout
    except OSError:
        return None
    for path in listing.split():
        if os.path.basename(path) == name and os.path.isfile(path) and os.access(path, os.X_OK):
            return path
    return None


def seconds_of(tc):
    """XBoard time control 'M', 'M:SS' or 'H:MM:SS' in seconds."""
    total = 0
    for part in tc.split(":"):
        total = total * 60 + float(part)
    return total * 60 if ":" not in tc else total


def start_xvfb(xvfb, log):
    """Start Xvfb on a free display; return (process, display number)."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen([xvfb, "-displayfd", str(write_end), "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                            stdout=log, stderr=subprocess.STDOUT)
    os.close(write_end)
    text = b""
    deadline = time.monotonic() + XVFB_WAIT_SECONDS
    while not text.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], 0.5)
        if ready:
            chunk = os.read(read_end, 64)
            if not chunk:
                break
            text += chunk
    os.close(read_end)
    if not text.strip().isdigit():
        stop(proc)
        return None, None
    return proc, text.strip().decode()


def stop(proc):
    """End a process we started (and its process group when it leads one)."""
    if proc is None or proc.poll() is not None:
        return
    try:
        if os.getpgid(proc.pid) == proc.pid:
            os.killpg(proc.pid, signal.SIGTERM)
        else:
            proc.terminate()
        proc.wait(timeout=5)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            if os.getpgid(proc.pid) == proc.pid:
                os.killpg(proc.pid, signal.SIGKILL)
            else:
                proc.kill()
        except ProcessLookupError:
            pass
        proc.wait()


def xboard_command(xboard, opponent_cmd, engine, folder, args):
    engine_dir = os.path.join(folder, "engines")
    if args.openings:           # each position for two games, colours swapped, then the next
        position = ["-lpf", args.position_file, "-lpi", "-2",
                    "-rewindIndex", str(len(args.openings))]
    elif args.position_file:
        position = ["-lpf", args.position_file, "-lpi", "1"]
    else:
        position = []
    # Two orvanti builds announce the same name: the PGN names them by their paths.
    names = ["-fn", args.opponent_name, "-sn", args.own_name] if args.opponent_engine else []
    if args.st:                 # XBoard reads -st as minutes[:seconds]
        clock = ["-st", "%d:%02d" % divmod(args.st, 60)]
    else:
        clock = ["-tc", args.tc, "-inc", str(args.inc)]
    # Through Polyglot, Ethereal ends at XBoard's default table-base path (egtpath syzygy
    # /EGT/Syzygy, which does not exist): no table bases.
    first_uci = ["-fUCI", "-egtFormats", ""] if args.opponent in UCI_OPPONENTS else []
    second_uci = []
    if args.adapter == "polyglot":    # XBoard starts Polyglot by its adapterCommand
        second_uci = ["-sUCI"]
    elif args.adapter == "uci2wb":
        engine = "%s %s %s" % (args.adapter_path, engine, engine_dir)
    if args.polyglot_path:            # Debian installs it in /usr/games, outside root's PATH
        first_uci += ["-adapterCommand", '%s -noini -ec "%%fcp" -ed "%%fd"' % args.polyglot_path]
    colours = ["-firstPlaysBlack", "true"] if args.orvanti_white_first else []
    return [xboard] + position + clock + names + colours + first_uci + second_uci + [
            "-fcp", opponent_cmd, "-scp", engine,
            "-fd", engine_dir, "-sd", engine_dir,
            "-mg", str(args.games),
            "-sgf", os.path.join(folder, "games.pgn"),
            "-debug", "-nameOfDebugFile", os.path.join(folder, "xboard.debug"),
            "-autoCallFlag", "true", "-matchPause", "500",
            "-adjudicateDrawMoves", str(ADJUDICATE_MOVES),
            "-popupExitMessage", "false", "-popupMoveErrors", "false",
            "-saveSettingsOnExit", "false", "-ponder" if args.ponder else "-xponder", "-noGUI"] + (
            ["-defaultHashSize", str(args.hash)] if args.hash else [])


def run_match(tools, args, folder):
    """Run XBoard to the end of the match; return a failure text or None."""
    for sub in ("home", "engines"):
        shutil.rmtree(os.path.join(folder, sub), ignore_errors=True)
        os.makedirs(os.path.join(folder, sub))
    for name in ("games.pgn", "xboard.debug"):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    xvfb_log = open(os.path.join(folder, "xvfb.out"), "wb")
    xvfb, display = start_xvfb(tools["Xvfb"], xvfb_log)
    if xvfb is None:
        xvfb_log.close()
        return "Xvfb did not start (see xvfb.out)"
    env = dict(os.environ, HOME=os.path.join(folder, "home"), DISPLAY=":" + display)
    env.pop("XAUTHORITY", None)
    if args.st:                 # both sides taking up to half as long again per move
        game_seconds = 2 * 1.5 * args.st * ADJUDICATE_MOVES
    else:
        game_seconds = 2 * (seconds_of(args.tc) + args.inc * ADJUDICATE_MOVES)
    limit = args.games * (game_seconds + START_SECONDS)
    failure = None
    with open(os.path.join(folder, "xboard.out"), "wb") as out:
        proc = subprocess.Popen(xboard_command(tools["xboard"], tools["opponent"],
                                               args.engine_command, folder, args),
                                cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=subprocess.STDOUT,
                                start_new_session=True)
        try:
            status = proc.wait(timeout=limit)
            if status != 0:
                failure = "xboard exited with status %d (see xboard.out)" % status
        except subprocess.TimeoutExpired:
            failure = "xboard did not finish the match within %d s" % limit
        stop(proc)
    stop(xvfb)
    xvfb_log.close()
    return failure


def read_games(path):
    """Games of the PGN file as (tags, movetext) pairs."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8", errors="replace") as handle:
        text = handle.read()
    games = []
    for chunk in re.split(r"\n(?=\[Event )", text):
        if not chunk.strip():
            continue
        tags = dict(re.findall(r'^\[(\w+) "(.*)"\]\s*$', chunk, re.MULTILINE))
        body = "\n".join(line for line in chunk.splitlines() if not line.startswith("["))
        games.append((tags, body))
    return games


def describe(tags, body):
    """Result, termination text and number of plies of one game."""
    comments = re.findall(r"\{([^}]*)\}", body)
    bare = re.sub(r"\{[^}]*\}|\([^)]*\)|\$\d+", " ", body)
    tokens = [t for t in bare.split()
              if not re.fullmatch(r"\d+\.+|1-0|0-1|1/2-1/2|\*", t)]
    result = tags.get("Result", "?")
    end = re.search(r"\{([^}]*)\}\s*(1-0|0-1|1/2-1/2|\*)\s*$", body)
    termination = end.group(1) if end else (comments[-1] if comments and result == "*" else "")
    return result, termination.strip(), len(tokens)


def log_entries(log_path):
    """Engine traffic of the debug log as (milliseconds, direction, slot, text):
    direction "<" for lines the engine sent, ">" for lines it got."""
    entries = []
    if not os.path.exists(log_path):
        return entries
    with open(log_path, encoding="utf-8", errors="replace") as handle:
        for line in handle:
            match = LOG_LINE.match(line.rstrip("\n"))
            if match:
                # XBoard writes "usermove " and the move separately, so the log
                # shows "usermove 723 >second: e2e4": drop the inner prefix.
                text = match.group(3)
                if match.group(1) == ">":
                    text = re.sub(r"\d+ >(first |second): ", "", text)
                entries.append((int(line.split()[0]), match.group(1),
                                match.group(2).strip(), text))
    return entries


def engine_lines(log_path, slot, direction="<"):
    """Lines the engine in the given slot sent to XBoard ("<") or got from it
    (">"), in order."""
    return [text for _, way, who, text in log_entries(log_path)
            if way == direction and who == slot]


def move_times(log_path, slot):
    """Seconds the engine in the slot took for each of its moves: from the last
    "go" or move XBoard sent it to its "move" line."""
    times, start = [], None
    for ms, way, who, text in log_entries(log_path):
        if who != slot:
            continue
        if way == ">" and (text == "go" or re.fullmatch("(usermove )?" + COORD, text)):
            start = ms
        elif way == "<" and text.startswith("move ") and start is not None:
            times.append((ms - start) / 1000.0)
            start = None
    return times


OPENING_MOVES = 20  # moves long before any endgame's depth cap


def check_move_times(times, seconds):
    """Failure texts when orvanti's moves did not take about the fixed time."""
    failures = []
    median = statistics.median(times[:OPENING_MOVES])
    low, high, most = 0.7 * seconds, seconds + 1.5, seconds + 4
    if not low <= median <= high:
        failures.append("orvanti's median time over its first %d moves is %.2f s under "
                        "st %d, not between %.2f s and %.2f s"
                        % (OPENING_MOVES, median, seconds, low, high))
    slow = [t for t in times if t > most]
    if slow:
        failures.append("%d of orvanti's moves took more than %d s under st %d, "
                        "the longest %.2f s" % (len(slow), most, seconds, max(slow)))
    return failures


def misreadable(line):
    """Why XBoard may read this engine line as something else, or None.
    XBoard matches these texts loosely: "offer" with "draw" anywhere is a
    draw offer, "Draw" anywhere a draw claim, any first letter before
    "llegal move" an illegal-move claim, a leading result a game result."""
    text = line.strip()
    lower = text.lower()
    if text.startswith(("Error", "ERROR")):
        return "error report"
    if text[1:].startswith("llegal move") or "illegal" in lower:
        return "illegal-move report (XBoard forfeits the sender)"
    if "resign" in lower:
        return "resignation"
    if text.startswith(("1-0", "0-1", "1/2", "* ")) or text == "*":
        return "result claim"
    if "offer" in lower and "draw" in lower and text != "offer draw":
        return "taken for a draw offer"
    if "Draw" in text:
        return "taken for a draw claim"
    return None


def names_from_log(log_path):
    """myname of each slot as announced in the debug log."""
    names = {}
    if not os.path.exists(log_path):
        return names
    with open(log_path, encoding="utf-8", errors="replace") as handle:
        for line in handle:
            match = LOG_LINE.match(line.rstrip("\n"))
            if match and match.group(1) == "<":
                found = re.search(r'feature .*myname="([^"]*)"', match.group(3))
                if found:
                    names.setdefault(match.group(2).strip(), found.group(1))
    return names


def same_position(fen_a, fen_b):
    """Placement, side to move, castling rights and en-passant square agree."""
    return fen_a.split()[:4] == fen_b.split()[:4]


def check_coordinates(log_path):
    """Failure texts when XBoard and orvanti did not talk in coordinate moves."""
    failures = []
    sent = engine_lines(log_path, ORVANTI, "<")
    received = engine_lines(log_path, ORVANTI, ">")
    features = " ".join(line for line in sent if line.startswith("feature "))
    for feature in ("usermove=1", "setboard=1", "ping=1"):
        if feature not in features.split():
            failures.append("orvanti did not announce feature %s" % feature)
    moves = [line for line in sent if line.startswith("move")]
    if not moves:
        failures.append("orvanti sent no move line")
    for line in moves:
        if not COORD_MOVE_LINE.fullmatch(line):
            failures.append("orvanti move line is not a plain coordinate move: %r" % line)
            break
    for line in sent:
        thinking = THINKING_LINE.fullmatch(line)
        if thinking and not COORD_PV.fullmatch(thinking.group(1)):
            failures.append("orvanti thinking line is not coordinate moves "
                            "separated by single blanks: %r" % line)
            break
    usermoves = [line for line in received if line.startswith("usermove ")]
    if not usermoves:
        failures.append("XBoard sent orvanti no usermove line")
    for line in usermoves:
        if not re.fullmatch("usermove " + COORD, line):
            failures.append("XBoard sent orvanti an odd usermove line: %r" % line)
            break
    for line in received:
        if re.fullmatch(COORD, line):
            failures.append("XBoard sent orvanti a bare move %r despite usermove=1" % line)
            break
    pongs = set(line for line in sent if line.startswith("pong "))
    for line in received:
        if line.startswith("ping ") and "pong " + line[5:].strip() not in pongs:
            failures.append("orvanti never answered %r" % line)
            break
    return failures


def start_position(args, number):
    """The position game NUMBER (from 1) must start from."""
    if args.openings:
        return args.openings[(number - 1) // 2 % len(args.openings)]
    return args.fen


def check_start_position(games, log_path, args):
    """Failure texts when the games did not start from the given positions."""
    failures = []
    for number, (tags, _) in enumerate(games, 1):
        fen = start_position(args, number)
        if tags.get("SetUp") != "1" or not same_position(tags.get("FEN", "-"), fen):
            failures.append("game %d: PGN has SetUp %r FEN %r, not the start position %r"
                            % (number, tags.get("SetUp"), tags.get("FEN"), fen))
    if args.coord:
        expected = [start_position(args, number) for number in range(1, args.games + 1)]
        boards = [line[len("setboard "):] for line in engine_lines(log_path, ORVANTI, ">")
                  if line.startswith("setboard ")]
        if len(boards) < args.games:
            failures.append("XBoard sent orvanti %d setboard lines for %d games"
                            % (len(boards), args.games))
        for board in boards:
            if not any(same_position(board, fen) for fen in expected):
                failures.append("XBoard sent orvanti setboard %s, not a start position"
                                % board)
                break
    return failures


def elo(score):
    """Elo difference of an expected score between 0 and 1 (infinite at the ends)."""
    if score <= 0:
        return -math.inf
    if score >= 1:
        return math.inf
    return -400 * math.log10(1 / score - 1)


def score_line(wins, draws, losses):
    """orvanti's score and the Elo difference it implies, with a 95 % interval from the
    spread of the game results."""
    games = wins + draws + losses
    if games == 0:
        return "score: no finished game"
    score = (wins + 0.5 * draws) / games
    variance = (wins * (1 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score ** 2) / games
    margin = 1.96 * math.sqrt(variance / games)
    low, high = elo(score - margin), elo(score + margin)
    return ("score of orvanti (--engine): +%d =%d -%d, %.1f/%d = %.1f %%; Elo difference %+.0f "
            "+- %.0f (95 %% interval %+.0f .. %+.0f)"
            % (wins, draws, losses, wins + 0.5 * draws, games, 100 * score, elo(score),
               (high - low) / 2, low, high))


def check(folder, args):
    """Summary lines and failure texts of the finished match."""
    log_path = os.path.join(folder, "xboard.debug")
    games = read_games(os.path.join(folder, "games.pgn"))
    own_name = args.own_name if args.opponent_engine else names_from_log(log_path).get(ORVANTI)
    summary, failures = [], []
    tally = {"win": 0, "draw": 0, "loss": 0}
    for number, (tags, body) in enumerate(games, 1):
        result, termination, plies = describe(tags, body)
        white, black = tags.get("White", "?"), tags.get("Black", "?")
        if own_name in (white, black):
            orvanti_white = white == own_name
        else:                     # orvanti, the second engine, has Black in odd games
            # (in even ones with --orvanti-white-first)
            orvanti_white = (number % 2 == 0) != args.orvanti_white_first
        summary.append("game %d: %s - %s  %s  {%s}  %d moves (%d plies)" % (
            number, white, black, result, termination or "no termination text",
            (plies + 1) // 2, plies))
        lost = result == ("0-1" if orvanti_white else "1-0")
        won = result == ("1-0" if orvanti_white else "0-1")
        if result not in ("1-0", "0-1", "1/2-1/2"):
            failures.append("game %d unfinished: result %s" % (number, result))
        else:
            tally["loss" if lost else "win" if won else "draw"] += 1
        for text in FORFEIT_TEXTS:
            if text in termination or text in body:
                failures.append("game %d: forfeit: %s" % (number, termination))
        # Under --st XBoard's clock holds the time for one move.
        if lost and TIME_LOSS.search(termination):
            failures.append("game %d: orvanti lost on time: %s" % (number, termination))
        if won and args.opponent_engine and TIME_LOSS.search(termination):
            failures.append("game %d: the opponent orvanti lost on time: %s" % (number, termination))
        if CRASH_TEXT.search(termination):
            who = "orvanti" if ORVANTI in termination else "opponent"
            failures.append("game %d: %s stopped: %s" % (number, who, termination))
    if len(games) < args.games:
        failures.append("only %d of %d games finished" % (len(games), args.games))
    summary.append(score_line(tally["win"], tally["draw"], tally["loss"]))
    logged = {}                         # XBoard's game-end lines, one per text
    if os.path.exists(log_path):
        with open(log_path, encoding="utf-8", errors="replace") as handle:
            for line in handle:
                if LOG_LINE.match(line):
                    continue            # engine traffic is judged below
                if any(text in line for text in FORFEIT_TEXTS) or CRASH_TEXT.search(line):
                    logged.setdefault(re.sub(r"^\w+\(\d+, |, \d+\).*$", "", line.strip()),
                                      line.strip())
    else:
        failures.append("no xboard.debug written")
    failures.extend("xboard.debug: " + line for line in logged.values())
    seen = set()
    for slot in (ORVANTI, OTHER) if args.opponent_engine else (ORVANTI,):
        who = "orvanti" if slot == ORVANTI else "the opponent orvanti"
        for line in engine_lines(log_path, slot):
            # The adapter's own lines: its options ("Polyglot Resign ..."), its answers to XBoard
            # commands it does not know (uci2wb: "cores", "black") and its result claims when the
            # game ends on its board (Polyglot: "1-0 {White mates}"; XBoard forfeits a false claim,
            # which the checks above catch). orvanti's own reports in UCI mode are info strings,
            # which the adapters show as thinking output.
            if slot == ORVANTI and args.adapter and line.startswith(
                    ("feature option=", "Error (unknown command):", "1-0 {", "0-1 {", "1/2-1/2 {")):
                continue
            reason = misreadable(line)
            if reason and (slot, line) not in seen:
                seen.add((slot, line))
                failures.append("%s printed %r: %s" % (who, line, reason))
    if args.coord:
        failures.extend(check_coordinates(log_path))
    if args.adapter:
        thinking = [line for line in engine_lines(log_path, ORVANTI) if THINKING_LINE.match(line)]
        moves = [line for line in engine_lines(log_path, ORVANTI) if line.startswith("move ")]
        summary.append("orvanti through %s: %d moves, %d thinking lines" % (args.adapter, len(moves),
                                                                              len(thinking)))
        if not thinking:
            failures.append("no thinking line of orvanti came through %s" % args.adapter)
        if any(not THINKING_LINE.match(line).group(1).strip() for line in thinking):
            failures.append("a thinking line of orvanti without its principal variation")
    if args.fen or args.openings:
        failures.extend(check_start_position(games, log_path, args))
    if args.st:
        times = move_times(log_path, ORVANTI)
        if times:
            summary.append("orvanti's time per move: median %.2f s, longest %.2f s, "
                           "%d moves" % (statistics.median(times), max(times), len(times)))
            failures.extend(check_move_times(times, args.st))
        elif not failures:      # a game lost before orvanti's first move says enough
            failures.append("no timed move of orvanti in the debug log")
    return summary, list(dict.fromkeys(failures))


def report(summary, failures, folder, args):
    """Prints the summary and the failures, keeps or removes the work folder; the exit status."""
    for line in summary:
        print(line)
    for line in failures:
        print("FAIL: " + line)
    if failures or args.keep or args.workdir:
        print("files kept in " + folder)
    else:
        shutil.rmtree(folder, ignore_errors=True)
    print("PASS" if not failures else "FAILED (%d problems)" % len(failures))
    return 1 if failures else 0


def parse_args(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--engine", required=True, help="orvanti binary")
    parser.add_argument("--engine-args", default="",
                        help="arguments appended to orvanti's command line, e.g. -coord")
    start = parser.add_mutually_exclusive_group()
    start.add_argument("--fen", help="start every game from this position")
    start.add_argument("--fen-file", help="start every game from the first FEN in this file")
    start.add_argument("--openings", help="one FEN per line, each for two games with colours swapped")
    parser.add_argument("--opponent", choices=sorted(OPPONENTS), default="fairymax")
    parser.add_argument("--opponent-engine", help="another orvanti build as the opponent")
    parser.add_argument("--adapter", choices=sorted(ADAPTERS),
                        help="run orvanti in UCI mode through this adapter")
    parser.add_argument("--games", type=int, default=2)
    parser.add_argument("--orvanti-white-first", action="store_true",
                        help="orvanti has White in the first game (XBoard's -firstPlaysBlack)")
    parser.add_argument("--tc", default="0:15", help="XBoard time control, minutes:seconds")
    clock = parser.add_mutually_exclusive_group()
    clock.add_argument("--inc", type=float, default=0.2, help="increment in seconds")
    clock.add_argument("--st", type=int, help="fixed time per move in seconds, instead of "
                       "--tc and --inc")
    parser.add_argument("--hash", type=int,
                        help="XBoard's -defaultHashSize in MB (the memory command adds 4 to it)")
    parser.add_argument("--ponder", action="store_true",
                        help="both engines think on the opponent's time (XBoard's -ponder: hard)")
    parser.add_argument("--workdir", help="keep all files of the run in this directory")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    # argparse takes a value that starts with '-' for an option: glue it on.
    argv = list(sys.argv[1:] if argv is None else argv)
    for index in range(len(argv) - 1):
        if argv[index] == "--engine-args":
            argv[index:index + 2] = ["--engine-args=" + argv[index + 1]]
            break
    args = parser.parse_args(argv)
    if args.st is not None and args.st < 1:
        parser.error("--st must be at least 1 second")
    return args


def read_openings(path):
    """The FEN lines of an openings file; exits when one is not a FEN."""
    with open(path, encoding="utf-8") as handle:
        fens = [line.strip() for line in handle if line.strip()]
    for fen in fens:
        if len(fen.split()) < 4:
            sys.exit("FAIL: %s: not a FEN: %r" % (path, fen))
    if not fens:
        sys.exit("FAIL: %s holds no position" % path)
    return fens


def read_fen(args):
    """The start position of --fen or --fen-file, or None; exits on a bad one."""
    fen = args.fen
    if args.fen_file:
        with open(args.fen_file, encoding="utf-8") as handle:
            fen = next((line.strip() for line in handle if line.strip()), "")
    if fen is not None and len(fen.split()) < 4:
        sys.exit("FAIL: not a FEN: %r" % fen)
    return fen


def find_tools(opponent, adapter=None, opponent_command=None):
    """Paths of the programs, or the name of the first missing package."""
    package, program, prefix = OPPONENTS[opponent]
    tools = {"Xvfb": find_program("Xvfb", "xvfb"),
             "xboard": find_program("xboard", "xboard")}
    missing = [name for name, path in (("xvfb", tools["Xvfb"]), ("xboard", tools["xboard"]))
               if path is None]
    needed = set([adapter] if adapter else [])
    if opponent_command:
        tools["opponent"] = opponent_command
    else:
        path = find_program(program, package)
        if path is None:
            missing.append(package)
        elif prefix and shutil.which(prefix[0]):
            tools["opponent"] = " ".join(prefix + [path])
        else:
            tools["opponent"] = path
        if opponent in UCI_OPPONENTS:
            needed.add("polyglot")
    for name in sorted(needed):
        tools[name] = find_program(ADAPTERS[name][1], ADAPTERS[name][0])
        if tools[name] is None:
            missing.append(ADAPTERS[name][0])
    return tools, missing


def executable(path, what):
    """Absolute path of an engine binary, or None after saying why it cannot be used."""
    path = os.path.abspath(path)
    if not os.access(path, os.X_OK):
        print("FAIL: %s %s is not an executable file" % (what, path))
        return None
    if " " in path:
        print("FAIL: XBoard splits engine commands at blanks; path %r has one" % path)
        return None
    return path


def main(argv=None):
    args = parse_args(argv)
    args.engine = executable(args.engine, "engine")
    if args.engine is None:
        return 1
    extra = args.engine_args.split()
    args.coord = "-coord" in extra
    args.engine_command = " ".join([args.engine] + extra)
    opponent_command = None
    if args.opponent_engine:
        args.opponent_engine = executable(args.opponent_engine, "opponent engine")
        if args.opponent_engine is None:
            return 1
        opponent_command = " ".join([args.opponent_engine] + extra)
        args.own_name, args.opponent_name = args.engine, args.opponent_engine
        if args.engine == args.opponent_engine:     # a build against itself
            args.own_name, args.opponent_name = args.engine + " (second)", args.engine + " (first)"
    args.fen = read_fen(args)
    args.openings = read_openings(args.openings) if args.openings else None
    tools, missing = find_tools(args.opponent, args.adapter, opponent_command)
    args.adapter_path = tools.get(args.adapter)
    args.polyglot_path = tools.get("polyglot")
    if missing:
        print("SKIP: not installed: %s (apt-get install %s)" % (", ".join(missing),
                                                               " ".join(missing)))
        return SKIP
    folder = os.path.abspath(args.workdir) if args.workdir else tempfile.mkdtemp(prefix="xboard_match_")
    os.makedirs(folder, exist_ok=True)
    args.position_file = None
    if args.fen or args.openings:
        # XBoard reads the position file again before every game of the match.
        args.position_file = os.path.join(folder, "start.fen")
        with open(args.position_file, "w", encoding="utf-8") as handle:
            handle.write("".join(fen + "\n" for fen in args.openings or [args.fen]))
    clock = "st %d s" % args.st if args.st else "%s + %gs" % (args.tc, args.inc)
    if args.openings:
        start = ", from %d openings, each with both colours" % len(args.openings)
    else:
        start = ", from " + args.fen if args.fen else ""
    print("XBoard match: %s (first) against %s (second%s), %d games, %s%s"
          % (tools["opponent"], args.engine_command,
             ", UCI through " + args.adapter if args.adapter else "", args.games, clock, start),
          flush=True)
    failure = run_match(tools, args, folder)
    summary, failures = check(folder, args)
    if failure:
        failures.insert(0, failure)
    return report(summary, failures, folder, args)


if __name__ == "__main__":
    sys.exit(main())
