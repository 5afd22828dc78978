#!/bin/sh
# Fails when a C++ file of ours differs from what clang-format makes of it.
#   check_format.sh [--fix]
set -eu
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null 2>&1 || { echo "check_format: clang-format is missing (Debian package clang-format)" >&2; exit 2; }
files=$(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  echo "$files" | xargs clang-format -i --style=file
  exit 0
fi
echo "$files" | xargs clang-format --dry-run --Werror --style=file
echo "check_format: $(echo "$files" | wc -l) files formatted"
