#!/usr/bin/env bash
# Kills a writing store with kill -9 at random moments, then checks the file: SQLite's
# integrity check, every acknowledged write present, every group of writes whole.
#
#   bench/store_kill_loop.sh [BUILD_DIR] [KILLS] [FOLDER]
#
# FOLDER (default: a fresh temporary folder, removed at the end) holds the store and
# the list of acknowledged writes. Exit status 1 when any check failed.
set -euo pipefail

build=${1:-build}
kills=${2:-200}
writer="$build/bench/store_crash_writer"
[[ -x "$writer" ]] || { echo "build $writer first (cmake --build $build --target store_crash_writer)" >&2; exit 2; }

if [[ -n "${3:-}" ]]; then
  folder=$3
  mkdir -p "$folder"
else
  folder=$(mktemp -d "${TMPDIR:-/tmp}/veltora-kill-XXXXXX")
  trap 'rm -rf "$folder"' EXIT
fi
store="$folder/store"
acks="$folder/acks"
mkdir -p "$store"
: >"$acks"

failed=0
for ((k = 1; k <= kills; k++)); do
  "$writer" write "$store" "$k" >>"$acks" 2>>"$folder/writer.log" &
  pid=$!
  # A random moment between 20 and 420 ms into the run.
  sleep "$(printf '0.%03d' $((20 + RANDOM % 400)))"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  if ! grep -E "^[SG] $k " "$acks" >"$folder/run-acks"; then :; fi
  if ! "$writer" check "$store" "$folder/run-acks" >"$folder/check.log" 2>&1; then
    echo "kill $k: check failed" >&2
    cat "$folder/check.log" >&2
    failed=$((failed + 1))
  fi
done

echo "after $kills kills: final check of every acknowledged write"
if ! "$writer" check "$store" "$acks"; then
  failed=$((failed + 1))
fi
echo "kills: $kills, failed checks: $failed"
[[ $failed -eq 0 ]]
