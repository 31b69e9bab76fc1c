#pragma once
// Points compared within a tolerance, with both shown when they differ.
#include <gtest/gtest.h>

#include "Common/BaseComponents/Math/Vector.h"

namespace engine_test {

inline ::testing::AssertionResult Near(const math::vec3& expected, const math::vec3& actual,
                                       float tolerance = 1e-4f) {
    if ((expected - actual).Length() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << "), got ("
           << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

} // namespace engine_test
