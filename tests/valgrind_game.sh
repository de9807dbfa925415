#!/usr/bin/env bash
# A short scripted game under valgrind's memcheck: no invalid access, nothing definitely or
# indirectly lost, and both allocation counters 0 at exit. Exits 77 (skipped) without valgrind.
# Usage: valgrind_game.sh ORVANTI
set -euo pipefail
engine=$(realpath "$1")
command -v valgrind >/dev/null 2>&1 || { echo "SKIP: valgrind not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '* use_resign 1\n* show_hash_stats 1\n' > "$work/orvanti.ini"
cat > "$work/game.in" <<'GAME'
xboard
protover 2
new
memory 6
new
sd 3
e2e4
e7e5
force
g8f6
go
undo
remove
edit
#
Ke1
Qd1
Pb7
c
Ke8
.
sd 2
go
?
analyze
exit
new
st 0
d2d4
GAME
cd "$work"
valgrind --tool=memcheck --error-exitcode=3 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --show-leak-kinds=definite,indirect "$engine" < game.in > game.out 2> valgrind.log || {
  status=$?
  cat valgrind.log
  echo "FAIL: valgrind reported errors or leaks (status $status)"
  exit 1
}
tail -2 game.out > counters.txt
if ! printf 'Allocated move lists: 0\nAllocated path moves: 0\n' | cmp -s - counters.txt; then
  echo "FAIL: allocation counters at exit:"; cat counters.txt; exit 1
fi
grep -E "ERROR SUMMARY|definitely lost|indirectly lost" valgrind.log || true
echo "PASS"
