/*
 * Shifts 16-bit indices by a base: the sum is formed in int, then narrowed to 16 bits.
 */
#include "Common/BaseComponents/Geometry/OffsetIndices.h"

namespace geometry {

void OffsetIndices(std::uint16_t* output, const std::uint16_t* input, std::uint16_t base,
                   std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        output[i] = static_cast<std::uint16_t>(input[i] + base);
    }
}

} // namespace geometry
