#!/usr/bin/env python3
"""Run one black-box protocol case against the orvanti binary.

Usage: run_case.py [--update] BINARY CASE

CASE is a path prefix P; the case consists of these files:

  P.in       standard input, fed as a whole, then closed (required)
  P.out      exact expected standard output
  P.pattern  instead of P.out: expected output line by line; a line starting
             with "re:" is a regular expression the whole output line must
             match, every other line is literal
  P.ini      copied as orvanti.ini into the engine's working directory
  P.args     command-line arguments, one per line
  P.status   expected exit status (default 0)
  P.select   a regular expression: only the output lines it matches (from
             their start) are compared, so a case shows just the lines of
             the behaviour it is about

The engine always runs in a fresh empty temporary directory, so only the
case's own P.ini can be picked up as orvanti.ini. Standard error is shown on
failure but not compared.

--update rewrites P.out from the actual output. Expected files state the
intended behaviour: review every rewritten P.out by hand against it before
keeping it, never regenerate them blindly to make a failing case pass.
"""

import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 60


def escape(data):
    """Render bytes with every invisible character spelled out."""
    names = {0x09: "\\t", 0x0A: "\\n", 0x0D: "\\r", 0x5C: "\\\\"}
    out = []
    for b in data:
        if b in names:
            out.append(names[b])
        elif b < 0x20 or b >= 0x7F:
            out.append("\\x%02x" % b)
        else:
            out.append(chr(b))
    return "".join(out)


def split_lines(data):
    """Split on "\\n" only, keeping the line ends."""
    parts = data.split(b"\n")
    return [part + b"\n" for part in parts[:-1]] + ([parts[-1]] if parts[-1] else [])


def visible(line):
    """One diff line: a line end shows as \\n, so blanks before it are visible;
    trailing blanks of an unterminated line are spelled out as \\x20."""
    text = escape(line)
    if not line.endswith(b"\n"):
        stripped = text.rstrip(" ")
        text = stripped + "\\x20" * (len(text) - len(stripped))
    return text + "\n"


def shown_lines(data):
    return [visible(line) for line in split_lines(data)]


def read_optional(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def run_engine(binary, case, args):
    """Run the engine; return (status, stdout, stderr), or None when it failed to finish."""
    with open(case + ".in", "rb") as f:
        stdin_data = f.read()
    with tempfile.TemporaryDirectory(prefix="orvanti-case-") as workdir:
        if os.path.exists(case + ".ini"):
            shutil.copyfile(case + ".ini", os.path.join(workdir, "orvanti.ini"))
        try:
            done = subprocess.run([binary] + args, input=stdin_data,
                                  stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, cwd=workdir,
                                  timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired as timeout:
            print("FAIL: no exit within %d s (engine killed)" % TIMEOUT_SECONDS)
            if timeout.stdout:
                print("--- output before the timeout:")
                sys.stdout.writelines(shown_lines(timeout.stdout))
            return None
        except OSError as error:
            print("FAIL: cannot start %s: %s" % (binary, error))
            return None
    return done.returncode, done.stdout, done.stderr


def check_exact(expected, actual, name):
    if actual == expected:
        return True
    at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
              min(len(expected), len(actual)))
    print("FAIL: output differs from %s.out (expected %d bytes, got %d; "
          "first difference at byte %d, line %d)"
          % (name, len(expected), len(actual), at, expected[:at].count(b"\n") + 1))
    sys.stdout.writelines(difflib.unified_diff(
        shown_lines(expected), shown_lines(actual),
        "expected", "actual", lineterm="\n"))
    return False


def line_matches(pattern, line):
    if pattern.startswith("re:"):
        return re.fullmatch(pattern[3:], line) is not None
    return pattern == line


def check_pattern(pattern_data, actual, name):
    """Compare line by line; whether the last line ends with a line end must match too."""
    pattern_text = pattern_data.decode("utf-8")
    actual_text = actual.decode("utf-8", "surrogateescape")
    patterns = pattern_text.split("\n")
    lines = actual_text.split("\n")
    # The last element is "" exactly when the text ends with a line end.
    want_eol, have_eol = patterns[-1] == "", lines[-1] == ""
    if want_eol:
        patterns.pop()
    if have_eol:
        lines.pop()
    bad = next((i for i, (p, l) in enumerate(zip(patterns, lines))
                if not line_matches(p, l)), None)
    if bad is None and len(patterns) == len(lines) and want_eol == have_eol:
        return True
    if bad is None and len(patterns) == len(lines):
        print("FAIL: output %s with a line end, %s.pattern %s"
              % ("ends" if have_eol else "does not end", name,
                 "does not" if have_eol else "does"))
        return False
    if bad is None:
        bad = min(len(patterns), len(lines))
    print("FAIL: output does not match %s.pattern (first mismatch at line %d; "
          "%d pattern lines, %d output lines)" % (name, bad + 1, len(patterns), len(lines)))

    def show(texts, eol):
        ends = ["\n"] * (len(texts) - 1) + ["\n" if eol else ""]
        return [visible((t + e).encode("utf-8", "surrogateescape"))
                for t, e in zip(texts, ends)]
    # Output lines that satisfy their pattern are shown as the pattern, so the
    # diff lists only the lines that really differ.
    masked = [patterns[i] if i < len(patterns) and line_matches(patterns[i], l) else l
              for i, l in enumerate(lines)]
    sys.stdout.writelines(difflib.unified_diff(
        show(patterns, want_eol), show(masked, have_eol), "pattern", "actual", lineterm="\n"))
    return False


def main(argv):
    update = "--update" in argv
    rest = [a for a in argv if a != "--update"]
    if len(rest) != 2:
        print("usage: run_case.py [--update] BINARY CASE", file=sys.stderr)
        return 2
    binary, case = os.path.abspath(rest[0]), os.path.abspath(rest[1])
    name = os.path.basename(case)
    if not os.path.exists(case + ".in"):
        print("FAIL: %s.in not found" % case)
        return 1
    expected = read_optional(case + ".out")
    pattern = read_optional(case + ".pattern")
    if expected is not None and pattern is not None:
        print("FAIL: %s has both .out and .pattern; keep only one" % name)
        return 1
    if update and pattern is not None:
        print("FAIL: %s uses .pattern, which is maintained by hand" % name)
        return 1
    if expected is None and pattern is None and not update:
        print("FAIL: %s has neither .out nor .pattern" % name)
        return 1
    args_data = read_optional(case + ".args")
    args = [os.fsdecode(a) for a in args_data.splitlines()] if args_data else []
    status_data = read_optional(case + ".status")
    want_status = int(status_data.decode().strip()) if status_data else 0

    result = run_engine(binary, case, args)
    if result is None:
        return 1
    status, actual, errors = result
    select = read_optional(case + ".select")
    if select is not None:
        chosen = re.compile(select.decode("utf-8").strip("\n"))
        actual = b"".join(line for line in split_lines(actual)
                          if chosen.match(line.decode("utf-8", "surrogateescape")))

    if update:
        with open(case + ".out", "wb") as f:
            f.write(actual)
        print("updated %s.out (%d bytes); review it by hand before keeping it"
              % (name, len(actual)))
        ok = True
    elif pattern is not None:
        ok = check_pattern(pattern, actual, name)
    else:
        ok = check_exact(expected, actual, name)

    if status != want_status:
        how = ("killed by signal %d" % -status) if status < 0 else ("status %d" % status)
        print("FAIL: engine ended with %s, expected status %d" % (how, want_status))
        ok = False
    if not ok and errors:
        print("--- standard error:")
        sys.stdout.writelines(shown_lines(errors))
    if ok and not update:
        print("PASS: %s" % name)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
