#!/usr/bin/env bash
# Fails, naming the files, when a C or C++ source of the project is not as
# clang-format (with the project's .clang-format) would write it. Run
# "scripts/check_format.sh --fix" to rewrite them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h' 2>/dev/null ||
  find . -path ./build\* -prune -o \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! clang-format --dry-run -Werror "${files[@]}" 2>"$report"; then
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' "$report" | cut -d: -f1 | sort -u |
    sed 's/^/not formatted: /' >&2
  echo "Run scripts/check_format.sh --fix, then look at the change." >&2
  exit 1
fi
echo "formatting: all files as .clang-format writes them"
