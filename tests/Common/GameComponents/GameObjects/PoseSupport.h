#pragma once
// Placements for the tests of drawn poses: a pose made as objects make theirs, and a matrix
// compared element by element within a tolerance.
#include <gtest/gtest.h>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/Transformation.h"

namespace object_testing {

inline math::mat4x4 Pose(const math::vec3& position, float heading) {
    math::mat4x4 pose;
    objects::MakeTransform(pose, position, math::vec3::UNIT_Y, heading);
    return pose;
}

inline void ExpectMatrixNear(const math::mat4x4& expected, const math::mat4x4& actual) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(expected.data[row][column], actual.data[row][column], 1e-4f)
                << "at " << row << ", " << column;
}

} // namespace object_testing
