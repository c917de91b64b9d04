# shellcheck shell=bash
# Sourced by the scripts that start X servers of their own (test, run) and by those that run test
# programs under Wine (wine-exec, fuzz), which may run long after the scripts/test that recorded
# its X display has ended and taken that display with it.

# kv_display_shared <build folder>: whether the programs of the build folder have one X display
# to share beside its one Wine server: DISPLAY is set, or the display scripts/test recorded in the
# build folder is still served by the X server it started, and answers.
kv_display_shared() {
  [ -n "${DISPLAY:-}" ] && return 0
  kv_display_owned "$1" && xdpyinfo -display "$(cat "$1/wine/display")" >/dev/null 2>&1
}

# kv_display_owned <build folder>: whether the X server scripts/test recorded beside the display
# still listens on it. A display number goes back to the machine when its server ends (or a run is
# killed before it could forget the number): a display alive under that number may be another
# run's, whose Wine server drives its windows.
kv_display_owned() {
  local server number socket
  server=$(cat "$1/wine/display.server" 2>/dev/null) && number=$(cat "$1/wine/display" 2>/dev/null) ||
    return 1
  socket=$(awk -v path="/tmp/.X11-unix/X${number#:}" '$8 == path { print $7; exit }' /proc/net/unix)
  [ -n "$socket" ] && find "/proc/$server/fd" -lname "socket:\[$socket\]" 2>/dev/null | grep -q .
}

# kv_display <build folder>: when DISPLAY is not set, sets and exports it to the display that
# scripts/test recorded in the build folder while that display is alive, else to an Xvfb of this
# script's own, ended when the script exits, once the Wine programs it served have ended. Fails
# when no X server starts.
kv_display() {
  [ -z "${DISPLAY:-}" ] || return 0
  local wine="$1/wine"
  if kv_display_shared "$1"; then
    DISPLAY=$(cat "$wine/display")
    export DISPLAY
    return 0
  fi
  local raw
  raw=$(mktemp)
  kv_xvfb "$raw"
  kv_display_pid=$kv_xvfb_pid
  kv_display_wine=$wine
  trap kv_display_end EXIT
  rm -f "$raw"
  [ -n "$kv_xvfb_display" ] || { echo "the X server (Xvfb) did not start" >&2; return 1; }
  DISPLAY=$kv_xvfb_display
  export DISPLAY
}

# kv_xvfb <file>: starts an Xvfb of our own, which names its display in <file> once it is ready,
# and waits for that: a loaded machine can delay it for long, and the bound only ends a wait on a
# server that hangs. Sets kv_xvfb_pid to the server's pid and kv_xvfb_display to its display
# (":N"), empty when the server did not start.
# The server never resets: by default it does whenever its last client leaves, and puts the
# pointer back in the middle of the screen. A display of our own often has no client between two
# (a test's xdotool moving the pointer before the program under test has a window, the road's
# programs one after the other), and a reset there undid what the one before had done.
kv_xvfb() {
  Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$1" 2>/dev/null &
  kv_xvfb_pid=$!
  for _ in $(seq 1200); do
    [ -s "$1" ] || ! kill -0 "$kv_xvfb_pid" 2>/dev/null && break
    sleep 0.1
  done
  kv_xvfb_display=
  [ -s "$1" ] && kv_xvfb_display=":$(head -n 1 "$1")"
  return 0
}

# Ends the X server kv_display started. Wine's own processes (the desktop among them) keep the
# display they started on: the Wine server must end first, or the next program joining it would
# find its desktop on a display that is gone.
kv_display_end() {
  WINEPREFIX="$kv_display_wine/prefix" "$(dirname "$(cat "$kv_display_wine/loader")")/wineserver" -w 2>/dev/null
  kill "$kv_display_pid" 2>/dev/null
}
