#!/usr/bin/env bash
# Fails when a C++ file in the tree differs from what clang-format makes of it (the root
# .clang-format), and names the files. `bash scripts/check-format.sh --fix` formats them.
# Usage: scripts/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
# Tracked files and new ones not ignored, so that a file not yet committed counts too.
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
  'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' \
  'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
if [ "${1:-}" = --fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format -i
  exit 0
fi
# clang-format names each file that differs in its "FILE:LINE:COLUMN: error:" lines.
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc)" -n 50 clang-format --dry-run -Werror 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ ${#unformatted[@]} -gt 0 ]; then
  printf '%s: not formatted\n' "${unformatted[@]}"
  echo "${#unformatted[@]} file(s) differ from clang-format; bash scripts/check-format.sh --fix formats them"
  exit 1
fi
