/*
 * Checks the vector functions together with the conventions that the other math code relies on.
 * Vectors are rows multiplied from the left, so the fourth matrix row holds the translation.
 * EPSILON is the threshold for treating a length as zero or two directions as parallel, and
 * several inputs sit just on either side of it. In-place, copying and output-parameter forms are
 * checked against the same expected values.
 */
#include "Common/BaseComponents/Math/Vector.h"

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <sstream>

namespace math {
namespace {

using test::Near;

TEST(VectorTest, EpsilonIsHundredFloatEpsilons) {
    EXPECT_FLOAT_EQ(1.1920929e-05f, EPSILON);
    EXPECT_EQ(std::numeric_limits<float>::max(), MAX_FLOAT);
}

TEST(VectorTest, NormalizeGivesUnitVectorOrZeroBelowEpsilon) {
    struct Case {
        vec3 input;
        vec3 expected;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{1e-5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},          // shorter than EPSILON
        {{0.0f, 1.1920929e-05f, 0.0f}, {0.0f, 0.0f, 0.0f}}, // exactly EPSILON long
        {{2e-5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},          // just above: a real direction
        {{3.0f, 4.0f, 0.0f}, {0.6f, 0.8f, 0.0f}},
        {{0.0f, -2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
    };
    // Both forms run on each input, so they must agree on the cutoff too: a length of exactly
    // EPSILON still gives zero.
    for (const Case& c : cases) {
        vec3 inPlace = c.input;
        inPlace.Normalize();
        EXPECT_TRUE(Near(c.expected, inPlace)) << test::Describe(c.input);
        EXPECT_TRUE(Near(c.expected, Normalized(c.input))) << test::Describe(c.input);
    }
}

TEST(VectorTest, CrossFollowsTheComponentFormula) {
    EXPECT_TRUE(Near(vec3(0, 0, 1), Cross(vec3::UNIT_X, vec3::UNIT_Y)));
    EXPECT_TRUE(Near(vec3(-3, 6, -3), Cross(vec3(1, 2, 3), vec3(4, 5, 6))));
    // Writing x straight into the output would spoil the inputs still needed: y would become 3 * 4
    // - (-3) * 6 = 30 instead of 6.
    vec3 a(1, 2, 3);
    Cross(a, a, vec3(4, 5, 6)); // aliasing the output
    EXPECT_TRUE(Near(vec3(-3, 6, -3), a));
}

TEST(VectorTest, IsParallelWithinEpsilon) {
    EXPECT_TRUE(IsParallel(vec3(1, 2, 3), vec3(2, 4, 6)));
    EXPECT_TRUE(IsParallel(vec3(1, 2, 3), vec3(-1, -2, -3)));
    // The cross product is (0, 0, 1e-5), under EPSILON; the next case gives 1e-4 and is not
    // parallel. Opposite directions count as parallel.
    EXPECT_TRUE(IsParallel(vec3(1, 0, 0), vec3(1, 1e-5f, 0)));
    EXPECT_FALSE(IsParallel(vec3(1, 0, 0), vec3(1, 1e-4f, 0)));
    EXPECT_FALSE(IsParallel(vec3::UNIT_X, vec3::UNIT_Z));
}

TEST(VectorTest, TransformsUseRowVectorsAndTheFourthRowAsTranslation) {
    // Column 3 is set to show that TransformCoord does not divide by w.
    const mat4x4 m(1, 0, 0, 5, 0, 2, 0, 0, 0, 0, 3, 0, 10, 20, 30, 1);
    // Each component is scaled and then translated, as in 1 * 2 + 20 = 22. The w would be 5 + 1 =
    // 6 and is ignored. TransformNormal leaves out the fourth row.
    EXPECT_TRUE(Near(vec3(11, 22, 33), TransformCoord(vec3(1, 1, 1), m)));
    EXPECT_TRUE(Near(vec3(1, 2, 3), TransformNormal(vec3(1, 1, 1), m)));
    EXPECT_TRUE(Near(vec3(11, 22, 33), vec3(1, 1, 1).Transformed(m)));

    // With w = 2 the translation counts twice, so x = 1 + 2 * 10 = 21, and w itself becomes 5 + 2
    // = 7.
    vec4 v(1, 1, 1, 2);
    v.Transform(m);
    EXPECT_TRUE(Near(vec4(21, 42, 63, 7), v));

    // A row vector picks rows: x selects the first row.
    const mat4x4 rows(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1);
    // Treating the vector as a column would give (2, 5, 8) instead.
    EXPECT_TRUE(Near(vec3(4, 5, 6), TransformNormal(vec3::UNIT_Y, rows)));
}

TEST(VectorTest, LengthsDistancesAndLimits) {
    EXPECT_FLOAT_EQ(5.0f, Length(vec3(3, 4, 0)));
    EXPECT_FLOAT_EQ(25.0f, LengthSquared(vec3(3, 0, 4)));
    EXPECT_FLOAT_EQ(5.0f, Distance(vec3(1, 1, 1), vec3(4, 5, 1)));
    EXPECT_FLOAT_EQ(5.0f, Distance2D(vec3(1, 1, 100), vec3(4, 5, -7))); // Z ignored
    // The limit applies to the magnitude of each component and is inclusive: this vector has
    // length 3 yet is within 2.
    EXPECT_TRUE(vec3(1, -2, 2).IsWithin(2.0f));
    EXPECT_FALSE(vec3(1, -2.5f, 2).IsWithin(2.0f));
}

TEST(VectorTest, WideStreamPrintsCommaSeparatedComponents) {
    std::wostringstream out;
    out << vec3(1.0f, 2.5f, -3.0f) << L" | " << vec2(0.25f, 4.0f);
    EXPECT_EQ(L"1, 2.5, -3 | 0.25, 4", out.str());
}

} // namespace
} // namespace math
