#pragma once
#include <cstdint>

namespace map {

// A number naming one state of some geometry, never 0 and never handed out twice in a process:
// an owner takes a new one whenever its geometry may have changed, so that whoever copied the
// geometry under a stamp knows the copy is still good while the stamp stays.
std::uint64_t NewGeometryStamp();

} // namespace map
