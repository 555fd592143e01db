#!/usr/bin/env bash
# Builds the ThreadSanitizer build (build-tsan, NAVK_TSAN) and runs the window
# soak there with the program's worker thread (navk_soak_window --threaded:
# the operations on the worker, the window closed at random moments) for a
# wall-time budget with a fresh seed, which it prints first. Stops at the first
# ThreadSanitizer report; a report or a soak violation makes this script fail.
#   scripts/tsan.sh [SECONDS]          (default 120)
#   NAVK_SOAK_SEED=N   repeat a run with that seed instead of a fresh one
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
dir=build-tsan

./scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Debug -DNAVK_TSAN=ON -DNAVK_BUILD_BENCHMARKS=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
# Quoted: the option parser splits at blanks, and a checkout's path may hold some.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions='$PWD/tests/support/tsan.supp'"
seed=()
[ -n "${NAVK_SOAK_SEED:-}" ] && seed=(--seed "$NAVK_SOAK_SEED")
echo "== navk_soak_window --threaded under ThreadSanitizer for $seconds s"
# --ops only bounds it from above: the wall budget ends the run.
QT_QPA_PLATFORM=offscreen "$dir/tests/soak/navk_soak_window" --threaded "${seed[@]}" --seconds "$seconds" --ops 100000000
