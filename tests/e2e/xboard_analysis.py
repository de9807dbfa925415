#!/usr/bin/env python3
"""Let XBoard step through a game while orvanti analyses, and check that the analysis follows.

Usage: xboard_analysis.py --engine PATH [--engine-args ARGS] [--delay 1] [--dwell 120]
                          [--workdir DIR] [--keep]

XBoard runs headless on a private Xvfb display with an empty HOME and orvanti
as its only engine, twice. First in Analyze File mode: it loads a short game
(with en passant and castling on both wings), starts orvanti analysing and
sends it the game's moves one every --delay seconds; after the last position
it sends "exit". Then in Analysis mode on the game's final position: XBoard
sends the moves in force mode and "analyze", and stays there while orvanti
analyses, at most --dwell seconds and no longer than the checks of that stay
need. Each time XBoard is then told to quit (SIGTERM, which XBoard answers by
sending orvanti "quit"); it must exit, and orvanti, which XBoard is told not to
kill (-delayAfterQuit -1), must exit by itself.

While an analysis runs XBoard sends "." about every two seconds to ask for a
status line. Every "." must be answered with
"stat01: TIME NODES DEPTH MOVESLEFT MOVESTOTAL MOVE" (MOVE, the root move being
searched, a move of the side to move; a "." that comes before the first
thinking line about a new position may get the figures of the search before,
or none). On the final position at least DWELL_DOTS (3) "." must be answered
and the analysis must go on across them: its depth (of the thinking lines and
the answers) never falls, it grows past the depth of the first answer, and a
thinking line of depth DWELL_DEPTH (8) comes; from answer to answer the nodes
grow and the time grows with the time that passed. The stay there ends as soon
as all this holds with no "." waiting for its answer, or once it can only
fail: the depth fell, or a "." waited DOT_WAIT seconds.

Both of XBoard's debug logs must show: XBoard sent orvanti "analyze" and every
move of the game in order; after "analyze" and after every move sent during
the analysis orvanti printed thinking lines about the new position, their
first move being one of the side to move (from a square holding a piece of
that side to one that does not); once one has come, every thinking line up to
XBoard's next command must be. Lines about the previous position before the
first one are the last words of the interrupted search; they are counted in
the summary. orvanti never sends a move, nor anything XBoard may misread (see
xboard_match.misreadable). With -coord among --engine-args XBoard must send
the moves as "usermove ..." and every principal variation must be coordinate
moves separated by single blanks.

Exit 1 on any fault, 77 (CTest's skip code) when Xvfb or xboard is missing.
The working directory (temporary unless --workdir is given) holds game.pgn,
xvfb.out, and xboard.debug and xboard.out of the game, dwell.debug and
dwell.out of the final position; it is kept with --keep, with --workdir, or
when the run fails.
"""

import argparse
import collections
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True      # no __pycache__ next to the sources
import xboard_match as xm           # noqa: E402

SLOT = "first"                      # orvanti's slot in XBoard's debug log
# The game XBoard steps through, in coordinate moves (XBoard reads them in a PGN).
GAME = ("e2e4 g8f6 e4e5 d7d5 e5d6 e7d6 d2d4 f8e7 b1c3 e8g8 "
        "c1e3 b8c6 d1d2 c8f5 e1c1 d8d7 g1f3").split()
START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR"
# First move of a principal variation: from and to square, or castling.
PV_MOVE = re.compile(r"[KQRBN]?([a-h][1-8])[-x]?([a-h][1-8])|[0O]-[0O](-[0O])?")
STAT01 = re.compile(r"stat01: (\d+) (\d+) (\d+) (\d+) (\d+)(?: (%s))?" % xm.COORD)
QUIT_SECONDS = 15                   # for XBoard and then orvanti to exit
MAX_REPORTED = 5                    # bad thinking lines quoted in full
DWELL_DOTS = 3                      # "." answered on the final position
DWELL_DEPTH = 8                     # of a thinking line about the final position
DOT_WAIT = 10                       # seconds a "." may wait for its answer
SHUTDOWN_MS = 1000                  # a "." this close before "exit" may lose its answer


class Segment:
    """One position orvanti analysed: from "analyze" or a move to XBoard's next command."""

    def __init__(self, what):
        self.what = what
        self.lines = 0      # thinking lines about the position
        self.early = 0      # lines of the interrupted search before them
        # (ms, depth, True for a thinking line) of the lines about it and the answers to "."
        self.depths = []
        self.dots = []      # the "." XBoard sent meanwhile


class Dot:
    """A "." XBoard sent during the analysis, and orvanti's answer."""

    def __init__(self, ms, board, white, before, settled):
        self.ms, self.board, self.white, self.before = ms, dict(board), white, before
        self.settled = settled      # a thinking line about the position had come
        self.answer_ms = None
        self.figures = None         # time, nodes, depth, moves left, moves total


def game_pgn():
    numbered = ["%d. %s" % (i // 2 + 1, move) if i % 2 == 0 else move
                for i, move in enumerate(GAME)]
    return ('[Event "analysis"]\n[Site "?"]\n[Date "????.??.??"]\n[Round "1"]\n'
            '[White "?"]\n[Black "?"]\n[Result "*"]\n\n%s *\n' % " ".join(numbered))


def start_board():
    """Square -> piece letter (upper case White) of the start position."""
    board = {}
    for rank, row in zip("87654321", START.split("/")):
        files = iter("abcdefgh")
        for char in row:
            if char.isdigit():
                for _ in range(int(char)):
                    next(files)
            else:
                board[next(files) + rank] = char
    return board


def play(board, move):
    """Make a coordinate move on the board, with castling, en passant, promotion."""
    src, dst, promotion = move[:2], move[2:4], move[4:]
    piece = board.pop(src)
    if piece in "Kk" and abs(ord(src[0]) - ord(dst[0])) == 2:
        rook_from, rook_to = ("h", "f") if dst[0] == "g" else ("a", "d")
        board[rook_to + src[1]] = board.pop(rook_from + src[1])
    if piece in "Pp" and src[0] != dst[0] and dst not in board:
        board.pop(dst[0] + src[1])                  # captured en passant
    if promotion:
        piece = promotion.upper() if piece.isupper() else promotion.lower()
    board[dst] = piece


def fits(pv, board, white):
    """Whether the first move of the variation is one of the side to move."""
    tokens = pv.split()
    match = PV_MOVE.fullmatch(tokens[0]) if tokens else None
    if not match:
        return False
    if match.group(1):
        src, dst = match.group(1), match.group(2)
    else:                           # castling: the king's move
        src, dst = ("e1" if white else "e8"), None
    own = str.isupper if white else str.islower
    return src in board and own(board[src]) and not (dst in board and own(board[dst]))


def answer_problem(dot, text):
    """Why orvanti's status line is no fit answer to the ".", or None."""
    found = STAT01.fullmatch(text.rstrip())
    if not found:
        return "not stat01: TIME NODES DEPTH MOVESLEFT MOVESTOTAL MOVE"
    dot.figures = [int(found.group(i)) for i in range(1, 6)]
    _, _, _, left, total = dot.figures
    move = found.group(6)
    if (move is None) != (total == 0) or left >= max(total, 1):
        return "moves left, moves in all and the move do not agree"
    if dot.settled:
        if move is None or not fits(move, dot.board, dot.white):
            return "%s is not a move of the side to move" % move
    elif move and not (fits(move, dot.board, dot.white) or
                       (dot.before and fits(move, *dot.before))):
        return "%s is a move of neither this position nor the one before" % move
    return None


def check_log(log_path, coord):
    """Summary lines, failure texts and the analysed positions (Segment) of a session."""
    failures, bad, wrong = [], [], []
    board, white = start_board(), True
    before = None                   # board and side to move before the last move
    sent = []
    segments = []
    current, analysing, usermoves = None, False, 0
    pending = collections.deque()   # "." waiting for their answers
    dots, exits = [], []
    for ms, way, who, text in xm.log_entries(log_path):
        if who != SLOT:
            continue
        if way == ">":
            if text == ".":         # asks for a status line; the analysis goes on
                if analysing:
                    dot = Dot(ms, board, white, before, bool(current and current.lines))
                    dots.append(dot)
                    pending.append((dot, current))
                    if current:
                        current.dots.append(dot)
                continue
            move = re.fullmatch(r"(usermove )?(%s)" % xm.COORD, text)
            if move:
                usermoves += bool(move.group(1))
                sent.append(move.group(2))
                if len(sent) > len(GAME) or move.group(2) != GAME[len(sent) - 1]:
                    failures.append("XBoard sent orvanti %r as move %d of the game"
                                    % (text, len(sent)))
                    break
                before = (dict(board), white)
                play(board, move.group(2))
                white = not white
            if move or text == "analyze":
                analysing = analysing or text == "analyze"
                current = Segment(text) if analysing else None
                if current:
                    segments.append(current)
            else:
                current = None
                analysing = analysing and text != "exit"
                if text in ("exit", "quit"):
                    exits.append(ms)
            continue
        if text.startswith("move"):
            failures.append("orvanti sent %r while analysing" % text)
        if text.startswith("stat01"):
            if not pending:
                failures.append("orvanti printed %r with no \".\" waiting for it" % text)
                continue
            dot, segment = pending.popleft()
            dot.answer_ms = ms
            problem = answer_problem(dot, text)
            if problem:
                dot.figures = None
                wrong.append("orvanti answered XBoard's \".\" at %d ms with %r: %s"
                             % (dot.ms, text, problem))
            elif dot.settled and segment:
                segment.depths.append((ms, dot.figures[2], False))
            continue
        thinking = xm.THINKING_LINE.fullmatch(text)
        if thinking and current:
            if fits(thinking.group(1), board, white):
                current.lines += 1
                current.depths.append((ms, int(text.split()[0]), True))
            elif not current.lines:
                current.early += 1
            else:
                bad.append("after %r (%s to move) orvanti printed %r"
                           % (current.what, "White" if white else "Black", text.strip()))
            if coord and not xm.COORD_PV.fullmatch(thinking.group(1)):
                failures.append("thinking line is not coordinate moves separated by "
                                "single blanks: %r" % text)
    if not segments:
        failures.append("XBoard never sent orvanti analyze (see %s)" % os.path.basename(log_path))
    elif len(sent) < len(GAME):
        failures.append("XBoard sent orvanti %d of the game's %d moves"
                        % (len(sent), len(GAME)))
    failures.extend("no thinking line about the position after XBoard sent %r" % s.what
                    for s in segments if not s.lines)
    failures.extend("not a line about the position: " + line for line in bad[:MAX_REPORTED])
    if len(bad) > MAX_REPORTED:
        failures.append("%d more thinking lines not about the position"
                        % (len(bad) - MAX_REPORTED))
    failures.extend(wrong[:MAX_REPORTED])
    if len(wrong) > MAX_REPORTED:
        failures.append("%d more answers to \".\" that do not fit" % (len(wrong) - MAX_REPORTED))
    # XBoard quits at once after "exit": the answer to a "." just before may not reach its log.
    lost = [dot for dot, _ in pending
            if not any(0 <= ms - dot.ms <= SHUTDOWN_MS for ms in exits)]
    if lost:
        failures.append("%d of XBoard's %d \".\" got no stat01 answer, the first sent at %d ms"
                        % (len(lost), len(dots), lost[0].ms))
    if coord and usermoves < len(sent):
        failures.append("XBoard sent %d of %d moves without usermove"
                        % (len(sent) - usermoves, len(sent)))
    seen = set()
    for line in xm.engine_lines(log_path, SLOT):
        reason = xm.misreadable(line)
        if reason and line not in seen:
            seen.add(line)
            failures.append("orvanti printed %r: %s" % (line, reason))
    if os.path.exists(log_path):
        with open(log_path, encoding="utf-8", errors="replace") as handle:
            failures.extend("%s: %s" % (os.path.basename(log_path), line.strip())
                            for line in handle
                            if not xm.LOG_LINE.match(line) and xm.CRASH_TEXT.search(line))
    summary = ["%d positions analysed, %d thinking lines about them; %d lines of an "
               "interrupted search came after XBoard's next command; %d \".\" answered"
               % (len(segments), sum(s.lines for s in segments),
                  sum(s.early for s in segments), sum(d.answer_ms is not None for d in dots))]
    return summary, failures, segments


def first_fall(segment):
    """(ms, depth before, depth after) where the depth of the analysis first fell, or None."""
    reached = 0
    for ms, depth, _ in segment.depths:
        if depth < reached:
            return ms, reached, depth
        reached = depth
    return None


def check_dwell(segment):
    """Failure texts of the analysis of the final position across XBoard's "."."""
    failures = []
    answered = [dot for dot in segment.dots if dot.settled and dot.figures]
    if len(answered) < DWELL_DOTS:
        failures.append("%d \".\" answered during the analysis of the final position, not %d%s"
                        % (len(answered), DWELL_DOTS, "" if any(
                            dot.answer_ms is None for dot in segment.dots) else
                            " (a longer --dwell?)"))
    fall = first_fall(segment)
    if fall:
        ms, reached, depth = fall
        dots = [dot.ms for dot in segment.dots if dot.ms <= ms]
        failures.append("on the final position the depth fell from %d to %d at %d ms%s: the "
                        "analysis started over" % (reached, depth, ms, ", after XBoard's \".\" "
                                                   "at %d ms" % dots[-1] if dots else ""))
    top = max([depth for _, depth, line in segment.depths if line] or [0])
    if top < DWELL_DEPTH:
        failures.append("the deepest thinking line about the final position is of depth %d, "
                        "not %d" % (top, DWELL_DEPTH))
    if answered:
        first = answered[0]
        if not any(ms > first.answer_ms and depth > first.figures[2]
                   for ms, depth, _ in segment.depths):
            failures.append("the analysis of the final position went no deeper than depth %d, "
                            "the depth of the answer to XBoard's first \".\" (%d ms)"
                            % (first.figures[2], first.ms))
    for one, two in zip(answered, answered[1:]):
        passed = two.answer_ms - one.answer_ms
        grown = 10 * (two.figures[0] - one.figures[0])
        if (two.figures[1] <= one.figures[1] or abs(grown - passed) > passed / 2 + 500
                or two.figures[4] != one.figures[4]):
            failures.append("the answers to XBoard's \".\" at %d and %d ms (%d ms apart) are "
                            "not of one search going on: time %d and %d cs, nodes %d and %d, "
                            "root moves %d and %d" % (one.ms, two.ms, passed, one.figures[0],
                                                      two.figures[0], one.figures[1],
                                                      two.figures[1], one.figures[4],
                                                      two.figures[4]))
            break
    return failures


def dwell_summary(segment):
    answered = [dot for dot in segment.dots if dot.settled and dot.figures]
    lines = [(ms, depth) for ms, depth, line in segment.depths if line]
    return ("%d \".\" answered during the search%s; thinking lines up to depth %d, "
            "the last %.1f s after the first"
            % (len(answered), ", depth %d at the first" % answered[0].figures[2] if answered else "",
               max([depth for _, depth in lines] or [0]),
               (lines[-1][0] - lines[0][0]) / 1000.0 if lines else 0))


def session_processes(session):
    """Ids of the processes still running in the given session."""
    found = []
    for name in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % name) as handle:
                fields = handle.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if fields[3] == str(session) and fields[0] != "Z":
            found.append(int(name))
    return found


def run_xboard(tools, args, folder, env, name, options, finished, limit, overdue, settle):
    """Run XBoard until finished(log path, milliseconds since its start) holds, then let it
    quit; failure texts. After limit seconds it is told to quit all the same, with the failure
    overdue (when not None)."""
    log_path = os.path.join(folder, name + ".debug")
    if os.path.exists(log_path):
        os.remove(log_path)
    command = [tools["xboard"], "-fcp", args.engine_command,
               "-fd", os.path.join(folder, "engines"),
               "-lgf", os.path.join(folder, "game.pgn")] + options + [
               "-debug", "-nameOfDebugFile", log_path, "-delayAfterQuit", "-1",
               "-popupExitMessage", "false", "-popupMoveErrors", "false",
               "-saveSettingsOnExit", "false", "-noGUI"]
    failures = []
    with open(os.path.join(folder, name + ".out"), "wb") as out:
        started = time.monotonic()
        proc = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=subprocess.STDOUT,
                                start_new_session=True)
        while not finished(log_path, 1000 * (time.monotonic() - started)):
            if proc.poll() is not None:
                failures.append("xboard exited with status %d too early (see %s.out)"
                                % (proc.returncode, name))
                break
            if time.monotonic() > started + limit:
                if overdue:
                    failures.append(overdue)
                break
            time.sleep(0.5)
        time.sleep(settle)              # let late output reach the log
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                # XBoard handles SIGTERM as a request to quit, exiting with 15.
                if proc.wait(timeout=QUIT_SECONDS) not in (0, signal.SIGTERM):
                    failures.append("xboard exited with status %d on SIGTERM (see %s.out)"
                                    % (proc.returncode, name))
            except subprocess.TimeoutExpired:
                failures.append("xboard did not quit within %d s of SIGTERM" % QUIT_SECONDS)
        deadline = time.monotonic() + QUIT_SECONDS
        while session_processes(proc.pid) and time.monotonic() < deadline:
            time.sleep(0.2)
        for pid in session_processes(proc.pid):
            try:
                with open("/proc/%d/cmdline" % pid) as handle:
                    command_line = handle.read().replace("\0", " ").strip()
                os.kill(pid, signal.SIGKILL)
            except (OSError, ProcessLookupError):
                continue
            failures.append("still running %d s after XBoard was told to quit: %s"
                            % (QUIT_SECONDS, command_line))
        xm.stop(proc)
    return failures


def dwell_over(coord):
    """Whether the stay on the final position can end: its checks pass and no "." waits,
    or it can only fail (the depth fell, a "." waited DOT_WAIT seconds)."""
    def over(log_path, now_ms):
        segments = [s for s in check_log(log_path, coord)[2] if s.what == "analyze"]
        if not segments:
            return False
        if first_fall(segments[0]):
            return True
        waiting = [dot.ms for dot in segments[0].dots if dot.answer_ms is None]
        if waiting:
            return now_ms - waiting[0] > 1000 * DOT_WAIT
        return not check_dwell(segments[0])
    return over


def run_sessions(tools, args, folder):
    """Run XBoard through the game and then on its final position; return failure texts."""
    for sub in ("home", "engines"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    with open(os.path.join(folder, "game.pgn"), "w", encoding="utf-8") as handle:
        handle.write(game_pgn())
    xvfb_log = open(os.path.join(folder, "xvfb.out"), "wb")
    xvfb, display = xm.start_xvfb(tools["Xvfb"], xvfb_log)
    if xvfb is None:
        xvfb_log.close()
        return ["Xvfb did not start (see xvfb.out)"]
    env = dict(os.environ, HOME=os.path.join(folder, "home"), DISPLAY=":" + display)
    env.pop("XAUTHORITY", None)
    limit = xm.START_SECONDS + 3 * args.delay * len(GAME)
    failures = run_xboard(
        tools, args, folder, env, "xboard", ["-mode", "AnalyzeFile", "-td", str(args.delay)],
        lambda log_path, _: "exit" in xm.engine_lines(log_path, SLOT, ">"), limit,
        "xboard did not reach the end of the game within %d s" % limit, args.delay)
    # With no delay XBoard plays the loaded game through at once and analyses its end.
    failures += ["final position: " + text for text in run_xboard(
        tools, args, folder, env, "dwell", ["-mode", "Analysis", "-td", "0"],
        dwell_over(args.coord), args.dwell, None, 0.2)]
    xm.stop(xvfb)
    xvfb_log.close()
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--engine", required=True, help="orvanti binary")
    parser.add_argument("--engine-args", default="",
                        help="arguments appended to orvanti's command line, e.g. -coord")
    parser.add_argument("--delay", type=float, default=1.0,
                        help="seconds XBoard waits between the moves of the game")
    parser.add_argument("--dwell", type=float, default=120.0,
                        help="the longest stay on the final position, in seconds")
    parser.add_argument("--workdir", help="keep all files of the run in this directory")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    argv = sys.argv[1:]
    for index in range(len(argv) - 1):      # a value starting with '-': glue it on
        if argv[index] == "--engine-args":
            argv[index:index + 2] = ["--engine-args=" + argv[index + 1]]
            break
    args = parser.parse_args(argv)
    engine = os.path.abspath(args.engine)
    if not os.access(engine, os.X_OK) or " " in engine:
        print("FAIL: engine %r is not an executable file without blanks in its path" % engine)
        return 1
    extra = args.engine_args.split()
    args.engine_command = " ".join([engine] + extra)
    args.coord = "-coord" in extra
    tools = {"Xvfb": xm.find_program("Xvfb", "xvfb"),
             "xboard": xm.find_program("xboard", "xboard")}
    missing = [package for package, name in (("xvfb", "Xvfb"), ("xboard", "xboard"))
               if tools[name] is None]
    if missing:
        print("SKIP: not installed: %s (apt-get install %s)" % (", ".join(missing),
                                                               " ".join(missing)))
        return xm.SKIP
    folder = (os.path.abspath(args.workdir) if args.workdir
              else tempfile.mkdtemp(prefix="xboard_analysis_"))
    os.makedirs(folder, exist_ok=True)
    print("XBoard Analyze File: %s, %d moves, one every %g s; then its final position, "
          "at most %g s" % (args.engine_command, len(GAME), args.delay, args.dwell), flush=True)
    failures = run_sessions(tools, args, folder)
    summary, found, _ = check_log(os.path.join(folder, "xboard.debug"), args.coord)
    failures += found
    more, found, segments = check_log(os.path.join(folder, "dwell.debug"), args.coord)
    failures += ["final position: " + text for text in found]
    dwell = [segment for segment in segments if segment.what == "analyze"]
    if dwell:
        more.append(dwell_summary(dwell[0]))
        failures += check_dwell(dwell[0])
    summary += ["final position: " + line for line in more]
    return xm.report(summary, list(dict.fromkeys(failures)), folder, args)


if __name__ == "__main__":
    sys.exit(main())
