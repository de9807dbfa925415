#!/usr/bin/env python3
"""Runs `orvanti-bench bench DEPTH` twice and checks that both runs give the same signature.

Usage: bench_signature.py BENCH_BINARY [DEPTH]

The signature is the total node count of a fixed set of searches with fixed keys; two runs of
the same build must agree, or the search depends on something it should not (time, memory
left over from an earlier search, uninitialised state).
"""

import re
import subprocess
import sys

TIMEOUT_SECONDS = 300


def signature(binary, depth):
    result = subprocess.run([binary, "bench", depth], capture_output=True, text=True, timeout=TIMEOUT_SECONDS)
    if result.returncode != 0:
        sys.exit("bench exited with status %d:\n%s%s" % (result.returncode, result.stdout, result.stderr))
    found = re.findall(r"^Bench signature: (\d+)$", result.stdout, re.MULTILINE)
    if len(found) != 1:
        sys.exit("expected one 'Bench signature: N' line in:\n" + result.stdout)
    return int(found[0])


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    binary = sys.argv[1]
    depth = sys.argv[2] if len(sys.argv) == 3 else "3"
    first = signature(binary, depth)
    second = signature(binary, depth)
    if first != second:
        sys.exit("signatures differ: %d, then %d" % (first, second))
    if first == 0:
        sys.exit("signature 0: nothing was searched")
    print("Bench signature %d on both runs" % first)


if __name__ == "__main__":
    main()
