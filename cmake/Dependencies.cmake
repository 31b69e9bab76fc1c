# Every third-party library comes from Debian's packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS serialization wserialization context)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GTest REQUIRED)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.1-c++)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbis ogg)
# The sound tests make their Ogg Vorbis files with the encoder.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc)
pkg_check_modules(CLIPPER REQUIRED IMPORTED_TARGET polyclipping)
if(HV3_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

find_path(LOKI_INCLUDE_DIR loki/Singleton.h REQUIRED)
find_library(LOKI_LIBRARY NAMES loki REQUIRED)
add_library(Loki::Loki UNKNOWN IMPORTED)
set_target_properties(Loki::Loki PROPERTIES
  IMPORTED_LOCATION "${LOKI_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${LOKI_INCLUDE_DIR}")
