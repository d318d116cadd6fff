#!/bin/sh
# Runs the window-manager check of the table window on an X server of each
# screen size with openbox as the window manager.
# Usage: window_manager_fit.sh TEST_BINARY
set -u
bin=$1
tmp=$(mktemp -d)
status=0
. "$(dirname "$0")/../support/desktop.sh"
trap 'stop_desktop; rm -rf "$tmp"' EXIT
for size in 640x480 800x600 1024x768 1280x1024 1366x768; do
    echo "== $size"
    if ! start_desktop "$size"; then
        status=1
        stop_desktop
        wait 2>/dev/null
        continue
    fi
    if ! VELTORA_WM_CHECK=1 VELTORA_WM_PID=$wm QT_QPA_PLATFORM=xcb "$bin" --gtest_filter=WindowManager.*; then
        status=1
        desktop_report
    fi
    kill -CONT "$wm" 2>/dev/null
    stop_desktop
    wait 2>/dev/null
done
exit $status
