#!/usr/bin/env bash
# Start-up of the game against a bare Qt main window with a menu bar and a status
# bar, alternately, under Xvfb: the medians of the time until the main window
# maps and of the memory (resident set) a moment after that, and the two ratios.
#   bench/startup/compare.sh [BUILD] [RUNS]      (defaults: build-release, 7)
# The bare window takes the game's window size, so that both hold the same
# backing store. CPU is the program's CPU time until the map (all threads): it
# moves little with the machine's load, unlike the time.
# Environment: STARTUP_GAME (another build's program, for a before/after figure),
# STARTUP_SETTLE_MS (default 1500), STARTUP_SCREEN (default 1280x1024x24).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-release}
runs=${2:-7}
settle=${STARTUP_SETTLE_MS:-1500}
screen=${STARTUP_SCREEN:-1280x1024x24}
timer="$build/bench/startup/startup_map_timer"
bare="$build/bench/startup/startup_bare_window"
game=${STARTUP_GAME:-$build/src/app/Veltora}
for f in "$timer" "$bare" "$game"; do
  [ -x "$f" ] || { echo "compare: $f is not built (cmake --build $build)" >&2; exit 1; }
done

work=$(mktemp -d)
# A free display of Xvfb's own choosing; no reset when the last program leaves.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
cleanup() { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; [ -n "${STARTUP_KEEP:-}" ] || rm -rf "$work"; }
trap cleanup EXIT
trap 'echo "compare: failed at line $LINENO" >&2; tail -n 5 "$work"/*.log >&2' ERR
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(head -n1 "$work/display")"

# A player's first start, but with its settings kept from one run to the next
# (a warm start, as every start after the first): a home of its own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
       XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run" DISPLAY="$display" QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

measure() { "$timer" "$settle" "$@" 2>>"$work/programs.log"; }
# The first start writes the settings store and gives the window's size.
first=$(measure "$game")
export BARE_WINDOW_SIZE=$(sed -n 's/.*size=\([0-9]*x[0-9]*\).*/\1/p' <<<"$first")
measure "$bare" >/dev/null
for i in $(seq "$runs"); do
  measure "$bare" | sed 's/^/bare /' >>"$work/results"
  measure "$game" | sed 's/^/game /' >>"$work/results"
done

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
field() { grep "^$1 " "$work/results" | sed -n "s/.*$2=\([0-9.]*\).*/\1/p" | median; }
bare_ms=$(field bare map_ms); game_ms=$(field game map_ms)
bare_kb=$(field bare rss_kb); game_kb=$(field game rss_kb)
bare_cpu=$(field bare cpu_ms); game_cpu=$(field game cpu_ms)
awk -v r="$runs" -v s="$BARE_WINDOW_SIZE" -v bm="$bare_ms" -v gm="$game_ms" -v bk="$bare_kb" -v gk="$game_kb" \
    -v bc="$bare_cpu" -v gc="$game_cpu" 'BEGIN {
  printf "medians of %d alternating runs, windows of %s\n", r, s
  printf "%-14s %12s %12s %12s\n", "", "window (ms)", "CPU (ms)", "memory (MB)"
  printf "%-14s %12.1f %12.1f %12.1f\n", "bare window", bm, bc, bk / 1024
  printf "%-14s %12.1f %12.1f %12.1f\n", "Veltora", gm, gc, gk / 1024
  printf "%-14s %11.2fx %11.2fx %11.2fx\n", "ratio", gm / bm, gc / bc, gk / bk
}'
