#!/usr/bin/env bash
# Installs what is missing, checks the formatting, then builds everything once under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test on that build: the unit
# tests, the end-to-end tests of the built tool and the example run, and each benchmark program
# once at its smallest size (measure with a plain build, see README.md).
#
# The build is the cheap one that still shows where a fault is: clang (half gcc's compile time
# here) linking with lld, no optimisation, line tables only for debug information, the engine's
# libraries shared (each of the thirty-odd programs links against them instead of copying them).
# Like every build it compiles the sources in batches behind a precompiled header per target
# (CMakeLists.txt); the test Includes compiles on its own each source that may compile only
# thanks to its batch. HV3_JOBS limits the parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
jobs=${HV3_JOBS:-$(nproc)}

# A build folder configured for another compiler is configured afresh: CMake would otherwise
# drop the options below along with the cache it deletes on such a change.
if ! grep -qs '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' build-asan/CMakeCache.txt; then
  rm -rf build-asan/CMakeCache.txt build-asan/CMakeFiles
fi
cmake -S . -B build-asan -G Ninja -DHV3_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DHV3_SHARED_LIBS=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
