#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a
# normal build, then once more under AddressSanitizer and
# UndefinedBehaviorSanitizer. Then it builds and checks the Debian package and
# checks that scripts/setup.sh lists every package the builds read.
# Both builds treat warnings as errors.
#   NAVK_SANITIZE=0       skip the sanitizer build and its run
#   NAVK_SOAK_SECONDS=N   run each soak for N s on the sanitizer build (60; 0 skips)
#   NAVK_RECORD_READS=0   do not record what the builds read (no package check)
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh
jobs=$(nproc)
export NAVK_RECORD_READS=${NAVK_RECORD_READS:-1}
strict=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)

./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${strict[@]}"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300
./scripts/package.sh build

if [ "${NAVK_SANITIZE:-1}" != 0 ]; then
  ./scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DNAVK_SANITIZE=ON -DNAVK_BUILD_BENCHMARKS=OFF "${strict[@]}"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  # Quoted: the sanitizers' option parser splits at blanks, and a checkout's
  # path may hold some.
  export LSAN_OPTIONS="suppressions='$PWD/tests/support/lsan.supp':print_suppressions=0"
  ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600
  # Both soaks (navkctl and the window) under the sanitizers for about a
  # minute each, with a fresh seed each prints (scripts/soak.sh).
  # NAVK_SOAK_SECONDS=0 skips them.
  if [ "${NAVK_SOAK_SECONDS:-60}" != 0 ]; then
    ./scripts/soak.sh build-asan "${NAVK_SOAK_SECONDS:-60}"
  fi
fi

# The parsers under coverage-guided fuzzing, each for a bounded time
# (scripts/fuzz.sh). Set NAVK_FUZZ=0 to skip it while working.
if [ "${NAVK_FUZZ:-1}" != 0 ]; then ./scripts/fuzz.sh; fi

if [ "$NAVK_RECORD_READS" = 1 ]; then
  ./scripts/check-packages.sh
fi
