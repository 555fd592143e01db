#!/usr/bin/env bash
# Runs a window test program on a virtual X server: its *WithoutWindowManager*
# tests first, then, under the openbox window manager, its
# *UnderWindowManager* tests.
#   with-x-server.sh TEST-PROGRAM
set -euo pipefail
program=$1
scratch=$(mktemp -d)
xvfb=""
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { cat "$scratch/xvfb.log"; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$scratch/display")"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$scratch

"$program" --gtest_filter='*WithoutWindowManager*'

# openbox runs its start-up command once it manages the screen.
openbox --sm-disable --config-file /dev/null --startup "touch $scratch/wm-ready" 2>"$scratch/openbox.log" &
wm=$!
for _ in $(seq 100); do [ -e "$scratch/wm-ready" ] && break; sleep 0.1; done
[ -e "$scratch/wm-ready" ] || { cat "$scratch/openbox.log"; echo "openbox did not start" >&2; exit 1; }

"$program" --gtest_filter='*UnderWindowManager*'
