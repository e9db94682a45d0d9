#!/usr/bin/env bash
# A screen-reader user's session: the desktop program on a private X server and a private session
# bus with the accessibility bus, the simulated reader on loopback, and atspi_drive.py, which
# connects, runs an inventory and reads a tag through the accessibility interface alone.
# Usage: atspi_session_test.sh PROGRAM SIMULATOR
set -euo pipefail
program=$1
simulator=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb_pid="" sim_pid=""
stop() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  stop "$sim_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "atspi session: $*" >&2
  for log in sim app; do
    [ -s "$work/$log.log" ] && { echo "--- $log" >&2; tail -n 30 "$work/$log.log" >&2; }
  done
  exit 1
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

# The simulator listens on a port of the system's choosing, not the readers' port 10001: the
# connection dialog is given it as HOST:PORT.
"$simulator" --tcp 127.0.0.1:0 >"$work/sim.log" 2>&1 &
sim_pid=$!
address=""
for _ in $(seq 100); do
  address=$(sed -n 's/^Listening on \(127\.0\.0\.1:[0-9][0-9]*\)$/\1/p' "$work/sim.log")
  [ -n "$address" ] && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$address" ] || fail "the simulator did not listen"
[ "${address##*:}" != 10001 ] || fail "the simulator took the default port; the test needs another"

mkdir -m 700 "$work/runtime"
# Inside the private session bus: the accessibility bus starts on demand, the program registers
# on it (always, not only when a screen reader announced itself), the driver finds it there.
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
export TAGBENCH_ATSPI_PROGRAM="$program" TAGBENCH_ATSPI_ADDRESS="$address"
export TAGBENCH_ATSPI_DRIVER="$here/atspi_drive.py" TAGBENCH_ATSPI_LOG="$work/app.log"
# Debian's Python carries pyatspi; a Python of another installation on the PATH does not.
dbus-run-session -- bash -c '
  set -euo pipefail
  "$TAGBENCH_ATSPI_PROGRAM" >"$TAGBENCH_ATSPI_LOG" 2>&1 &
  app=$!
  status=0
  timeout 90 /usr/bin/python3 "$TAGBENCH_ATSPI_DRIVER" "$TAGBENCH_ATSPI_ADDRESS" || status=$?
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  exit "$status"
' || fail "the session through the accessibility bus failed"
echo "atspi session: passed"
