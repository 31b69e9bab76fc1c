/*
 * Lets the math tests compare vectors and matrices within a tolerance and explain a mismatch. The
 * Near overloads take the expected value first and return a gtest AssertionResult, so an
 * EXPECT_TRUE around one prints the numbers when it fails. For vectors the message holds both
 * values in full, for matrices just the first element that differs. Describe formats a vec3 for
 * those messages and for labels that tests stream themselves.
 */
#pragma once

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"

#include <gtest/gtest.h>

#include <sstream>

namespace math::test {

inline std::string Describe(const vec3& v) {
    std::ostringstream out;
    out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return out.str();
}

inline ::testing::AssertionResult Near(const vec3& expected, const vec3& actual,
                                       float tolerance = 1e-5f) {
    // The tolerance is absolute and inclusive. A NaN component makes its comparison false and so
    // ends in the failure below.
    if (std::fabs(expected.x - actual.x) <= tolerance &&
        std::fabs(expected.y - actual.y) <= tolerance &&
        std::fabs(expected.z - actual.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected " << Describe(expected) << ", got " << Describe(actual);
}

inline ::testing::AssertionResult Near(const vec4& expected, const vec4& actual,
                                       float tolerance = 1e-5f) {
    if (std::fabs(expected.x - actual.x) <= tolerance &&
        std::fabs(expected.y - actual.y) <= tolerance &&
        std::fabs(expected.z - actual.z) <= tolerance &&
        std::fabs(expected.w - actual.w) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ", "
           << expected.w << "), got (" << actual.x << ", " << actual.y << ", " << actual.z << ", "
           << actual.w << ")";
}

inline ::testing::AssertionResult Near(const mat4x4& expected, const mat4x4& actual,
                                       float tolerance = 1e-5f) {
    // Flat indices run row by row, so a reported element 12 is row 3, column 0. The negated <=
    // also catches NaN, which a plain > would let pass.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(expected[i] - actual[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "element " << i << ": expected " << expected[i] << ", got " << actual[i];
    return ::testing::AssertionSuccess();
}

} // namespace math::test
