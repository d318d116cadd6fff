#!/bin/sh
# run_path.sh PROGRAM: fails when the program's run path names a folder the
# dynamic loader would take relative to the working folder (an empty element,
# or a relative one without $ORIGIN): libraries of whatever folder the player
# starts it from would be loaded. Exit 77 (skipped) when the program is not built.
program=$1
if [ ! -f "$program" ]; then
  echo "skipped: $program is not built"
  exit 77
fi
dynamic=$(readelf -d "$program") || exit 1
paths=$(printf '%s\n' "$dynamic" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
status=0
for path in $paths; do
  # One line per element; a leading, trailing or doubled colon is an empty one.
  printf '%s\n' "$path" | tr ':' '\n' | {
    bad=0
    while IFS= read -r element; do
      case "$element" in
        /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
        *) echo "$program: run path $path holds the element \"$element\", taken from the working folder"; bad=1 ;;
      esac
    done
    exit $bad
  } || status=1
done
exit $status
