#!/bin/sh
# Runs the real program's desktop checks on an X server with openbox as the
# window manager. Usage: desktop_turn.sh TEST_BINARY [ITS ARGUMENTS]
set -u
bin=$1
shift
tmp=$(mktemp -d)
. "$(dirname "$0")/../support/desktop.sh"
trap 'stop_desktop; rm -rf "$tmp"' EXIT
start_desktop 1024x768 || exit 1
VELTORA_DESKTOP_CHECK=1 "$bin" "$@" || { status=$?; desktop_report; exit $status; }
