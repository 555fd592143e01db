#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each one for
# NAVK_FUZZ_SECONDS seconds (30 by default), starting from its seed corpus
# in tests/fuzz/corpus. A crash, a sanitizer report, a broken invariant or a
# time-out fails the script; the input that caused it is kept in
# build-fuzz/findings. Inputs that reach new code are collected in
# build-fuzz/corpus, never in the repository.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${NAVK_FUZZ_SECONDS:-30}
# With clang, CMake prefers LLVM's archiver and linker when they happen to be
# installed; GNU binutils (which the normal build uses) do the same job on
# every machine, so the fuzz build reads the same packages everywhere.
./scripts/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNAVK_BUILD_FUZZERS=ON \
  -DCMAKE_AR="$(command -v ar)" -DCMAKE_RANLIB="$(command -v ranlib)" -DCMAKE_LINKER="$(command -v ld)"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build-fuzz/findings
failed=0
for fuzzer in build-fuzz/tests/fuzz/fuzz_*; do
  name=${fuzzer##*/fuzz_}
  corpus=build-fuzz/corpus/$name
  log=build-fuzz/fuzz-$name.log
  mkdir -p "$corpus"
  if "$fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=4096 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/findings/$name-" "$corpus" "tests/fuzz/corpus/$name" >"$log" 2>&1; then
    echo "fuzz $name: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs," \
      "$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | grep -oE 'cov: [0-9]+' | tail -n 1), no findings"
  else
    echo "fuzz $name: FAILED (log: $log)"
    grep -E -A 20 'ERROR|invariant broken|deadly signal' "$log" | head -n 40 || tail -n 40 "$log"
    failed=1
  fi
done
exit "$failed"
