# The libraries of the layout are static, or shared with HV3_SHARED_LIBS: the test command's
# sanitizer build links about thirty programs (tests, benchmarks, the tool), and linking each
# against static libraries copied the whole engine into every one of them.
option(HV3_SHARED_LIBS "Build the layout's libraries as shared libraries" OFF)
if(HV3_SHARED_LIBS)
  set(HV3_LIBRARY_TYPE SHARED)
else()
  set(HV3_LIBRARY_TYPE STATIC)
endif()

# hv3_note_shared_library(<library>)
# Keeps the names of the layout's libraries built shared in the global property
# HV3_SHARED_LIBRARIES: the end-to-end tests run a copy of the tool with them.
function(hv3_note_shared_library name)
  if(HV3_LIBRARY_TYPE STREQUAL "SHARED")
    set_property(GLOBAL APPEND PROPERTY HV3_SHARED_LIBRARIES ${name})
  endif()
endfunction()

# hv3_library(<name> [EXCLUDE <subfolder>...] [DEPS <target>...])
# One static library per layout folder: every .cpp below the current source folder,
# except those in sub-folders that are libraries of their own.
function(hv3_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
  # A source that includes an implementation file of boost's (.ipp, no include guard) is
  # compiled alone in a unity build.
  foreach(source IN LISTS sources)
    file(STRINGS ${source} ipp REGEX "^#include <boost/.*\\.ipp>" LIMIT_COUNT 1)
    if(ipp)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  if(sources)
    add_library(${name} ${HV3_LIBRARY_TYPE} ${sources})
    hv3_note_shared_library(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    hv3_precompile_headers(${name})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# hv3_tests(<name> <folder below tests/> [EXCLUDE <subfolder>...] [SHARED <file>...]
#           [PCH_FROM <test program>] DEPS <target>...)
# One test program per library, made of every .cpp below the folder but the SHARED ones,
# which a library of their own (among the DEPS) holds for other programs too. PCH_FROM names a
# test program compiled with the same flags (the same macros and include folders: programs
# over the engine and above) whose precompiled header this one reads rather than build its own.
function(hv3_tests name folder)
  cmake_parse_arguments(ARG "" "PCH_FROM" "EXCLUDE;SHARED;DEPS" ${ARGN})
  set(dir "${PROJECT_SOURCE_DIR}/tests/${folder}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${dir}/${sub}/")
  endforeach()
  foreach(file IN LISTS ARG_SHARED)
    list(REMOVE_ITEM sources "${dir}/${file}")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_PCH_FROM AND HV3_PRECOMPILE)
    target_precompile_headers(${name} REUSE_FROM ${ARG_PCH_FROM})
  else()
    hv3_precompile_headers(${name} TESTS)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE HV3_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  hv3_add_gtest(${name} unit)
endfunction()

# hv3_add_gtest(<test program> <label> [TIMEOUT <seconds>] [COST <weight>])
# Runs a GoogleTest program as HV3_TEST_SHARDS tests, each one process running its share of
# the program's tests (GoogleTest's own sharding): a process per test would cost more to start
# than most tests take. One test alone: <program> --gtest_filter=<Suite.Name>. CTest starts the
# costliest tests first (COST, when it has not timed them yet), so that a long one does not run
# alone at the end.
set(HV3_TEST_SHARDS 4 CACHE STRING "Processes each test program is split into under CTest")
function(hv3_add_gtest name label)
  cmake_parse_arguments(ARG "" "TIMEOUT;COST" "" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  math(EXPR last "${HV3_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}.${shard} COMMAND ${name})
    set_tests_properties(${name}.${shard} PROPERTIES LABELS ${label} TIMEOUT ${ARG_TIMEOUT}
      COST ${ARG_COST}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${HV3_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# hv3_add_benchmark_smoke_tests(<folder>)
# Every program the folder defines runs once under CTest with HV3_BENCHMARK_SMOKE set: each of
# its benchmarks once, at its smallest size (benchmarks/Support/Smoke.h). One that crashes,
# throws, reports an error or hangs fails the test command. A program added to the folder is
# picked up with no more to do.
function(hv3_add_benchmark_smoke_tests folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      add_test(NAME ${target}.smoke COMMAND ${target})
      set_tests_properties(${target}.smoke PROPERTIES LABELS benchmark TIMEOUT 300
        ENVIRONMENT HV3_BENCHMARK_SMOKE=1)
    endif()
  endforeach()
endfunction()

# hv3_precompile_headers(<target> [TESTS])
# Parsing the standard library, boost and GoogleTest took a third of each compile; with
# HV3_PRECOMPILE every target reads them from a precompiled header instead. Only third-party headers that
# register no archive are listed, so a source sees no declaration it would not see without
# them (the archive headers must still precede an export in the source itself).
set(HV3_PRECOMPILED_HEADERS
  <algorithm> <cmath> <cstddef> <cstdint> <cstring> <functional> <limits> <map> <memory> <set>
  <sstream> <string> <utility> <vector>
  <boost/archive/archive_exception.hpp> <boost/format.hpp> <boost/intrusive_ptr.hpp>
  <boost/serialization/access.hpp> <boost/serialization/base_object.hpp>
  <boost/serialization/nvp.hpp> <boost/serialization/split_member.hpp>
  <boost/serialization/string.hpp> <boost/serialization/vector.hpp>)
function(hv3_precompile_headers target)
  if(NOT HV3_PRECOMPILE)
    return()
  endif()
  cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
  set(headers ${HV3_PRECOMPILED_HEADERS})
  if(ARG_TESTS)
    list(APPEND headers <filesystem> <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
