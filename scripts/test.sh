#!/usr/bin/env bash
# Installs what is missing, then builds and tests wavfx four ways: every test of an
# optimised build and of an AddressSanitizer + UndefinedBehaviorSanitizer build, the
# threaded parts under ThreadSanitizer, and the fuzz targets (clang, libFuzzer) for a
# bounded time from their corpus after every input that once failed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
}

echo "== optimised build"
run_suite build
echo "== sanitizer build (address, undefined)"
# Full stacks for leaks, so that the suppressions can name the Qt plugin that keeps its
# objects until exit.
ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan -DWAVFX_SANITIZE=ON
echo "== thread sanitizer build (playback, the debug lines shared between threads, FLAC encoded, loudness measured on every core, a chain's steps made ahead, cut files measured)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAVFX_SANITIZE_THREAD=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target test_playback test_app test_sound_files test_stats test_engine test_cli
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -R '^test_playback$' &&
  TSAN_OPTIONS=halt_on_error=1 QT_QPA_PLATFORM=offscreen tests/test_app &&
  TSAN_OPTIONS=halt_on_error=1 tests/test_sound_files --gtest_filter='FlacEncoding.*' &&
  TSAN_OPTIONS=halt_on_error=1 tests/test_stats --gtest_filter='Loudness.Split*:Loudness.Blocks*:Loudness/AtEachRate.TruePeak*' &&
  TSAN_OPTIONS=halt_on_error=1 tests/test_engine --gtest_filter='ReadAhead.*:StreamApplyChains.*' &&
  TSAN_OPTIONS=halt_on_error=1 tests/test_cli --gtest_filter='CliLoudness.ACutFile*')

echo "== fuzzing (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWAVFX_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_reader fuzz_cli_args fuzz_streamed
fuzz=$(mktemp -d)
trap 'rm -rf "$fuzz"' EXIT
# Seconds of each target, on two workers. The differential target gets the most: a
# refusal decided by a claimed count took it under two minutes to find.
declare -A seconds=([reader]=60 [cli_args]=30 [streamed]=180)
for target in reader cli_args streamed; do
  # Every input that once failed stays a regression test. The differential target
  # (streamed) starts from the reader's files.
  regressions=(tests/fuzz/regressions/${target/streamed/reader}/*)
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp TMPDIR="$fuzz/tmp"
  mkdir -p "$TMPDIR"
  [ -e "${regressions[0]}" ] && build-fuzz/tests/fuzz/fuzz_$target "${regressions[@]}"
  mkdir -p "$fuzz/$target"
  build-fuzz/tests/fuzz/fuzz_$target -fork=2 -max_total_time="${WAVFX_FUZZ_SECONDS:-${seconds[$target]}}" \
    -max_len=65536 -rss_limit_mb=4096 -artifact_prefix="$fuzz/" "$fuzz/$target" \
    "tests/fuzz/corpus/${target/streamed/reader}" 2>"$fuzz/$target.log" ||
    { tail -n 60 "$fuzz/$target.log"; ls "$fuzz"; exit 1; }
  # The last line of progress: runs, coverage, and no crash.
  echo "fuzz_$target: $(grep '^#[0-9]*: cov:' "$fuzz/$target.log" | tail -n 1)"
  # A fuzzer leaves none of the files it wrote its inputs to.
  leftover=$(ls -A "$TMPDIR")
  [ -z "$leftover" ] || { echo "fuzz_$target left $leftover behind"; exit 1; }
done
