#!/usr/bin/env bash
# The README's example run on the built tool: examples/run.sh must succeed (it fails when the
# second run changes a file of the first), every step must have reported, and the only failure
# in the logs is the one the example plans (an unknown desc kind, once a run).
#   check-example-run.sh <path to HV3Console>
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
log=$("$here/../../examples/run.sh" "$1" 2>&1)
status=$?
echo "$log"
[ "$status" -eq 0 ] || { echo "FAILED: examples/run.sh ended with $status"; exit 1; }
for line in \
  "example: read the XML files back and re-saved 6" \
  "example: read the binary files back and re-saved 6" \
  "example: saved it as binary units/tank.mdl, that as XML units/tank_copy.xmdl; re-saved both" \
  "example: particle system fx/smoke.psy: 1 emitter" \
  "mission script: PostCreate sees" \
  "example: mission bridgehead holds 6 objects" \
  "example: rebuilt the list of single-player missions" \
  "example: the second run changed no byte"; do
  grep -qF "$line" <<<"$log" || { echo "FAILED: no line \"$line\""; exit 1; }
done
errors=$(grep -c "Error\|exception" <<<"$log")
[ "$errors" -eq 2 ] || { echo "FAILED: $errors error lines, the example plans 2"; exit 1; }
