#pragma once

#include <cmath>
#include <iosfwd>

namespace math {

struct mat4x4;

// Two floats. In the ground-plane helpers the second component carries a world Z.
struct vec2 {
    // Read straight by binary archives (see PlainItems.h).
    using PlainArchiveItem = vec2;

    float x = 0.0f;
    float y = 0.0f;

    constexpr vec2() = default;
    constexpr vec2(float x_, float y_) : x(x_), y(y_) {}

    float Length() const { return std::sqrt(x * x + y * y); }
    float LengthSquared() const { return x * x + y * y; }

    constexpr vec2 operator-() const { return {-x, -y}; }
    constexpr vec2 operator+(const vec2& o) const { return {x + o.x, y + o.y}; }
    constexpr vec2 operator-(const vec2& o) const { return {x - o.x, y - o.y}; }
    constexpr vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr vec2 operator/(float s) const { return {x / s, y / s}; }
    vec2& operator+=(const vec2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    vec2& operator-=(const vec2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    vec2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }
    constexpr bool operator==(const vec2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const vec2& o) const { return !(*this == o); }
};

struct vec3 {
    // Read straight by binary archives (see PlainItems.h).
    using PlainArchiveItem = vec3;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr vec3() = default;
    constexpr vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static const vec3 ZERO;
    static const vec3 UNIT_X;
    static const vec3 UNIT_Y;
    static const vec3 NEG_UNIT_Y;
    static const vec3 UNIT_Z;
    static const vec3 NEG_UNIT_Z;

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    float LengthSquared() const { return x * x + y * y + z * z; }

    // In place: v / |v|, or the zero vector when |v| <= EPSILON.
    vec3& Normalize();
    // In place: (x, y, z, 1) x M without the division by w.
    vec3& TransformCoord(const mat4x4& m);
    // In place: (x, y, z, 0) x M, the upper 3 x 3 only.
    vec3& TransformNormal(const mat4x4& m);
    // A copy carried through M as a point.
    vec3 Transformed(const mat4x4& m) const;
    // Every absolute component is at most the limit.
    bool IsWithin(float limit) const {
        return std::fabs(x) <= limit && std::fabs(y) <= limit && std::fabs(z) <= limit;
    }

    constexpr vec3 operator-() const { return {-x, -y, -z}; }
    constexpr vec3 operator+(const vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr vec3 operator-(const vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    vec3& operator+=(const vec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    vec3& operator-=(const vec3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    vec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    constexpr bool operator==(const vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const vec3& o) const { return !(*this == o); }
};

inline constexpr vec3 vec3::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr vec3 vec3::UNIT_X{1.0f, 0.0f, 0.0f};
inline constexpr vec3 vec3::UNIT_Y{0.0f, 1.0f, 0.0f};
inline constexpr vec3 vec3::NEG_UNIT_Y{0.0f, -1.0f, 0.0f};
inline constexpr vec3 vec3::UNIT_Z{0.0f, 0.0f, 1.0f};
inline constexpr vec3 vec3::NEG_UNIT_Z{0.0f, 0.0f, -1.0f};

// Also a quaternion: (x, y, z) the vector part, w the scalar part.
struct vec4 {
    // Read straight by binary archives (see PlainItems.h).
    using PlainArchiveItem = vec4;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr vec4() = default;
    constexpr vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    float Length() const { return std::sqrt(x * x + y * y + z * z + w * w); }

    // In place: (x, y, z, w) x M, all four columns.
    vec4& Transform(const mat4x4& m);

    constexpr vec4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr vec4 operator+(const vec4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr vec4 operator-(const vec4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr bool operator==(const vec4& o) const {
        return x == o.x && y == o.y && z == o.z && w == o.w;
    }
    constexpr bool operator!=(const vec4& o) const { return !(*this == o); }
};

constexpr vec2 operator*(float s, const vec2& v) {
    return v * s;
}
constexpr vec3 operator*(float s, const vec3& v) {
    return v * s;
}
constexpr vec4 operator*(float s, const vec4& v) {
    return v * s;
}

inline float Length(const vec2& v) {
    return v.Length();
}
inline float Length(const vec3& v) {
    return v.Length();
}
inline float LengthSquared(const vec3& v) {
    return v.LengthSquared();
}
inline float Distance(const vec3& a, const vec3& b) {
    return (b - a).Length();
}
inline float DistanceSquared(const vec3& a, const vec3& b) {
    return (b - a).LengthSquared();
}
inline float Distance(const vec2& a, const vec2& b) {
    return (b - a).Length();
}
// Distance over the first two components only.
inline float Distance2D(const vec3& a, const vec3& b) {
    return vec2(b.x - a.x, b.y - a.y).Length();
}
inline float Distance2D(const vec2& a, const vec2& b) {
    return (b - a).Length();
}

constexpr float Dot(const vec2& a, const vec2& b) {
    return a.x * b.x + a.y * b.y;
}
constexpr float Dot(const vec3& a, const vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr float Dot(const vec4& a, const vec4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

constexpr vec3 Cross(const vec3& a, const vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// out may alias a or b.
inline void Cross(vec3& out, const vec3& a, const vec3& b) {
    out = Cross(a, b);
}

// Unit vector, or the zero vector when |v| <= EPSILON.
vec3 Normalized(const vec3& v);
vec2 Normalized(const vec2& v);

// All three cross-product components are within EPSILON of 0.
bool IsParallel(const vec3& a, const vec3& b);

vec3 TransformCoord(const vec3& v, const mat4x4& m);
vec3 TransformNormal(const vec3& v, const mat4x4& m);

// Log form: the components separated by ", ".
std::wostream& operator<<(std::wostream& out, const vec2& v);
std::wostream& operator<<(std::wostream& out, const vec3& v);
std::wostream& operator<<(std::wostream& out, const vec4& v);

// Archive form: "X", "Y" (, "Z", "W"), floats. Instantiated for the four poly archive classes
// (see ArchivesFwd.h), in MathSerialization.cpp only.
template <class Archive>
void serialize(Archive& ar, vec2& v, unsigned int version);
template <class Archive>
void serialize(Archive& ar, vec3& v, unsigned int version);
template <class Archive>
void serialize(Archive& ar, vec4& v, unsigned int version);

} // namespace math
