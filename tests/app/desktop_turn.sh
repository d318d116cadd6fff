#!/bin/sh
# Runs the real program's desktop checks on an X server with openbox as the
# window manager. Usage: desktop_turn.sh TEST_BINARY
set -u
bin=$1
tmp=$(mktemp -d)
cleanup() {
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
i=0
while [ ! -s "$tmp/display" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
export DISPLAY=":$(cat "$tmp/display")"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# openbox is up once it names itself on the root window.
i=0
while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && [ $i -lt 200 ]; do
    sleep 0.05
    i=$((i + 1))
done
VELTORA_DESKTOP_CHECK=1 "$bin"
