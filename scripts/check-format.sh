#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it, or when
# clang-format cannot format it at all (it takes some headers for Objective-C and then
# refuses them: such a file must fail too, not pass unchecked).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "clang-format is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
status=0
report=$(git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror 2>&1) || status=$?
if [ "$status" -ne 0 ]; then
  echo "These files are not formatted, or clang-format cannot read them (run: clang-format -i <file>):" >&2
  echo "$report" | grep -E 'error|not support' | grep -o '^[^ ]*' | sort -u >&2 || true
  echo "$report" | grep -E 'not support' | head -n 5 >&2 || true
  exit 1
fi
