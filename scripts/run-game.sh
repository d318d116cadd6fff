#!/usr/bin/env bash
# Starts the game from a build folder. Without a display, it starts under Xvfb.
set -euo pipefail
build=${1:-build}
prog="$build/src/app/Veltora"
if [ ! -x "$prog" ]; then
  echo "run-game: $prog is not built yet" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-game: no display; starting under Xvfb" >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$prog"
fi
exec "$prog"
