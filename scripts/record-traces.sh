#!/usr/bin/env bash
# Records the library of replayed sessions in tests/data/traces the way an
# operator records one: navkctl with --trace on the simulated unit in real
# time (no `fast`), so the stamps are what a real run gives. For each session
# NAME it writes
#   NAME.trace   the wire trace
#   NAME.simulate  the simulator's options it was recorded with
#   NAME.args    navkctl's arguments, one a line (@DATA@ stands for tests/data)
#   NAME.out     the console lines (stdout), NAME.err the tool's lines (stderr)
#   NAME.status  the exit status
# The tests replay each with --simulate=replay=NAME.trace and expect the same
# status and lines.
# The window's sessions go to tests/data/traces/window: the recorder
# navk_record_window_session (built in tests/window_sessions, which also holds
# each session's clicks, answers and files) performs them on the main window
# offscreen, on the simulated unit in real time, and writes NAME.trace,
# NAME.simulate, NAME.console (the console lines) and NAME.dialogs (the boxes
# and questions shown); the window's replay test performs the same clicks on
# the trace and expects the same lines.
# Not run by CI: it takes about a minute of real time.
# Usage: scripts/record-traces.sh [BUILD_DIR]   (default: build; builds the
# window's recorder there)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
navkctl=$build/navkctl
data=tests/data
out=$data/traces

record() {  # NAME SIMULATOR-OPTIONS ARGUMENTS...
  local name=$1 options=$2
  shift 2
  echo "$options" >"$out/$name.simulate"
  printf '%s\n' "$@" >"$out/$name.args"
  local args=()
  for a in "$@"; do args+=("${a//@DATA@/$data}"); done
  local status=0
  "$navkctl" "--simulate=$options" --trace "$out/$name.trace" "${args[@]}" >"$out/$name.out" 2>"$out/$name.err" || status=$?
  echo "$status" >"$out/$name.status"
  echo "$name: exit status $status, $(wc -l <"$out/$name.trace") trace lines"
}

# seed=1: the simulated unit's live values are the same in every recording.
record connect-read-send "seed=1" --yes connect read send @DATA@/cli/line_settings.ini disconnect
record flash "seed=1" --yes connect flash @DATA@/traces/small.hex
record id-programming "seed=1" --yes connect id 300 --catalogue @DATA@/cli/catalogue.json disconnect
record watch "seed=1" connect watch --count 3 --interval 200 disconnect
record checksum-fault "seed=1,fault=checksum" connect read

# The window's sessions.
cmake --build "$build" --target navk_record_window_session
mkdir -p "$out/window"
QT_QPA_PLATFORM=offscreen "$build/tests/window_sessions/navk_record_window_session" --out "$out/window"
