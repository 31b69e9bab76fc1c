#pragma once

#include "Common/BaseComponents/Math/Vector.h"

namespace math {

// 4 x 4 floats for row vectors (v' = v x M), stored row by row: element index = 4 x row + column.
// The translation of an affine matrix is in the fourth row (elements 12, 13, 14).
// Views and projections are left-handed with depth 0..1.
struct mat4x4 {
    float data[4][4];

    // The identity.
    constexpr mat4x4()
        : data{{1.0f, 0.0f, 0.0f, 0.0f},
               {0.0f, 1.0f, 0.0f, 0.0f},
               {0.0f, 0.0f, 1.0f, 0.0f},
               {0.0f, 0.0f, 0.0f, 1.0f}} {}
    constexpr mat4x4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                     float m8, float m9, float m10, float m11, float m12, float m13, float m14,
                     float m15)
        : data{{m0, m1, m2, m3}, {m4, m5, m6, m7}, {m8, m9, m10, m11}, {m12, m13, m14, m15}} {}

    static constexpr mat4x4 Identity() { return mat4x4(); }
    static constexpr mat4x4 Zero() {
        return mat4x4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }

    // Element by linear index 0..15.
    float& operator[](int index) { return data[index >> 2][index & 3]; }
    float operator[](int index) const { return data[index >> 2][index & 3]; }
    float& operator()(int row, int column) { return data[row][column]; }
    float operator()(int row, int column) const { return data[row][column]; }

    vec3 GetTranslation() const { return {data[3][0], data[3][1], data[3][2]}; }
    void SetTranslation(const vec3& t) {
        data[3][0] = t.x;
        data[3][1] = t.y;
        data[3][2] = t.z;
    }

    mat4x4& SetIdentity() { return *this = mat4x4(); }
    mat4x4& Add(const mat4x4& other);
    mat4x4& Subtract(const mat4x4& other);
    mat4x4& Scale(float s);
    mat4x4& Abs();

    // this = this x other.
    mat4x4& Multiply(const mat4x4& other);
    mat4x4& operator*=(const mat4x4& other) { return Multiply(other); }

    // All sixteen elements within EPSILON.
    bool Equals(const mat4x4& other) const;

    float Determinant() const;
    // General inverse; a matrix with |determinant| <= EPSILON is left unchanged.
    mat4x4& Inverse();
    // Inverse of a rigid matrix (rotation and translation only). out may alias m.
    static void FastInverse(mat4x4& out, const mat4x4& m);

    // Constructions: each replaces this matrix and returns it.
    mat4x4& LookAt(const vec3& eye, const vec3& target, const vec3& up);
    mat4x4& Orthographic(float width, float height, float zNear, float zFar);
    mat4x4& RotationAxis(const vec3& axis, float angle);
    // Any non-zero quaternion, the products scaled by 2 / |q| (the identity for |q| <= EPSILON).
    mat4x4& FromQuaternion(const vec4& q);
    // The quaternion made unit length first (the identity for |q| <= EPSILON).
    mat4x4& FromNormalizedQuaternion(const vec4& q);
    mat4x4& RotationBetween(const vec3& from, const vec3& to);

    bool operator==(const mat4x4& other) const;
    bool operator!=(const mat4x4& other) const { return !(*this == other); }
};

// a x b without changing a.
mat4x4 Multiply(const mat4x4& a, const mat4x4& b);
// out = a x b; out may alias a or b.
void MultiplyTo(mat4x4& out, const mat4x4& a, const mat4x4& b);
// out = m transposed; out may alias m.
void Transpose(mat4x4& out, const mat4x4& m);

// Archive form: "data", the 4 x 4 array.
template <class Archive>
void serialize(Archive& ar, mat4x4& m, unsigned int version);

} // namespace math
