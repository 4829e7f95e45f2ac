#!/bin/sh
# Checks the layout of the lines this branch changed, against the point where
# it left main (or the commit given), with the repository's .clang-format.
# Lines nobody touched are not looked at, so no one has to reformat files
# others are editing.
#   tests/tools/check_format.sh [base-commit]
set -eu
cd "$(dirname "$0")/../.."
base=${1:-}
if [ -z "$base" ]; then
  if ! git rev-parse --verify -q main >/dev/null 2>&1; then
    echo "format: no main branch to compare with; nothing checked"
    exit 0
  fi
  base=$(git merge-base HEAD main)
fi
if ! command -v git-clang-format >/dev/null 2>&1; then
  echo "format: git-clang-format is missing (Debian package clang-format)" >&2
  exit 1
fi
# Files added or edited since the base; a file only moved keeps its layout.
files=$(git diff --name-only --diff-filter=AM -M "$base" -- '*.cpp' '*.h')
if [ -z "$files" ]; then
  echo "format: no changed C++ files"
  exit 0
fi
# shellcheck disable=SC2086  # one path a word: the tree has no blanks in names
out=$(git clang-format --diff --extensions cpp,h "$base" -- $files 2>&1) || true
case "$out" in
  "" | *"no modified files to format"* | *"did not modify any files"*)
    echo "format: the changed lines follow .clang-format"
    exit 0
    ;;
esac
printf '%s\n' "$out"
echo "format: lay the changed lines out with: git clang-format $base" >&2
exit 1
