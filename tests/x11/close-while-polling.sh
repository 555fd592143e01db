#!/usr/bin/env bash
# Closes navk-manager, polling a simulated device on real time under openbox,
# while its preferences cannot be written, TRIES times, and checks that the
# program ends soon after the operator has answered the error box, with no
# adapter event after the adapter was closed.
#   close-while-polling.sh NAVK-MANAGER [TRIES]
# Prints one line per try: the seconds from the close request to the end and
# from the answer to the box to the end.
set -euo pipefail
program=$1
tries=${2:-20}
# How long the program may take to end once the box is answered.
limit=2.0
# How long the operator reads the box: more than one polling interval, so a
# read would come due while it is shown.
box_open=1.5
# Centres of the buttons in the client area (ui/form1_build.cpp):
# bbConnect in gbDongle, sbAbfrage in the "Gerät" group.
connect_at=(749 720)
polling_at=(417 702)

scratch=$(mktemp -d)
. "$(dirname "$0")/x-server.sh"
pid=""
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  stop_x_server
  rm -rf "$scratch"
}
trap cleanup EXIT

now() { date +%s.%N; }
seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
greater() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
# Waits up to $1 seconds for a condition (the rest of the arguments).
wait_for() {
  local deadline
  deadline=$(awk -v t="$(now)" -v d="$1" 'BEGIN { printf "%.3f", t + d }')
  shift
  until "$@"; do
    greater "$(now)" "$deadline" && return 1
    sleep 0.05
  done
}
count() { grep -c -- "$2" "$1" 2>/dev/null || true; }
connected() { [ "$(count "$trace" 'WRITE 3: 02 FF 01')" -ge 1 ] && [ "$(count "$trace" 'READ 5/5')" -ge 2 ]; }
polling() { [ "$(count "$trace" 'WRITE 3: 0D FF 0C')" -ge 2 ]; }
# The message box titled with the program's name, once it is shown.
error_box() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" --name '^NK$' 2>/dev/null); do
    if [ "$w" != "$2" ] && [ "$(xdotool getwindowname "$w")" = NK ]; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
ended() { ! kill -0 "$pid" 2>/dev/null; }

start_xvfb
start_openbox

failures=0
for try in $(seq "$tries"); do
  home=$scratch/try$try
  mkdir -p "$home/.config"
  trace=$home/wire.trace
  HOME=$home XDG_CONFIG_HOME=$home/.config "$program" --simulate --trace "$trace" --language de \
    >"$home/out.log" 2>&1 &
  pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name '^Navk-Manager')
  sleep 0.5  # the port search at start
  xdotool mousemove --window "$window" "${connect_at[@]}" click 1
  wait_for 10 connected || { echo "try $try: no connect"; cat "$home/out.log"; exit 1; }
  sleep 0.3
  xdotool mousemove --window "$window" "${polling_at[@]}" click 1
  wait_for 10 polling || { echo "try $try: no polling"; exit 1; }
  # Somewhere within the polling cycle, as an operator would.
  sleep "0.$((RANDOM % 10))"

  # The preferences' folder becomes a file: they cannot be written.
  rm -rf "$home/.config/tovalin-electronic"
  touch "$home/.config/tovalin-electronic"
  closed_at=$(now)
  wmctrl -i -c "$window"
  box=$(timeout 20 bash -c "until $(declare -f error_box); error_box $pid $window; do sleep 0.05; done")
  sleep "$box_open"
  answered_at=$(now)
  xdotool windowactivate --sync "$box" key Return
  if wait_for 10 ended; then
    ended_at=$(now)
  else
    ended_at=""
  fi
  after_close=$(awk '$3 == "CLOSE" { closed = 1; next } closed && $3 != "ECHO" && $3 != "DEVICE" && $3 != "NOTE"' "$trace")
  if [ -z "$ended_at" ]; then
    echo "try $try: still running 10 s after the box was answered"
    kill -9 "$pid"
    failures=$((failures + 1))
  else
    total=$(seconds_between "$closed_at" "$ended_at")
    answer=$(seconds_between "$answered_at" "$ended_at")
    echo "try $try: ended $total s after the close, $answer s after the answer"
    if greater "$answer" "$limit"; then failures=$((failures + 1)); fi
  fi
  if [ -n "$after_close" ]; then
    echo "try $try: adapter events after CLOSE:"
    echo "$after_close"
    failures=$((failures + 1))
  fi
  wait "$pid" 2>/dev/null || true
  pid=""
done
echo "$((tries - failures)) of $tries tries ended within $limit s with nothing after CLOSE"
[ "$failures" -eq 0 ]
