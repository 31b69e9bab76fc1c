/*
 * Samples a bone's keys at a point in time and reads and writes animations through archives.
 * AnimationSet::Evaluate finds the keys around the time and blends them with
 * AnimationKey::Interpolate. The caller keeps the index it returns and passes it back as the next
 * cursor, so forward playback does not search from the first key again.
 */
#include "Common/GameComponents/Models/Animation.h"

#include <algorithm>
#include <cmath>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Containers/SimpleVectorSerialization.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Quaternion.h"

namespace models {

using boost::serialization::make_nvp;

AnimationKey AnimationKey::Interpolate(const AnimationKey& a, const AnimationKey& b, float u) {
    AnimationKey result;
    result.Position = a.Position + (b.Position - a.Position) * u;
    math::Slerp(result.Rotation, a.Rotation, b.Rotation, u);
    return result;
}

math::mat4x4 AnimationKey::ToMatrix() const {
    math::mat4x4 transform;
    transform.FromNormalizedQuaternion(Rotation);
    transform.SetTranslation(transform.GetTranslation() + Position);
    return transform;
}

std::int32_t AnimationSet::Evaluate(AnimationKey& out, float t, std::int32_t cursor) const {
    const std::int32_t n = static_cast<std::int32_t>(Keys.Size());
    if (n == 0) {
        out = AnimationKey();
        return 0;
    }
    if (n < 2) {
        out = Keys[0];
        return 0;
    }
    // A cursor left by another set of the same bone may lie past this set's keys.
    std::int32_t i = std::clamp(cursor, 0, n - 1);
    // The search does not step back. When time jumps back, as at a loop, the caller must pass a
    // smaller cursor such as 0, or the pose is extrapolated backward from a later key.
    while (i + 1 < n && t > Keys[i + 1].Time)
        ++i;
    const AnimationKey& key = Keys[i];
    if (std::fabs(t - key.Time) <= math::EPSILON || i + 1 == n) {
        // Past the last key the pose holds: stored tracks end every set at the track's length.
        out = key;
        return i;
    }
    const AnimationKey& next = Keys[i + 1];
    const float span = next.Time - key.Time;
    // With keys at 1.0 and 3.0 and t = 1.5 the fraction is 0.5 / 2.0 = 0.25. Two keys at the same
    // time give a span of 0, and the test keeps that from being divided by.
    out = span > 0.0f ? AnimationKey::Interpolate(key, next, (t - key.Time) / span) : key;
    return i;
}

template <class Archive>
void AnimationSet::serialize(Archive& ar, const unsigned int) {
    // One function both saves and loads, so the order of these lines is the stored order; changing
    // it breaks the reading of existing files.
    ar& make_nvp("Target", Target);
    ar& make_nvp("Keys", Keys);
}

template <class Archive>
void AnimationTrack::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("Name", Name);
    ar& make_nvp("Loop", Loop);
    ar& make_nvp("TrackTime", TrackTime);
    auto sets = poly::Collection(Sets);
    ar& make_nvp("Sets", sets);
}

template <class Archive>
void Animation::serialize(Archive& ar, const unsigned int) {
    auto tracks = poly::Collection(Tracks);
    ar& make_nvp("Tracks", tracks);
}

} // namespace models

HV3_INSTANTIATE_SAVE_LOAD(common::SimpleVector<models::AnimationKey>)
HV3_INSTANTIATE_SERIALIZE(models::AnimationSet)
HV3_INSTANTIATE_SERIALIZE(models::AnimationTrack)
HV3_INSTANTIATE_SERIALIZE(models::Animation)
