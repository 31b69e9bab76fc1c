#include "Common/BaseComponents/Math/Matrix.h"

#include "Common/BaseComponents/Math/MathConstants.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace math {
namespace {

using test::Near;

mat4x4 Translation(float x, float y, float z) {
    mat4x4 m;
    m.SetTranslation(vec3(x, y, z));
    return m;
}

TEST(MatrixTest, DefaultIsIdentityStoredRowByRow) {
    const mat4x4 m;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, m[i]) << i;
    mat4x4 t = Translation(1, 2, 3);
    EXPECT_EQ(1.0f, t[12]);
    EXPECT_EQ(2.0f, t(3, 1));
    EXPECT_EQ(3.0f, t.data[3][2]);
}

TEST(MatrixTest, ProductIsThisTimesOtherInEveryForm) {
    const mat4x4 a(1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const mat4x4 b = Translation(5, 6, 7);
    // a x b keeps a's rows and adds b's translation; b x a shears the translation.
    const mat4x4 ab(1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    const mat4x4 ba(1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 16, 7, 1);

    EXPECT_TRUE(Near(ab, Multiply(a, b)));
    EXPECT_TRUE(Near(ba, Multiply(b, a)));
    mat4x4 m = a;
    m.Multiply(b);
    EXPECT_TRUE(Near(ab, m));
    m = a;
    m *= b;
    EXPECT_TRUE(Near(ab, m));
    m = b;
    MultiplyTo(m, a, m); // output aliasing the right operand
    EXPECT_TRUE(Near(ab, m));
}

TEST(MatrixTest, ElementWiseOperations) {
    mat4x4 m(1, -2, 3, -4, 5, -6, 7, -8, 9, -10, 11, -12, 13, -14, 15, -16);
    mat4x4 n = m;
    n.Abs();
    EXPECT_EQ(16.0f, n[15]);
    EXPECT_EQ(2.0f, n[1]);
    n.Add(m); // odd elements cancel
    EXPECT_EQ(0.0f, n[1]);
    EXPECT_EQ(2.0f, n[0]);
    n.Subtract(m).Scale(0.5f); // back to |m|, halved
    EXPECT_EQ(0.5f, n[0]);
    EXPECT_EQ(1.0f, n[1]);

    mat4x4 t;
    Transpose(t, m);
    EXPECT_EQ(m[1], t[4]);
    EXPECT_EQ(m[14], t[11]);
}

TEST(MatrixTest, EqualsToleratesEpsilonPerElement) {
    mat4x4 a;
    mat4x4 b;
    b[7] = 1e-5f;
    EXPECT_TRUE(a.Equals(b));
    b[7] = 2e-5f;
    EXPECT_FALSE(a.Equals(b));
}

TEST(MatrixTest, DeterminantAndInverse) {
    const mat4x4 m(1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2);
    EXPECT_NEAR(72.0f, m.Determinant(), 1e-3f);
    EXPECT_NEAR(24.0f, mat4x4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1).Determinant(), 1e-6f);

    mat4x4 inverse = m;
    inverse.Inverse();
    EXPECT_TRUE(Near(mat4x4(), Multiply(m, inverse), 1e-5f));
    EXPECT_TRUE(Near(mat4x4(), Multiply(inverse, m), 1e-5f));
}

TEST(MatrixTest, InverseLeavesNearSingularMatricesUnchanged) {
    struct Case {
        const char* name;
        mat4x4 m;
    };
    const Case cases[] = {
        {"singular rows", mat4x4(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1)},
        {"zero", mat4x4::Zero()},
        // Invertible in exact arithmetic, but its determinant 1e-6 is within EPSILON.
        {"tiny scale", mat4x4(0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        mat4x4 m = c.m;
        m.Inverse();
        EXPECT_EQ(c.m, m) << c.name;
    }
    // Determinant 1.25e-4 is above EPSILON: inverted.
    mat4x4 small(0.05f, 0, 0, 0, 0, 0.05f, 0, 0, 0, 0, 0.05f, 0, 0, 0, 0, 1);
    small.Inverse();
    EXPECT_NEAR(20.0f, small[0], 1e-3f);
}

TEST(MatrixTest, FastInverseOfRigidMatrixMatchesGeneralInverse) {
    mat4x4 rigid;
    rigid.RotationAxis(vec3(1, 2, 3), 0.7f);
    rigid.SetTranslation(vec3(4, -5, 6));
    mat4x4 general = rigid;
    general.Inverse();
    mat4x4 fast;
    mat4x4::FastInverse(fast, rigid);
    EXPECT_TRUE(Near(general, fast, 1e-5f));
    EXPECT_EQ(0.0f, fast[3]);
    EXPECT_EQ(1.0f, fast[15]);
    mat4x4::FastInverse(rigid, rigid); // in place
    EXPECT_TRUE(Near(general, rigid, 1e-5f));
}

TEST(MatrixTest, LookAtBuildsLeftHandedView) {
    // Looking from (2, 3, 4) along +X: x axis = up x z = (0, 0, -1), y = z x x = (0, 1, 0).
    mat4x4 view;
    view.LookAt(vec3(2, 3, 4), vec3(3, 3, 4), vec3(0, 1, 0));
    const mat4x4 expected(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 4, -3, -2, 1);
    EXPECT_TRUE(Near(expected, view));
    // The target lands one unit down +Z.
    EXPECT_TRUE(Near(vec3(0, 0, 1), TransformCoord(vec3(3, 3, 4), view)));

    // Up not perpendicular to the direction: y is the orthogonalised up.
    view.LookAt(vec3(0, 0, -5), vec3(0, 0, 0), vec3(0, 1, 1));
    EXPECT_TRUE(Near(mat4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1), view));
}

TEST(MatrixTest, OrthographicProjection) {
    mat4x4 m;
    m.Orthographic(4, 2, 1, 11);
    EXPECT_TRUE(Near(mat4x4(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.1f, 0, 0, 0, -0.1f, 1), m));
    EXPECT_NEAR(0.0f, TransformCoord(vec3(0, 0, 1), m).z, 1e-6f);
    EXPECT_NEAR(1.0f, TransformCoord(vec3(0, 0, 11), m).z, 1e-6f);
}

TEST(MatrixTest, RotationAxisTurnsAsRowVectorsDo) {
    // A quarter turn about +Y takes +X to -Z (left-handed).
    const mat4x4 expected(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1);
    mat4x4 m;
    m.RotationAxis(vec3::UNIT_Y, PI / 2);
    EXPECT_TRUE(Near(expected, m, 1e-6f));
    m.RotationAxis(vec3(0, 5, 0), PI / 2); // the axis is normalised
    EXPECT_TRUE(Near(expected, m, 1e-6f));
    EXPECT_TRUE(Near(vec3(0, 0, -1), TransformNormal(vec3::UNIT_X, m), 1e-6f));
}

TEST(MatrixTest, FromQuaternionScalesByTwoOverLength) {
    mat4x4 m;
    m[3] = 7.0f;
    m.FromQuaternion(vec4(0, 0, 0, 0));
    EXPECT_EQ(mat4x4(), m);

    // (0, 0, 1, 1) has length sqrt 2: products scaled by 2 / sqrt 2, not by 1.
    const float r2 = std::sqrt(2.0f);
    m.FromQuaternion(vec4(0, 0, 1, 1));
    EXPECT_TRUE(Near(mat4x4(1 - r2, r2, 0, 0, -r2, 1 - r2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), m));
    EXPECT_NEAR(-0.4142136f, m[0], 1e-6f);

    // Normalised first: a clean quarter turn about Z.
    m.FromNormalizedQuaternion(vec4(0, 0, 1, 1));
    EXPECT_TRUE(Near(mat4x4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), m, 1e-6f));
    m.FromNormalizedQuaternion(vec4(0, 0, 0, 0));
    EXPECT_EQ(mat4x4(), m);

    // Unit quaternions: both rules agree with RotationAxis.
    const float s = std::sin(0.35f), c = std::cos(0.35f);
    const vec3 axis = Normalized(vec3(1, -2, 2));
    const vec4 q(axis.x * s, axis.y * s, axis.z * s, c);
    mat4x4 byAxis;
    byAxis.RotationAxis(axis, 0.7f);
    EXPECT_TRUE(Near(byAxis, mat4x4().FromQuaternion(q), 1e-6f));
    EXPECT_TRUE(Near(byAxis, mat4x4().FromNormalizedQuaternion(q * 3.0f), 1e-6f));
}

TEST(MatrixTest, RotationBetweenTurnsOneDirectionOntoTheOther) {
    struct Case {
        vec3 from;
        vec3 to;
    };
    const Case cases[] = {
        {vec3::UNIT_X, vec3::UNIT_Y},
        {vec3(1, 2, 3), vec3(-2, 0.5f, 1)},
        {vec3::UNIT_Y, vec3::NEG_UNIT_Y},                         // opposite, perpendicular to X
        {vec3::UNIT_X, vec3(-1, 0, 0)},                           // opposite along X itself
        {Normalized(vec3(1, 1, 0)), Normalized(vec3(-1, -1, 0))}, // opposite, oblique to X
    };
    for (const Case& c : cases) {
        mat4x4 m;
        m.RotationBetween(c.from, c.to);
        EXPECT_TRUE(Near(Normalized(c.to), Normalized(TransformNormal(c.from, m)), 1e-5f))
            << test::Describe(c.from) << " -> " << test::Describe(c.to);
        EXPECT_NEAR(1.0f, m.Determinant(), 1e-5f);
    }
    mat4x4 m;
    m[5] = 3.0f;
    m.RotationBetween(vec3(1, 2, 3), vec3(1, 2, 3.00001f));
    EXPECT_EQ(mat4x4(), m);
}

} // namespace
} // namespace math
