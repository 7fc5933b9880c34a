#!/usr/bin/env bash
# Runs part K of N of a Qt Test executable: its test rows (function and data
# tag, as -datatags lists them) dealt out in turn, so that every row runs in
# exactly one part and the long suites run side by side under ctest -j.
#   run-part.sh TEST_BINARY K N
set -euo pipefail
bin=$1 part=$2 parts=$3

rows=()
while IFS= read -r line; do
  # "Class function" or "Class function tag"; the tag may hold blanks.
  rest=${line#* }
  fn=${rest%% *}
  if [ "$rest" = "$fn" ]; then
    rows+=("$fn")
  else
    rows+=("$fn:${rest#* }")
  fi
done < <("$bin" -datatags)

if [ ${#rows[@]} -eq 0 ]; then
  echo "run-part.sh: $bin lists no test rows" >&2
  exit 1
fi

mine=()
for i in "${!rows[@]}"; do
  if [ $((i % parts + 1)) -eq "$part" ]; then
    mine+=("${rows[$i]}")
  fi
done
[ ${#mine[@]} -eq 0 ] && { echo "part $part of $parts: no rows"; exit 0; }
exec "$bin" "${mine[@]}"
