#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a
# normal build, then once more under AddressSanitizer and
# UndefinedBehaviorSanitizer. Set NAVK_SANITIZE=0 to skip the second run.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" >/dev/null
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300

if [ "${NAVK_SANITIZE:-1}" != 0 ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DNAVK_SANITIZE=ON -DNAVK_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build build-asan -j"$jobs" >/dev/null
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
  ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600
fi

# The parsers under coverage-guided fuzzing, each for a bounded time
# (scripts/fuzz.sh). Set NAVK_FUZZ=0 to skip it while working.
if [ "${NAVK_FUZZ:-1}" != 0 ]; then ./scripts/fuzz.sh; fi
