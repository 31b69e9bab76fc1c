#!/usr/bin/env bash
# Runs HV3Console on the example data: a fresh working directory examples/out/ holding the
# Media/ tree and the example scripts, which are passed as virtual paths ("./example.lua");
# then shows the log the tool wrote. Ends with the tool's exit code.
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
# Start-up preloads these folders; git keeps no empty folder, so make sure they exist.
mkdir -p "$out/Media/Descs/Detonations" "$out/Media/Descs/Effects"
cp "$here"/scripts/*.lua "$out/"

cd "$out"
status=0
"$tool" ./example.lua ./example.lua || status=$?
echo "--- HV3Console.log (exit code $status)"
cat HV3Console.log
echo
exit "$status"
