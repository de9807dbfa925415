#!/usr/bin/env python3
"""Let XBoard step through a game while orvanti analyses, and check that the analysis follows.

Usage: xboard_analysis.py --engine PATH [--engine-args ARGS] [--delay 1]
                          [--workdir DIR] [--keep]

XBoard runs headless on a private Xvfb display with an empty HOME and orvanti
as its only engine, in Analyze File mode: it loads a short game (with en
passant and castling on both wings), starts orvanti analysing and sends it the
game's moves one every --delay seconds; after the last position it sends
"exit". Then XBoard is told to quit (SIGTERM, which XBoard answers by sending
orvanti "quit"); it must exit, and orvanti, which XBoard is told not to kill
(-delayAfterQuit -1), must exit by itself.

XBoard's debug log must show: XBoard sent orvanti "analyze" and every move of
the game in order; after "analyze" and after every move sent during the
analysis orvanti printed thinking lines about the new position, their first
move being one of the side to move (from a square holding a piece of that side
to one that does not); once one has come, every thinking line up to XBoard's
next command must be. Lines about the previous position before the first one
are the last words of the interrupted search; they are counted in the summary.
orvanti never sends a move, nor anything XBoard may misread (see
xboard_match.misreadable). With -coord among --engine-args XBoard must send
the moves as "usermove ..." and every principal variation must be coordinate
moves separated by single blanks.

Exit 1 on any fault, 77 (CTest's skip code) when Xvfb or xboard is missing.
The working directory (temporary unless --workdir is given) holds game.pgn,
xboard.debug, xboard.out and xvfb.out; it is kept with --keep, with --workdir,
or when the run fails.
"""

import argparse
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
QUIT_SECONDS = 15                   # for XBoard and then orvanti to exit
MAX_REPORTED = 5                    # bad thinking lines quoted in full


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


def check_log(log_path, coord):
    """Summary lines and failure texts of the analysis session."""
    failures, bad = [], []
    board, white = start_board(), True
    sent = []
    segments = []       # [what XBoard sent, lines about the position, lines before them]
    current, analysing, usermoves = None, False, 0
    for _, way, who, text in xm.log_entries(log_path):
        if who != SLOT:
            continue
        if way == ">":
            move = re.fullmatch(r"(usermove )?(%s)" % xm.COORD, text)
            if move:
                usermoves += bool(move.group(1))
                sent.append(move.group(2))
                if len(sent) > len(GAME) or move.group(2) != GAME[len(sent) - 1]:
                    failures.append("XBoard sent orvanti %r as move %d of the game"
                                    % (text, len(sent)))
                    break
                play(board, move.group(2))
                white = not white
            if move or text == "analyze":
                analysing = analysing or text == "analyze"
                current = [text, 0, 0] if analysing else None
                if current:
                    segments.append(current)
            elif text != ".":       # "." only asks for a status line
                current = None
                analysing = analysing and text != "exit"
            continue
        if text.startswith("move"):
            failures.append("orvanti sent %r while analysing" % text)
        thinking = xm.THINKING_LINE.fullmatch(text)
        if thinking and current:
            if fits(thinking.group(1), board, white):
                current[1] += 1
            elif not current[1]:
                current[2] += 1
            else:
                bad.append("after %r (%s to move) orvanti printed %r"
                           % (current[0], "White" if white else "Black", text.strip()))
            if coord and not xm.COORD_PV.fullmatch(thinking.group(1)):
                failures.append("thinking line is not coordinate moves separated by "
                                "single blanks: %r" % text)
    if not segments:
        failures.append("XBoard never sent orvanti analyze (see xboard.debug)")
    elif len(sent) < len(GAME):
        failures.append("XBoard sent orvanti %d of the game's %d moves"
                        % (len(sent), len(GAME)))
    failures.extend("no thinking line about the position after XBoard sent %r" % what
                    for what, count, _ in segments if not count)
    failures.extend("not a line about the position: " + line for line in bad[:MAX_REPORTED])
    if len(bad) > MAX_REPORTED:
        failures.append("%d more thinking lines not about the position"
                        % (len(bad) - MAX_REPORTED))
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
            failures.extend("xboard.debug: " + line.strip() for line in handle
                            if not xm.LOG_LINE.match(line) and xm.CRASH_TEXT.search(line))
    summary = ["%d positions analysed, %d thinking lines about them; %d lines of an "
               "interrupted search came after XBoard's next command"
               % (len(segments), sum(s[1] for s in segments), sum(s[2] for s in segments))]
    return summary, failures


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


def run_session(tools, args, folder):
    """Run XBoard through the game and let it quit; return failure texts."""
    for sub in ("home", "engines"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    log_path = os.path.join(folder, "xboard.debug")
    if os.path.exists(log_path):
        os.remove(log_path)
    pgn = os.path.join(folder, "game.pgn")
    with open(pgn, "w", encoding="utf-8") as handle:
        handle.write(game_pgn())
    xvfb_log = open(os.path.join(folder, "xvfb.out"), "wb")
    xvfb, display = xm.start_xvfb(tools["Xvfb"], xvfb_log)
    if xvfb is None:
        xvfb_log.close()
        return ["Xvfb did not start (see xvfb.out)"]
    env = dict(os.environ, HOME=os.path.join(folder, "home"), DISPLAY=":" + display)
    env.pop("XAUTHORITY", None)
    command = [tools["xboard"], "-fcp", args.engine_command,
               "-fd", os.path.join(folder, "engines"),
               "-lgf", pgn, "-mode", "AnalyzeFile", "-td", str(args.delay),
               "-debug", "-nameOfDebugFile", log_path, "-delayAfterQuit", "-1",
               "-popupExitMessage", "false", "-popupMoveErrors", "false",
               "-saveSettingsOnExit", "false", "-noGUI"]
    failures = []
    limit = xm.START_SECONDS + 3 * args.delay * len(GAME)
    with open(os.path.join(folder, "xboard.out"), "wb") as out:
        proc = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=subprocess.STDOUT,
                                start_new_session=True)
        deadline = time.monotonic() + limit
        while "exit" not in xm.engine_lines(log_path, SLOT, ">"):
            if proc.poll() is not None:
                failures.append("xboard exited with status %d before the end of the "
                                "game (see xboard.out)" % proc.returncode)
                break
            if time.monotonic() > deadline:
                failures.append("xboard did not reach the end of the game within %d s"
                                % limit)
                break
            time.sleep(0.5)
        time.sleep(args.delay)          # let late output reach the log
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                # XBoard handles SIGTERM as a request to quit, exiting with 15.
                if proc.wait(timeout=QUIT_SECONDS) not in (0, signal.SIGTERM):
                    failures.append("xboard exited with status %d on SIGTERM (see "
                                    "xboard.out)" % proc.returncode)
            except subprocess.TimeoutExpired:
                failures.append("xboard did not quit within %d s of SIGTERM" % QUIT_SECONDS)
        deadline = time.monotonic() + QUIT_SECONDS
        while session_processes(proc.pid) and time.monotonic() < deadline:
            time.sleep(0.2)
        for pid in session_processes(proc.pid):
            try:
                with open("/proc/%d/cmdline" % pid) as handle:
                    name = handle.read().replace("\0", " ").strip()
                os.kill(pid, signal.SIGKILL)
            except (OSError, ProcessLookupError):
                continue
            failures.append("still running %d s after XBoard was told to quit: %s"
                            % (QUIT_SECONDS, name))
        xm.stop(proc)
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
    print("XBoard Analyze File: %s, %d moves, one every %g s"
          % (args.engine_command, len(GAME), args.delay))
    failures = run_session(tools, args, folder)
    summary, found = check_log(os.path.join(folder, "xboard.debug"), "-coord" in extra)
    failures = list(dict.fromkeys(failures + found))
    return xm.report(summary, failures, folder, args)


if __name__ == "__main__":
    sys.exit(main())
