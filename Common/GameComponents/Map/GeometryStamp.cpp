#include "Common/GameComponents/Map/GeometryStamp.h"

#include <atomic>

namespace map {

std::uint64_t NewGeometryStamp() {
    // Patches may be read on another thread than the one drawing.
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace map
