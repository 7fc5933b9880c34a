#!/usr/bin/env bash
# Fails when a C++ file of the tree does not follow .clang-format, naming the
# files; `scripts/check-format.sh --fix` formats them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing (scripts/install-deps.sh installs it)"; exit 1; }

mapfile -t files < <(find app browser core courses history portal store ui update bench tests tools \
  -name '*.cpp' -o -name '*.h' | sort)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One run over the whole tree: its warnings name each file that differs.
mapfile -t bad < <(clang-format --dry-run "${files[@]}" 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: .*/\1/p' | sort -u)
if [ "${#bad[@]}" -gt 0 ]; then
  printf '%s: not formatted as .clang-format says (scripts/check-format.sh --fix)\n' "${bad[@]}"
  exit 1
fi
echo "format: every C++ file follows .clang-format"
