#pragma once

#include <limits>

namespace math {

// Tolerance of every float comparison and geometric test of the engine.
inline constexpr float EPSILON = 100.0f * std::numeric_limits<float>::epsilon();

// Largest finite float: the start of nearest-hit searches and an unbounded limit.
inline constexpr float MAX_FLOAT = std::numeric_limits<float>::max();

inline constexpr float PI = 3.1415927f;
inline constexpr float TWO_PI = 6.2831855f;
inline constexpr float HALF_PI = 1.5707964f;

} // namespace math
