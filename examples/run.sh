#!/usr/bin/env bash
# Runs HV3Console on the example data: a fresh working directory examples/out/ holding the
# Media/ tree, the game data examples/make-media.py makes from the tests' fixtures and the
# example scripts, which are passed as virtual paths ("./example.lua"). The tool runs twice and
# shows its log each time; the second run must leave every file of the first as it was. Ends
# with the first failing exit code.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: examples/run.sh <path to HV3Console>" >&2
  exit 2
fi
tool=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
out="$here/out"

rm -rf "$out"
mkdir -p "$out"
cp -R "$here/Media" "$out/"
python3 "$here/make-media.py" "$out/Media"
cp "$here"/scripts/*.lua "$out/"

cd "$out"
# Every file but the log, with its checksum.
files() {
  find . -type f ! -name HV3Console.log -print0 | sort -z | xargs -0 sha256sum
}
status=0
for run in 1 2; do
  code=0
  "$tool" ./example.lua || code=$?
  echo "--- HV3Console.log of run $run (exit code $code)"
  cat HV3Console.log
  echo
  if [ "$status" -eq 0 ]; then status=$code; fi
  if [ "$run" -eq 1 ]; then first=$(files); fi
done
if changed=$(diff <(echo "$first") <(files)); then
  echo "example: the second run changed no byte of the $(echo "$first" | wc -l) files of the first"
else
  echo "example: the second run changed these files:"
  echo "$changed"
  if [ "$status" -eq 0 ]; then status=1; fi
fi
exit "$status"
