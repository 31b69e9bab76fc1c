#!/usr/bin/env bash
# Fuzzes every input reader for a bounded time: builds the libFuzzer targets with clang in
# build-fuzz/ (one per folder of tests/data/malformed/), runs each for the given seconds
# (default 600) on a corpus seeded from the test data, and copies what it finds (crashes,
# leaks, time-outs) into tests/data/malformed/<format>/ as crash-*, where the malformed-input
# test picks them up. HV3_JOBS targets run at once (default 1, each on one core).
#   scripts/fuzz.sh [seconds] [format...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
scripts/install-deps.sh
jobs=${HV3_JOBS:-1}
malformed=tests/data/malformed
formats=("$@")
if [ ${#formats[@]} -eq 0 ]; then
  for dir in "$malformed"/*/; do formats+=("$(basename "$dir")"); done
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHV3_FUZZ=ON -DHV3_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzzers

# Decodes a .hex file (hex pairs, "quoted" ASCII, # comments) into its bytes.
decode_hex() {
  python3 scripts/hextext.py "$1"
}

# Seeds: the format's malformed inputs, plus the good files the tests read.
seed() {
  local format=$1 corpus=$2 file
  local sources=("$malformed/$format"/*)
  case $format in
    binary-archive) sources+=(tests/data/archives/binary/*.hex) ;;
    xml-archive) sources+=(tests/data/archives/xml/*.xml) ;;
    binary-desc | xml-desc) sources+=("$malformed"/binary-desc/* "$malformed"/xml-desc/*) ;;
    zip-package) sources+=(tests/data/Zip/*.pack) ;;
  esac
  for file in "${sources[@]}"; do
    [ -f "$file" ] || continue
    if [[ $file == *.hex ]]; then
      decode_hex "$file" >"$corpus/$(basename "$file" .hex)"
    else
      cp "$file" "$corpus/"
    fi
  done
}

fuzz() {
  local format=$1
  local work=build-fuzz/runs/$format
  mkdir -p "$work/corpus" "$work/finds"
  seed "$format" "$work/corpus"
  echo "fuzzing $format for $seconds s"
  # Each target writes its scratch files under TMPDIR: keep them in memory where possible.
  TMPDIR=$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}" ) \
  ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/tests/fuzz-$format" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$work/finds/" \
    "$work/corpus" >"$work/log.txt" 2>&1 || true
  # The last status line: executions, coverage, corpus, crashes so far.
  grep -E '^#[0-9]+:' "$work/log.txt" | tail -1 | sed "s/^/$format: /"
  local find name
  for find in "$work"/finds/*; do
    [ -f "$find" ] || continue
    name=$(basename "$find")
    [[ $name == crash-* ]] || name=crash-$name
    if [ ! -e "$malformed/$format/$name" ]; then
      cp "$find" "$malformed/$format/$name"
      echo "$format: new find $malformed/$format/$name (log: $work/log.txt)"
    fi
  done
}

running=0
for format in "${formats[@]}"; do
  fuzz "$format" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait
