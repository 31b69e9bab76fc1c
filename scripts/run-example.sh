#!/usr/bin/env bash
# Installs what is missing, builds the tool and runs it on the example data in examples/.
#
# The tool alone is built, in build-example/, the quick way: clang (half gcc's compile time here)
# linking with lld, without optimisation (the example's data is small) and with line tables
# only for debug information, its sources in the batches and behind the precompiled headers
# every build uses (CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# A build folder configured for another compiler is configured afresh: CMake would otherwise
# drop the options below along with the cache it deletes on such a change.
if ! grep -qs '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' build-example/CMakeCache.txt; then
  rm -rf build-example/CMakeCache.txt build-example/CMakeFiles
fi
cmake -S . -B build-example -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DHV3_BENCHMARKS=OFF
cmake --build build-example -j "$(nproc)" --target HV3Console
examples/run.sh "$PWD/build-example/Applications/HV3Console"
