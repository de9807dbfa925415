#!/usr/bin/env python3
"""Checks that the engine's floors face one way: a file includes headers of its own floor and of
the floors below it, never of a floor above.

The floors, top to bottom: driver, config, search, eval, hash, board. Prints every include that
runs upward and exits 1 when there is one that STILL_UPWARD does not list, or when a listed one
is gone (then the list is shortened with it). Usage: check_floors.py [ROOT]
"""
import os
import re
import sys

FLOORS = ["driver", "config", "search", "eval", "hash", "board"]
# Upward includes not yet turned around, each with its reason (none left).
STILL_UPWARD = set()
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    upward = []
    for level, floor in enumerate(FLOORS):
        folder = os.path.join(root, floor)
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as handle:
                text = handle.read()
            for target in INCLUDE.findall(text):
                if target in FLOORS and FLOORS.index(target) < level:
                    upward.append("%s/%s includes %s/" % (floor, name, target))
    new = [line for line in upward if line not in STILL_UPWARD]
    gone = sorted(STILL_UPWARD - set(upward))
    for line in upward:
        print(line + ("" if line in STILL_UPWARD else "   <- new"))
    for line in gone:
        print("no longer: %s (take it off STILL_UPWARD)" % line)
    print("floors: %s" % (" > ".join(FLOORS)))
    print("%d upward includes, %d of them new, %d listed ones gone" % (len(upward), len(new), len(gone)))
    return 1 if new or gone else 0


if __name__ == "__main__":
    sys.exit(main())
