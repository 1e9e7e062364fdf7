#!/usr/bin/env bash
# Installs what is missing, builds wavfx twice (optimised, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test of both builds.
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
echo "== thread sanitizer build (playback shared between threads)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAVFX_SANITIZE_THREAD=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target test_playback
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -R '^test_playback$')
