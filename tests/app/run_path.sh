#!/bin/sh
# run_path.sh FOLDER|FILE...
# run_path.sh --install CMAKE BUILD
# Fails when a program or module (an ELF file with a dynamic section) below the
# folders or among the files carries a run path element that the dynamic loader
# takes relative to the working folder: an empty element, or a relative one
# without $ORIGIN. Libraries of whatever folder the player starts the game from
# would be loaded. With --install the build is installed into a temporary prefix
# first, and the install is checked. Exit 77 (skipped) when nothing is built.
if [ "$1" = --install ]; then
  cmake=$2 build=$3
  prefix=$(mktemp -d) || exit 1
  trap 'rm -rf "$prefix"' EXIT
  "$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
  rm -f "$prefix.log"
  set -- "$prefix"
fi

# File names and run paths are taken whole, one a line.
IFS='
'
checked=0
status=0
files=$(find "$@" -type f \( -perm -u=x -o -name '*.so' -o -name '*.so.*' \) ! -name '*.o' 2>/dev/null)
for file in $files; do
  dynamic=$(readelf -d "$file" 2>/dev/null) || continue
  checked=$((checked + 1))
  paths=$(printf '%s\n' "$dynamic" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
  for path in $paths; do
    # One line per element; a leading, trailing or doubled colon is an empty one.
    printf '%s\n' "$path" | tr ':' '\n' | {
      bad=0
      while IFS= read -r element; do
        case "$element" in
          /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
          *) echo "$file: run path $path holds the element \"$element\", taken from the working folder"; bad=1 ;;
        esac
      done
      exit $bad
    } || status=1
  done
done
if [ $checked -eq 0 ]; then
  echo "skipped: no program or module in $*"
  exit 77
fi
echo "$checked programs and modules checked"
exit $status
