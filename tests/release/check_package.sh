#!/usr/bin/env bash
# The Debian package, as a user gets it: builds orvanti in a separate build folder (prefix /usr),
# checks the manual page and the logo, makes the .deb with CPack and checks its metadata and file
# list, installs it, runs the installed engine (--version, a short bench), lets XBoard play one
# headless game against Fairy-Max with orvanti chosen by its name in XBoard's engine list, and
# removes the package again, checking that none of its files is left.
#
# Usage (as root, from the repository's root): tests/release/check_package.sh [BUILD_FOLDER]
#   BUILD_FOLDER defaults to build-package; JOBS (default 4) sets the build's parallel jobs.
# Needs cmake, g++, dpkg-dev, groff, xboard, xvfb, fairymax and python3 (Debian packages). It
# refuses to start while orvanti is installed from a package or a file of the package already
# exists, and removes the package on any failure once it has installed it. The XBoard run keeps
# its own settings file, so the user's ~/.xboardrc is never written.
set -euo pipefail

cd "$(dirname "$0")/../.."
build="${1:-build-package}"
jobs="${JOBS:-4}"
games=/usr/games          # where Debian puts the engines, outside root's PATH

fail() {
  echo "check_package: FAIL: $*" >&2
  exit 1
}
step() { echo "== $*"; }

# --- What the check needs -------------------------------------------------------------------
[ "$(id -u)" -eq 0 ] || fail "must run as root (it installs and removes the package)"
missing=""
for tool in cmake cpack dpkg dpkg-deb dpkg-shlibdeps groff python3 Xvfb setarch timeout; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
for program in "$games/xboard" "$games/fairymax"; do
  [ -x "$program" ] || missing="$missing $program"
done
[ -z "$missing" ] || fail "missing:$missing (apt-get install -y cmake g++ dpkg-dev groff xboard xvfb fairymax python3)"
if dpkg -s orvanti >/dev/null 2>&1; then
  fail "orvanti is already installed from a package; remove it first (dpkg -r orvanti)"
fi

version="$(sed -n 's/^project(orvanti VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || fail "no version in CMakeLists.txt's project line"
arch="$(dpkg --print-architecture)"
deb="$build/orvanti_${version}_${arch}.deb"

work="$(mktemp -d /tmp/orvanti-package.XXXXXX)"
installed=0
xvfb_pid=""
finish() {
  status=$?
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if [ "$installed" -eq 1 ]; then
    echo "== removing the package after a failure"
    dpkg -r orvanti >/dev/null || echo "check_package: could not remove orvanti (dpkg -r orvanti)" >&2
  fi
  if [ "$status" -eq 0 ]; then
    rm -rf "$work"
  else
    echo "check_package: the XBoard run's files are kept in $work" >&2
  fi
}
trap finish EXIT

# --- Build, manual page, logo ---------------------------------------------------------------
step "building orvanti $version in $build (prefix /usr)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
  >"$work/configure.log" || { cat "$work/configure.log"; fail "configure"; }
cmake --build "$build" -j "$jobs" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; fail "build"; }

step "manual page"
page="$build/orvanti.6"
warnings="$(groff -ww -z -man "$page" 2>&1)" || fail "groff failed on $page"
[ -z "$warnings" ] || { echo "$warnings"; fail "groff -ww -z -man $page printed warnings"; }
grep -q "^\.TH ORVANTI 6 .*orvanti $version" "$page" || fail "$page: no .TH line with version $version"

step "logo"
python3 tools/draw_logo.py --check doc/orvanti.png || fail "doc/orvanti.png is not what tools/draw_logo.py draws"

# --- The package ----------------------------------------------------------------------------
step "cpack -G DEB"
rm -f "$deb"
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
[ -f "$deb" ] || fail "cpack made no $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = orvanti ] || fail "Package is '$(field Package)', not orvanti"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', not $arch"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)', not games"
field Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' || fail "Maintainer '$(field Maintainer)' is not NAME <ADDRESS>"
field Depends | grep -Eq '(^|, )libc6( |,|$)' || fail "Depends '$(field Depends)' does not name libc6"
field Suggests | grep -Eq '(^|, )xboard( |,|$)' || fail "Suggests '$(field Suggests)' does not name xboard"
[ -n "$(field Description)" ] || fail "no Description"

# The files the package must hold, and nothing else (no orvanti-bench, no tests).
expected=(/usr/games/orvanti /usr/share/man/man6/orvanti.6 /usr/share/doc/orvanti/README.md
          /usr/share/games/plugins/xboard/orvanti.eng /usr/share/games/plugins/logos/orvanti.png)
[ -f CHANGELOG.md ] && expected+=(/usr/share/doc/orvanti/CHANGELOG.md)
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./|/|; /[^/]$/p' | sort >"$work/files"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "the package's files are not the expected ones"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/games/plugins/xboard/orvanti.eng >"$work/orvanti.eng"
# The entry is the one the build wrote: XBoard's three lines (format, command, variants).
cmp -s "$build/orvanti.eng" "$work/orvanti.eng" || fail "the packaged orvanti.eng is not $build/orvanti.eng"
[ "$(sed -n 1p "$work/orvanti.eng" | cut -d' ' -f1)" = "plugin" ] || fail "orvanti.eng has no format line"
[ "$(sed -n 2,3p "$work/orvanti.eng" | tr '\n' ' ')" = "orvanti chess " ] ||
  fail "orvanti.eng does not name the command orvanti and the variant chess"
for path in "${expected[@]}"; do
  [ ! -e "$path" ] || fail "$path exists already: the package would take it over (remove it first)"
done

# --- Installed ------------------------------------------------------------------------------
step "dpkg -i $deb"
installed=1
before="$(date +%s)"
dpkg -i "$deb" >"$work/dpkg-install.log" 2>&1 || { cat "$work/dpkg-install.log"; fail "dpkg -i"; }
# XBoard only adds entries newer than its last saved settings: the package dates its entry now.
[ "$(stat -c %Y /usr/share/games/plugins/xboard/orvanti.eng)" -ge "$before" ] ||
  fail "the installed orvanti.eng keeps the build's time (the package's postinst should date it)"
dpkg -L orvanti >"$work/listed"
for path in "${expected[@]}"; do
  grep -qx "$path" "$work/listed" || fail "dpkg -L orvanti does not list $path"
  [ -f "$path" ] || fail "$path was not installed"
done

step "/usr/games/orvanti --version and bench 3"
first="$("$games/orvanti" --version | sed -n 1p)"
[ "$first" = "orvanti $version" ] || fail "--version printed '$first', not 'orvanti $version'"
last="$(cd "$work" && timeout 120 "$games/orvanti" bench 3 | tail -n 1)"
[[ "$last" =~ ^Bench:\ [0-9]+\ nodes\ [0-9]+\ nps$ ]] || fail "bench 3 ended with '$last'"
echo "$last"

# --- XBoard finds the engine-list entry -----------------------------------------------------
# XBoard registers plugins (-autoInstall "ALL" in Debian's /etc/xboard/xboard.conf) when it starts,
# after it has read its options: a -fe NAME on that same start does not see them yet. So XBoard is
# started twice with a settings file of its own, as a user starts it after an installation: first
# to register the engine (a match without engines ends at once, after the scan, saving the
# settings), then with orvanti chosen by its list name for one game against Fairy-Max (address
# randomisation off, as Fairy-Max 5.0b needs). XBoard runs the list's command "orvanti" through
# PATH and finds the settings file "~" by the password database, not HOME.
step "XBoard: the engine list, then one game with -fe orvanti"
user_home="$(getent passwd "$(id -u)" | cut -d: -f6)"
if [ -e "$user_home/.xboardrc" ]; then
  echo "note: XBoard also reads $user_home/.xboardrc (Debian's master settings name it); it is left alone"
fi
mkdir -p "$work/home" "$work/engines"
Xvfb -displayfd 3 -nolisten tcp 3>"$work/display" >"$work/xvfb.out" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.2
done
display="$(tr -dc 0-9 <"$work/display")"
[ -n "$display" ] || { cat "$work/xvfb.out"; fail "Xvfb did not start"; }
run_xboard() {
  (cd "$work/engines" &&
   env HOME="$work/home" DISPLAY=":$display" PATH="$games:$PATH" \
     timeout -k 5 "$1" "$games/xboard" -saveSettingsFile "$work/xboardrc" "${@:2}" \
     </dev/null >>"$work/xboard.out" 2>&1)
}
status=0
run_xboard 30 -ncp -mg 1 -popupExitMessage false -noGUI || status=$?
case "$status" in 124 | 137) fail "XBoard's first start did not end" ;; esac
sed -n '/^-firstChessProgramNames {/,/^}/p' "$work/xboardrc" 2>/dev/null | grep -qx orvanti ||
  fail "XBoard did not add orvanti to its engine list (see $work/xboardrc)"

status=0
run_xboard 100 -settingsFile "$work/xboardrc" -fe orvanti -scp "setarch -R fairymax" -sn Fairy-Max \
  -mg 1 -tc 0:10 -inc 0.1 -adjudicateDrawMoves 40 -autoCallFlag true -xponder \
  -sgf "$work/games.pgn" -debug -nameOfDebugFile "$work/xboard.debug" \
  -popupExitMessage false -popupMoveErrors false -noGUI || status=$?
[ "$status" -eq 0 ] || fail "XBoard ended with status $status (see $work/xboard.out)"
[ -f "$work/games.pgn" ] || fail "XBoard saved no game"
[ "$(grep -c '^\[Event ' "$work/games.pgn")" -eq 1 ] || fail "the PGN does not hold exactly one game"
result="$(sed -n 's/^\[Result "\(.*\)"\]/\1/p' "$work/games.pgn")"
case "$result" in 1-0 | 0-1 | 1/2-1/2) ;; *) fail "the game did not finish (Result '$result')" ;; esac
grep -Eiq '^\[(White|Black) "[^"]*orvanti' "$work/games.pgn" || fail "orvanti is not a player in the PGN"
grep -Eq '^StartChildProcess \(dir="[^"]*"\) orvanti$' "$work/xboard.debug" ||
  fail "XBoard's debug log does not show it starting the command orvanti"
if grep -Eiq 'forfeit|exited unexpectedly|illegal move|failed to start' "$work/games.pgn"; then
  fail "the game ended irregularly: $(grep -Ei -m1 'forfeit|exited|illegal|failed' "$work/games.pgn")"
fi
white="$(sed -n 's/^\[White "\(.*\)"\]/\1/p' "$work/games.pgn")"
black="$(sed -n 's/^\[Black "\(.*\)"\]/\1/p' "$work/games.pgn")"
ending="$(tr '\n' ' ' <"$work/games.pgn" | grep -o '{[^{}]*}' | tail -n 1 || true)"
echo "$white - $black: $result $ending"
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""

# --- Removed --------------------------------------------------------------------------------
step "dpkg -r orvanti"
dpkg -r orvanti >"$work/dpkg-remove.log" 2>&1 || { cat "$work/dpkg-remove.log"; fail "dpkg -r"; }
installed=0
if dpkg -s orvanti >/dev/null 2>&1; then fail "dpkg still knows orvanti after its removal"; fi
for path in "${expected[@]}" /usr/share/doc/orvanti; do
  [ ! -e "$path" ] || fail "$path is left after the removal"
done
echo "check_package: the package $deb installs, plays under XBoard and removes cleanly"
