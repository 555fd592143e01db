#!/usr/bin/env bash
# The soaks' long benchmark runs on the sanitizer build: 10,000 navkctl
# operations and 10,000 window operations under AddressSanitizer and
# UndefinedBehaviorSanitizer, each with the seed given (or a fresh one it
# prints). The window run prints its peak resident set after 1,000
# operations and at the end; the sanitizer keeps a small quarantine and no
# allocation stacks here, so that the resident set shows the program's
# memory rather than the sanitizer's own records (both grow with every new
# code path the run reaches, and stay).
#   scripts/soak-bench.sh [BUILD_DIR [OPERATIONS [SEED [PROGRAM...]]]]
#     (build-asan, 10000, a fresh seed, navk_soak_navkctl navk_soak_window)
set -uo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-asan}
ops=${2:-10000}
seed=()
[ -n "${3:-}" ] && seed=(--seed "$3")
shift $(( $# < 3 ? $# : 3 ))
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(navk_soak_navkctl navk_soak_window)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:quarantine_size_mb=8:malloc_context_size=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions='$PWD/tests/support/lsan.supp':print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
status=0
for name in "${programs[@]}"; do
  program="$dir/tests/soak/$name"
  if [ ! -x "$program" ]; then
    echo "scripts/soak-bench.sh: no $program" >&2
    exit 1
  fi
  echo "== $name, $ops operations"
  start=$(date +%s)
  "$program" "${seed[@]}" --ops "$ops" || status=1
  echo "== $name: $(( $(date +%s) - start )) s wall"
done
exit $status
