#!/bin/sh
# Fails when a program defines any function or data that a library defines
# out of line, i.e. when code of that library was linked into the program.
# Inline and template code (weak symbols) is shared by headers and not counted.
#   no_shared_symbols.sh LIBRARY.a PROGRAM
set -eu
lib=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
nm -P -g --defined-only "$lib" 2>/dev/null | awk 'NF >= 2 && $2 ~ /^[TDBR]$/ { print $1 }' | sort -u >"$work/lib"
nm -P --defined-only "$program" | awk 'NF >= 2 { print $1 }' | sort -u >"$work/program"
if [ ! -s "$work/lib" ]; then
  echo "no symbols read from $lib" >&2
  exit 1
fi
comm -12 "$work/lib" "$work/program" >"$work/shared"
if [ -s "$work/shared" ]; then
  echo "$program holds $(wc -l <"$work/shared") symbols of $lib, e.g.:" >&2
  head -20 "$work/shared" | c++filt >&2
  exit 1
fi
echo "$program: none of the $(wc -l <"$work/lib") symbols of $lib"
