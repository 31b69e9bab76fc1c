/*
 * Does the arithmetic of 4 x 4 row-vector transforms: products, transposes, inverses, and the
 * building of views, projections and rotations. Rotations from an axis, a pair of directions or a
 * quaternion end in one quaternion-to-matrix helper, unless they fall back to the identity. The
 * determinant and the general inverse share one adjugate. Functions with an out parameter work
 * from a copy or into a temporary, so out may also be an input.
 */
#include "Common/BaseComponents/Math/Matrix.h"

#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/MathConstants.h"

#include <cmath>

namespace math {

namespace {

// Holds the sixteen elements in the same linear order as mat4x4, so that Inverse can scale them
// across index by index.
struct Adjugate {
    float element[16];
};

// The transposed cofactor matrix from explicit products. Elements 0, 4, 8 and 12 are the
// cofactors of the first row, so the determinant is the expansion along that row.
Adjugate ComputeAdjugate(const mat4x4& matrix) {
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = matrix[i];
    Adjugate a;
    float* inv = a.element;
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    return a;
}

float DeterminantFrom(const mat4x4& m, const Adjugate& a) {
    // Pairs the first row of m with the first column of the adjugate. For a diagonal of four 2s,
    // element 0 is 8 and the determinant 2 x 8 = 16.
    return m[0] * a.element[0] + m[1] * a.element[4] + m[2] * a.element[8] + m[3] * a.element[12];
}

// Rotation of the quaternion in the row-vector convention, every product scaled by k
// (k = 2 for a unit quaternion).
mat4x4 QuaternionRotation(const vec4& q, float k) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    mat4x4 m;
    // Each row is the image of one axis. A quarter turn about Z has z = w = 0.7071, so with k = 2
    // element 0 is 0 and element 1 is 1: X turns onto Y. Swapping the signs of the w terms would
    // reverse every rotation.
    m[0] = 1.0f - k * (y * y + z * z);
    m[1] = k * (x * y + w * z);
    m[2] = k * (x * z - w * y);
    m[4] = k * (x * y - w * z);
    m[5] = 1.0f - k * (x * x + z * z);
    m[6] = k * (y * z + w * x);
    m[8] = k * (x * z + w * y);
    m[9] = k * (y * z - w * x);
    m[10] = 1.0f - k * (x * x + y * y);
    m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
    return m;
}

} // namespace

mat4x4& mat4x4::Add(const mat4x4& other) {
    for (int i = 0; i < 16; ++i)
        (*this)[i] += other[i];
    return *this;
}

mat4x4& mat4x4::Subtract(const mat4x4& other) {
    for (int i = 0; i < 16; ++i)
        (*this)[i] -= other[i];
    return *this;
}

// Scales all sixteen elements, the last one included, so this is not a transform that enlarges
// space: the identity scaled by 2 has 2 in element 15 as well.
mat4x4& mat4x4::Scale(float s) {
    for (int i = 0; i < 16; ++i)
        (*this)[i] *= s;
    return *this;
}

mat4x4& mat4x4::Abs() {
    for (int i = 0; i < 16; ++i)
        (*this)[i] = std::fabs((*this)[i]);
    return *this;
}

mat4x4& mat4x4::Multiply(const mat4x4& other) {
    // Passing this matrix as both input and output relies on MultiplyTo finishing the product in a
    // temporary. It also lets other be this same matrix.
    MultiplyTo(*this, *this, other);
    return *this;
}

bool mat4x4::Equals(const mat4x4& other) const {
    // The negated test makes a NaN element count as different. Equal infinities differ here too,
    // since their difference is NaN, although operator== accepts them.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs((*this)[i] - other[i]) <= EPSILON)) return false;
    return true;
}

float mat4x4::Determinant() const {
    return DeterminantFrom(*this, ComputeAdjugate(*this));
}

mat4x4& mat4x4::Inverse() {
    const Adjugate adjugate = ComputeAdjugate(*this);
    const float determinant = DeterminantFrom(*this, adjugate);
    // The limit is absolute, not relative to the size of the elements: an affine matrix with a
    // uniform scale of 0.01 has determinant 0.000001 and stays as it is. The caller gets no
    // signal, so one that must know has to check Determinant first.
    if (std::fabs(determinant) <= EPSILON) return *this;
    const float inverse = 1.0f / determinant;
    // The adjugate was taken from the old elements beforehand, so overwriting them in place is
    // harmless. With the diagonal of four 2s, each diagonal element becomes 8 / 16 = 0.5.
    for (int i = 0; i < 16; ++i)
        (*this)[i] = adjugate.element[i] * inverse;
    return *this;
}

// Transposing undoes a rotation without any division, but only while the rows are perpendicular
// and of unit length; a scaled matrix needs Inverse. The fourth column of m is not read and is
// taken to be 0, 0, 0, 1.
void mat4x4::FastInverse(mat4x4& out, const mat4x4& m) {
    const mat4x4 source = m;
    const vec3 t = source.GetTranslation();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            out.data[row][column] = source.data[column][row];
        out.data[row][3] = 0.0f;
    }
    for (int column = 0; column < 3; ++column) {
        const vec3 r(source.data[column][0], source.data[column][1], source.data[column][2]);
        // The old translation has to be undone in the rotated frame, hence the dot product with a
        // row of the source. With no rotation, a translation of (5, 0, 0) becomes (-5, 0, 0).
        out.data[3][column] = -Dot(t, r);
    }
    out.data[3][3] = 1.0f;
}

// The camera axes go into the columns, so a row vector times the matrix yields its dot product
// with each axis. The last row moves eye to the origin: from (0, 0, -5) looking at the origin,
// element 14 is 5, the depth of the target.
mat4x4& mat4x4::LookAt(const vec3& eye, const vec3& target, const vec3& up) {
    const vec3 z = Normalized(target - eye);
    // up needs no unit length but must not be parallel to the view direction: the cross product
    // would vanish and leave x and y without a direction.
    const vec3 x = Normalized(Cross(up, z));
    // Already unit length, as z and x are perpendicular unit vectors.
    const vec3 y = Cross(z, x);
    *this = mat4x4(x.x, y.x, z.x, 0.0f, x.y, y.y, z.y, 0.0f, x.z, y.z, z.z, 0.0f, -Dot(x, eye),
                   -Dot(y, eye), -Dot(z, eye), 1.0f);
    return *this;
}

// The volume is centred on the view axis, and depth runs from 0 at zNear to 1 at zFar. For 1 and
// 101, element 10 is 0.01 and element 14 is -0.01, so z = 101 gives 1. Width, height and the depth
// range must not be zero.
mat4x4& mat4x4::Orthographic(float width, float height, float zNear, float zFar) {
    *this = Zero();
    (*this)[0] = 2.0f / width;
    (*this)[5] = 2.0f / height;
    (*this)[10] = 1.0f / (zFar - zNear);
    (*this)[14] = -zNear / (zFar - zNear);
    (*this)[15] = 1.0f;
    return *this;
}

mat4x4& mat4x4::RotationAxis(const vec3& axis, float angle) {
    // A zero axis leaves only the scalar part of the quaternion, which yields the identity
    // whatever the angle.
    const vec3 n = Normalized(axis);
    const float s = std::sin(angle / 2.0f);
    *this = QuaternionRotation(vec4(n.x * s, n.y * s, n.z * s, std::cos(angle / 2.0f)), 2.0f);
    return *this;
}

mat4x4& mat4x4::FromQuaternion(const vec4& q) {
    const float length = q.Length();
    if (length <= EPSILON) return SetIdentity();
    // 2 / L rather than 2 / L^2: the two agree for unit quaternions, and slightly non-unit
    // ones (interpolated animation keys) keep turning out as they always have.
    *this = QuaternionRotation(q, 2.0f / length);
    return *this;
}

mat4x4& mat4x4::FromNormalizedQuaternion(const vec4& q) {
    const float length = q.Length();
    if (length <= EPSILON) return SetIdentity();
    // Scaling q itself divides each product by the squared length, so the result is a true
    // rotation for any length, unlike in FromQuaternion. For (0, 0, 2, 0), element 0 is -1 here
    // and -3 there.
    const float inverse = 1.0f / length;
    *this = QuaternionRotation(q * inverse, 2.0f);
    return *this;
}

mat4x4& mat4x4::RotationBetween(const vec3& from, const vec3& to) {
    // Nearly equal vectors leave no usable rotation axis, so they are answered before one is
    // sought.
    if (std::fabs(from.x - to.x) <= EPSILON && std::fabs(from.y - to.y) <= EPSILON &&
        std::fabs(from.z - to.z) <= EPSILON)
        return SetIdentity();
    vec3 axis;
    const float angle = AxisAngleBetween(axis, from, to);
    // For opposite directions AxisAngleBetween answers the X axis, and a half turn about it
    // turns only directions perpendicular to X onto their opposite. Any other direction needs
    // a half turn about an axis perpendicular to itself.
    if (angle == PI && !(std::fabs(from.x) <= EPSILON * from.Length())) {
        // The cross product with Y is perpendicular to from: for the X axis it gives Z, and a half
        // turn about Z takes X to -X.
        axis = Normalized(Cross(from, vec3::UNIT_Y));
        // When from runs so close to Y that the product is too short to normalise, Z supplies the
        // perpendicular instead.
        if (axis == vec3::ZERO) axis = Normalized(Cross(from, vec3::UNIT_Z));
    }
    return RotationAxis(axis, angle);
}

// Exact, unlike Equals: one rounding step makes two matrices differ, and a matrix holding a NaN is
// not even equal to itself.
bool mat4x4::operator==(const mat4x4& other) const {
    for (int i = 0; i < 16; ++i)
        if ((*this)[i] != other[i]) return false;
    return true;
}

mat4x4 Multiply(const mat4x4& a, const mat4x4& b) {
    mat4x4 result;
    MultiplyTo(result, a, b);
    return result;
}

// For row vectors the product applies a first and b second, so swapping the arguments changes the
// transform.
void MultiplyTo(mat4x4& out, const mat4x4& a, const mat4x4& b) {
    mat4x4 result = mat4x4::Zero();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            result.data[row][column] =
                a.data[row][0] * b.data[0][column] + a.data[row][1] * b.data[1][column] +
                a.data[row][2] * b.data[2][column] + a.data[row][3] * b.data[3][column];
    out = result;
}

void Transpose(mat4x4& out, const mat4x4& m) {
    // Without the copy, an aliased out would have element 1 overwritten before element 4 is filled
    // from it.
    const mat4x4 source = m;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out.data[row][column] = source.data[column][row];
}

} // namespace math
