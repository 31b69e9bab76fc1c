#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Containers/SimpleVector.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace models {

// One pose of one bone at a time of a track. Files keep keys as raw bytes: eight
// little-endian floats, time, position X, Y, Z, rotation quaternion X, Y, Z, W.
struct AnimationKey {
    float Time = 0.0f; // seconds from the track start
    math::vec3 Position;
    math::vec4 Rotation{0.0f, 0.0f, 0.0f, 1.0f};

    // Position interpolated linearly, rotation slerped on the shorter arc; the time is left 0.
    static AnimationKey Interpolate(const AnimationKey& a, const AnimationKey& b, float u);
    // The bone transform of the key: its rotation with its position as translation.
    math::mat4x4 ToMatrix() const;
};

static_assert(sizeof(AnimationKey) == 32, "animation keys are stored as 32 raw bytes");

// The keys of one bone in one track, in increasing time.
struct AnimationSet {
    std::int32_t Target = -1; // bone id
    common::SimpleVector<AnimationKey> Keys;

    // The key at time t, searching forward from the key index cursor; returns the index of the
    // key the search stopped at (the next call's cursor). Between two keys the result is
    // interpolated (before the first key it extrapolates); within EPSILON of a key it is that
    // key; past the last key it is the last key. A set without keys gives the identity key
    // and 0.
    std::int32_t Evaluate(AnimationKey& out, float t, std::int32_t cursor) const;
    // The last key, or null for a set without keys.
    const AnimationKey* GetLastKey() const { return Keys.Empty() ? nullptr : &Keys.Back(); }

private:
    friend class boost::serialization::access;
    // "Target", "Keys".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

struct AnimationTrack {
    std::wstring Name;
    float TrackTime = -1.0f; // length in seconds
    std::vector<AnimationSet> Sets;
    bool Loop = false;

private:
    friend class boost::serialization::access;
    // "Name", "Loop", "TrackTime", "Sets".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

struct Animation {
    std::vector<AnimationTrack> Tracks;

private:
    friend class boost::serialization::access;
    // "Tracks".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace models
