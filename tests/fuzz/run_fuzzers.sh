#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++, replays their seed corpora, then fuzzes each target
# for a while on a working copy of its corpus.
#
#   tests/fuzz/run_fuzzers.sh [SECONDS_PER_TARGET] [BUILD_DIR]
#
# SECONDS_PER_TARGET defaults to 60, BUILD_DIR to build-fuzz. Extra libFuzzer flags for every
# target can be given in FUZZ_FLAGS (e.g. FUZZ_FLAGS="-jobs=2 -workers=2"); FUZZ_CXX names the
# compiler (default clang++). Exit status: 0 when no target crashed, 1 on a crash or a failed build,
# 77 when the compiler has no libFuzzer (nothing was run).
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${2:-$root/build-fuzz}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
cxx="${FUZZ_CXX:-clang++}"
targets=(command_loop settings fen)

probe_dir="$(mktemp -d)"
trap 'rm -rf "$probe_dir"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  >"$probe_dir/probe.cpp"
if ! command -v "$cxx" >/dev/null 2>&1 ||
   ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe_dir/probe.cpp" -o "$probe_dir/probe" >/dev/null 2>&1; then
  echo "run_fuzzers: $cxx with libFuzzer is not available (Debian: apt-get install clang libclang-rt-14-dev)"
  exit 77
fi

cmake -S "$root/tests/fuzz" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" -j"$(nproc)"

# Every seed must run clean before any fuzzing.
ctest --test-dir "$build" --output-on-failure

failed=0
for target in "${targets[@]}"; do
  work="$build/work/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp -n "$root/tests/fuzz/corpus/$target/"* "$work/corpus/" 2>/dev/null || true
  log="$work/fuzz.log"
  echo "== fuzz_$target: ${seconds}s, corpus $work/corpus"
  # Run from the work directory, where -jobs leaves the jobs' logs (fuzz-N.log).
  # shellcheck disable=SC2086  # FUZZ_FLAGS holds several flags
  if (cd "$work" && "$build/fuzz_$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
       -dict="$root/tests/fuzz/$target.dict" -artifact_prefix="$work/artifacts/" ${FUZZ_FLAGS:-} \
       "$work/corpus") >"$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec)' "$log" || tail -n 3 "$log"
  else
    failed=$((failed + 1))
    echo "fuzz_$target FAILED; last lines of $log:"
    tail -n 60 "$log"
    echo "crash inputs:"
    ls -l "$work/artifacts/"
  fi
done

echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
