#!/usr/bin/env python3
"""Table-size choices seen from outside: command-line options, "memory", use_hashsize and UCI's Hash.

Each case starts the engine with some arguments (and optionally a settings file), feeds it a
script and checks the index bits that every new game's table set-up reports, together with the
entry count and byte size of the allocation line.
Usage: table_size_cases.py BINARY
"""
import os
import re
import subprocess
import sys
import tempfile

# (name, arguments, settings file or None, input, expected bits of each table set-up)
CASES = [
    ("default", [], None, "new\n", [19]),
    ("hash-3", ["-hash-3"], None, "new\n", [16]),
    ("hash-6", ["-hash-6"], None, "new\n", [17]),
    ("hash-12", ["-hash-12"], None, "new\n", [18]),
    ("hash-22 gives 20 bits", ["-hash-22"], None, "new\n", [20]),
    ("hash-32 gives 19 bits", ["-hash-32"], None, "new\n", [19]),
    ("hash-82", ["-hash-82"], None, "new\n", [22]),
    ("hash-164", ["-hash-164"], None, "new\n", [23]),
    ("argument after an option is skipped", ["-hash-3", "-hash-6"], None, "new\n", [16]),
    ("unknown argument then option", ["foo", "-hash-6"], None, "new\n", [17]),
    ("upper case is not an option", ["-HASH-6"], None, "new\n", [19]),
    ("trailing characters are not an option", ["-hash-6x"], None, "new\n", [19]),
    ("memory 17", [], None, "memory 17\nnew\n", [18]),
    ("memory 18", [], None, "memory 18\nnew\n", [20]),
    ("memory 250 keeps the size", [], None, "memory 3\nmemory 250\nnew\n", [16]),
    ("memory below 5", [], None, "memory -5\nnew\n", [16]),
    ("memory 84 and 100", [], None, "memory 84\nnew\nmemory 100\nnew\n", [22, 23]),
    ("memory ignored after an option", ["-hash-6"], None, "memory 100\nnew\n", [17]),
    ("settings file wins over the option", ["-hash-6"], "* use_hashsize 32\n", "new\n", [19]),
    ("use_hashsize 22 gives 20 bits", [], "* use_hashsize 22\n", "new\n", [20]),
    ("use_hashsize disables memory", [], "* use_hashsize 3\n", "new\nmemory 100\nnew\n", [16, 16]),
    ("memory applies at edit too", [], None, "memory 6\nedit\n.\n", [17]),
    ("-coord skips no argument", ["-coord", "-hash-6"], None, "new\n", [17]),
    ("-coord after an option is skipped", ["-hash-3", "-coord", "-hash-6"], None, "new\n", [17]),
    ("setboard sets up a table", ["-coord", "-hash-12"], None,
     "setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1\n", [18]),
] + [
    # UCI's Hash: the largest table of "memory" that fits in so many 2^20 bytes (the smallest when
    # none fits), set up at the next ucinewgame; the set-up reports come as info strings.
    ("UCI Hash %d" % mb, [], None, "uci\nsetoption name Hash value %d\nucinewgame\n" % mb, [bits])
    for mb, bits in [(1, 16), (2, 16), (3, 17), (5, 18), (9, 18), (10, 19), (20, 20), (79, 20), (80, 22),
                     (159, 22), (160, 23), (1024, 23)]
] + [
    ("UCI Hash applies at the next search", [], None,
     "uci\nucinewgame\nsetoption name Hash value 3\nposition startpos\ngo depth 1\ngo depth 1\n", [19, 17]),
    ("UCI Hash refused after a size option", ["-hash-6"], None,
     "uci\nsetoption name Hash value 100\nucinewgame\n", [17]),
    ("UCI Hash with a bad value changes nothing", [], None,
     "uci\nsetoption name Hash value 2000\nucinewgame\n", [19]),
    ("use_hashsize wins over UCI Hash", [], "* use_hashsize 3\n",
     "uci\nsetoption name Hash value 100\nucinewgame\n", [16]),
    ("-uci skips no argument", ["-uci", "-hash-6"], None, "ucinewgame\n", [17]),
]

BITS = re.compile(r"^(?:info string |# )?Choosing default nrTtBits (\d+)$", re.M)
ALLOCATION = re.compile(r"^(?:info string |# )?Initializing transposition table \((\d+) entries \* 20\) --> (\d+) bytes$", re.M)


def run_case(binary, args, settings, script):
    with tempfile.TemporaryDirectory() as work:
        if settings is not None:
            with open(os.path.join(work, "orvanti.ini"), "w") as f:
                f.write(settings)
        result = subprocess.run([binary] + args, input=script.encode(), cwd=work,
                                capture_output=True, timeout=60)
    return result.returncode, result.stdout.decode(errors="replace")


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = 0
    for name, args, settings, script, expected in CASES:
        status, out = run_case(binary, args, settings, script)
        bits = [int(b) for b in BITS.findall(out)]
        allocations = [(int(n), int(b)) for n, b in ALLOCATION.findall(out)]
        wanted = [(1 << b, 20 << b) for b in expected]
        if status != 0 or bits != expected or allocations != wanted:
            failures += 1
            print(f"FAIL {name}: status {status}, bits {bits} (expected {expected}), "
                  f"allocations {allocations} (expected {wanted})")
        else:
            print(f"ok   {name}")
    print(f"{len(CASES) - failures} of {len(CASES)} cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
