#!/usr/bin/env bash
# Starts a desktop program on a private X server and waits until its main window is mapped.
# Usage: window-check.sh TITLE PROGRAM [ARGS...]   (exit 0 once a window named TITLE shows)
set -euo pipefail
title=$1; shift
work=$(mktemp -d)
xvfb_pid="" app_pid=""
# Runs under `set -e`: a stopped process's exit status must not end the clean-up half way.
stop() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  stop "$app_pid"
  stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd picks a free display number and writes it once the server accepts clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "window-check: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# A fresh home keeps the operator's own settings out of the check.
HOME="$work" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$@" >"$work/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 150); do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    echo "window-check: $1 ended before showing its window" >&2; cat "$work/app.log" >&2; exit 1
  fi
  if xwininfo -root -tree 2>/dev/null | grep -Fq "\"$title\""; then
    geometry=$(xwininfo -root -tree | grep -F "\"$title\"" | head -n1 | sed 's/.*: (.*)  *//')
    echo "window-check: \"$title\" shown ($geometry)"
    exit 0
  fi
  sleep 0.1
done
echo "window-check: no window \"$title\" within 15 s" >&2; cat "$work/app.log" >&2; exit 1
