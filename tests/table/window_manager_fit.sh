#!/bin/sh
# Runs the window-manager check of the table window on an X server of each
# screen size with openbox as the window manager.
# Usage: window_manager_fit.sh TEST_BINARY
set -u
bin=$1
tmp=$(mktemp -d)
status=0
cleanup() {
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    wm= xvfb=
}
trap 'cleanup; rm -rf "$tmp"' EXIT
for size in 640x480 800x600 1024x768 1280x1024 1366x768; do
    : >"$tmp/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$tmp/display" 2>/dev/null &
    xvfb=$!
    i=0
    while [ ! -s "$tmp/display" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done
    export DISPLAY=":$(cat "$tmp/display")"
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    # openbox is up once it names itself on the root window.
    i=0
    while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && [ $i -lt 1200 ]; do
        sleep 0.05
        i=$((i + 1))
    done
    echo "== $size"
    VELTORA_WM_CHECK=1 VELTORA_WM_PID=$wm QT_QPA_PLATFORM=xcb "$bin" --gtest_filter=WindowManager.* || status=1
    kill -CONT "$wm" 2>/dev/null
    cleanup
    wait 2>/dev/null
done
exit $status
