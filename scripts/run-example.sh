#!/usr/bin/env bash
# Installs what is missing, builds the tool and runs it on the example data in examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target HV3Console
examples/run.sh "$PWD/build/Applications/HV3Console"
