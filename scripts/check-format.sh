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
# One run over the whole tree; only when it fails, name the files one by one.
if git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror >/dev/null 2>&1; then
  exit 0
fi
echo "These files are not formatted, or clang-format cannot read them (run: clang-format -i <file>):" >&2
failed=$(git ls-files -z '*.cpp' '*.h' | xargs -0 -r -n 16 -P "$(nproc)" sh -c \
  'for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh | sort)
echo "$failed" >&2
for file in $failed; do
  clang-format --dry-run --Werror "$file" 2>&1 | grep -m1 'not support' >&2 && break
done
exit 1
