#!/usr/bin/env bash
# The build as a distributed engine-testing worker runs it: a clean clone of this repository,
# `make -j EXE=PATH CXX=COMPILER` at its top, then `PATH bench` with the node count and the speed
# read from its last lines by regular expressions. Exits non-zero when any step fails.
# Usage: tests/release/check_make.sh [COMPILER] (default g++); JOBS sets make's -j (default: none
# given, as the workers run it).
set -euo pipefail

cd "$(dirname "$0")/../.."
compiler="${1:-g++}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

git clone --quiet . "$scratch/clone"
exe="$scratch/x/orvanti-abc"
make -C "$scratch/clone" -j ${JOBS:-} EXE="$exe" CXX="$compiler" > "$scratch/make.log" 2>&1 || {
  cat "$scratch/make.log"
  echo "check_make: make failed"
  exit 1
}
[ -x "$exe" ] || { echo "check_make: make made no $exe"; exit 1; }

"$exe" bench > "$scratch/bench.out" 2>&1
python3 - "$scratch/bench.out" <<'PY'
import re, sys
lines = open(sys.argv[1]).read().splitlines()
tail = "\n".join(lines[-3:])
nodes = re.search(r"(\d+) nodes", tail)
nps = re.search(r"(\d+) nps", tail)
if not lines or not re.fullmatch(r"Bench: \d+ nodes \d+ nps", lines[-1]) or not nodes or not nps:
    sys.exit("check_make: the bench output does not end as the frameworks read it:\n" + tail)
print("check_make: bench %s nodes, %s nps" % (nodes.group(1), nps.group(1)))
PY
