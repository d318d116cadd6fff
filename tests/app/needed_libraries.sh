#!/bin/sh
# needed_libraries.sh PROGRAM LIBRARY...: fails when the program names one of
# the libraries (by the name before ".so") as NEEDED, so that the dynamic
# loader maps it at start-up. Exit 77 (skipped) when the program is not built.
program=$1
shift
if [ ! -f "$program" ]; then
  echo "skipped: $program is not built"
  exit 77
fi
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p') || exit 1
[ -n "$needed" ] || { echo "no NEEDED entries read from $program"; exit 1; }
status=0
for library in "$@"; do
  if printf '%s\n' "$needed" | grep -q "^$library\.so"; then
    echo "$program loads $library at start-up"
    status=1
  fi
done
exit $status
