#pragma once

#include <cmath>

namespace math {

// The tolerance is always an argument; callers pass math::EPSILON.
// A NaN operand makes IsEqual and IsZero false.

inline bool IsEqual(float a, float x, float eps) {
    return std::fabs(x - a) <= eps;
}

// Written as a negated "greater than" on purpose: NaN operands count as less or equal.
inline bool IsLessOrEqual(float a, float b, float eps) {
    return !(a > b + eps);
}

inline bool IsZero(float x, float eps) {
    return std::fabs(x) <= eps;
}

// True unless b exceeds a by more than the tolerance (NaN operands count as not above).
inline bool IsNotAbove(float a, float b, float eps) {
    return !(b > a + eps);
}

} // namespace math
