# Starting a virtual X server and the openbox window manager for the window
# tests. Sourced by the scripts beside it, which set `scratch` (a folder of
# their own) first and call stop_x_server when they end.

xvfb=""
wm=""

# Starts Xvfb on a free display and exports DISPLAY once it accepts clients.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  [ -s "$scratch/display" ] || { cat "$scratch/xvfb.log"; echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(cat "$scratch/display")"
  export QT_QPA_PLATFORM=xcb
  export XDG_RUNTIME_DIR=$scratch
}

# Starts openbox and waits until it manages the screen (it runs its
# start-up command then).
start_openbox() {
  openbox --sm-disable --config-file /dev/null --startup "touch $scratch/wm-ready" 2>"$scratch/openbox.log" &
  wm=$!
  for _ in $(seq 100); do [ -e "$scratch/wm-ready" ] && break; sleep 0.1; done
  [ -e "$scratch/wm-ready" ] || { cat "$scratch/openbox.log"; echo "openbox did not start" >&2; exit 1; }
}

stop_x_server() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  return 0
}
