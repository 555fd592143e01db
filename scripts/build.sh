#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh DIR [CMAKE ARGS...]
# Warnings and errors are shown; CMake's status lines and the progress lines
# are not. With NAVK_RECORD_READS=1 (as scripts/test.sh sets it) every file the
# configure and build steps open is recorded in DIR/reads.log, for
# scripts/check-packages.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift

run() {
  if [ "${NAVK_RECORD_READS:-0}" = 1 ]; then
    # The build runs test programs (to list their tests) and the programs
    # (for the manual pages); LeakSanitizer cannot work under ptrace.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f --seccomp-bpf -qq -s 256 -e trace=openat,execve -e status=successful -e signal=none \
      -o "$dir/reads.$1.log" "${@:2}"
  else
    "${@:2}"
  fi
}

mkdir -p "$dir"
rm -f "$dir"/reads.*.log
run configure cmake -S . -B "$dir" "$@" | { grep -v -E '^-- ' || true; }
run build cmake --build "$dir" -j"$(nproc)" | { grep -v -E '^\[ *[0-9]+%\]' || true; }
