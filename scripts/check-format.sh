#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "clang-format is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
unformatted=$(git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run 2>&1 \
  | grep -o '^[^:]*\.\(cpp\|h\):' | sort -u | tr -d ':' || true)
if [ -n "$unformatted" ]; then
  echo "These files are not formatted (run: clang-format -i <file>):" >&2
  echo "$unformatted" >&2
  exit 1
fi
