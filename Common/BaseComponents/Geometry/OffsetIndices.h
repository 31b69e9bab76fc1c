#pragma once
#include <cstddef>
#include <cstdint>

namespace geometry {

// Writes count indices, each the input index plus base, for appending the index lists of
// several meshes into one buffer. Sums above 65535 wrap; callers keep them below.
void OffsetIndices(std::uint16_t* output, const std::uint16_t* input, std::uint16_t base,
                   std::size_t count);

} // namespace geometry
