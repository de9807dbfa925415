#!/usr/bin/env bash
# Builds orvanti-bench with several sets of compiler flags and times them against each other with
# tools/speed_report.py (bench, alternating, medians), to see which flags the Release build should
# use.
#
#   tools/build_flag_variants.sh [OUT_DIR] [speed_report.py options]
#
# OUT_DIR defaults to build-flags; each variant is built in OUT_DIR/VARIANT (orvanti-bench only,
# without the tests). The speed_report options default to "--only bench --rounds 7".
#
# Variants: o2 and o3 (-O2/-O3 -DNDEBUG), o2lto and o3lto (the same with link-time optimisation),
# and o2pgo, o3pgo, o3ltopgo, built in two stages with GCC's profile-guided optimisation:
#   1. an instrumented build (-fprofile-generate), whose `orvanti-bench bench` is the training run;
#      it writes one .gcda profile file beside each object file of the build directory;
#   2. the same build directory configured again with -fprofile-use, so every object is compiled
#      anew with its profile (files the bench never links, the driver's, have none:
#      -Wno-missing-profile).
# No -march=native: the binaries must run on any x86-64 machine.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build-flags}"
shift || true
report_options=("$@")
[ ${#report_options[@]} -gt 0 ] || report_options=(--only bench --rounds 7)
jobs="${JOBS:-8}"

configure_and_build() {  # DIR FLAGS LTO [LINK_FLAGS]
  cmake -S "$root" -B "$1" -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="$2" \
    -DCMAKE_INTERPROCEDURAL_OPTIMIZATION="$3" -DCMAKE_EXE_LINKER_FLAGS="${4:-}" \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$1" -j"$jobs" --target orvanti-bench
}

plain() {  # NAME FLAGS LTO
  configure_and_build "$out/$1" "$2" "$3"
}

profiled() {  # NAME FLAGS LTO
  local dir="$out/$1"
  rm -rf "$dir"
  configure_and_build "$dir" "$2 -fprofile-generate -fprofile-update=single" "$3" -fprofile-generate
  echo "== $1: training run"
  (cd "$dir" && ./orvanti-bench bench | tail -n 2)
  configure_and_build "$dir" "$2 -fprofile-use -Wno-missing-profile" "$3"
}

plain o2 "-O2 -DNDEBUG" OFF
plain o3 "-O3 -DNDEBUG" OFF
plain o2lto "-O2 -DNDEBUG" ON
plain o3lto "-O3 -DNDEBUG" ON
profiled o2pgo "-O2 -DNDEBUG" OFF
profiled o3pgo "-O3 -DNDEBUG" OFF
profiled o3ltopgo "-O3 -DNDEBUG" ON

variants=()
for name in o2 o3 o2lto o3lto o2pgo o3pgo o3ltopgo; do
  variants+=("$name=$out/$name/orvanti-bench")
done
python3 "$root/tools/speed_report.py" "${variants[@]}" "${report_options[@]}"
