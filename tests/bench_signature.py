#!/usr/bin/env python3
"""Runs `orvanti-bench bench DEPTH` twice and checks that both runs give the same signature, and
that it is the one pinned in bench_signature.txt for that depth.

Usage: bench_signature.py BENCH_BINARY [DEPTH [ENGINE_BINARY]]

With ENGINE_BINARY, `orvanti bench DEPTH` must also give that signature, on its last line in the
form testing frameworks read: `Bench: N nodes M nps`.

The signature is the total node count of a fixed set of searches with fixed keys; two runs of
the same build must agree, or the search depends on something it should not (time, memory
left over from an earlier search, uninitialised state). A different pinned value means the tree
changed: a change that means to do so edits bench_signature.txt with it.
"""

import os
import re
import subprocess
import sys

PINNED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bench_signature.txt")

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
    if len(sys.argv) not in (2, 3, 4):
        sys.exit(__doc__)
    binary = sys.argv[1]
    depth = sys.argv[2] if len(sys.argv) >= 3 else "3"
    first = signature(binary, depth)
    second = signature(binary, depth)
    if first != second:
        sys.exit("signatures differ: %d, then %d" % (first, second))
    if first == 0:
        sys.exit("signature 0: nothing was searched")
    with open(PINNED) as handle:
        pinned = dict(line.split() for line in handle if line.strip() and not line.startswith("#"))
    if depth in pinned and int(pinned[depth]) != first:
        sys.exit("signature %d at depth %s, pinned %s in %s" % (first, depth, pinned[depth], PINNED))
    if len(sys.argv) == 4:
        result = subprocess.run([sys.argv[3], "bench", depth], capture_output=True, text=True,
                                timeout=TIMEOUT_SECONDS)
        last = result.stdout.splitlines()[-1] if result.stdout else ""
        match = re.fullmatch(r"Bench: (\d+) nodes (\d+) nps", last)
        if result.returncode != 0 or match is None or int(match.group(1)) != first:
            sys.exit("orvanti bench %s: status %d, last line %r, expected %d nodes" %
                     (depth, result.returncode, last, first))
    print("Bench signature %d on both runs%s" % (first, ", as pinned" if depth in pinned else ""))


if __name__ == "__main__":
    main()
