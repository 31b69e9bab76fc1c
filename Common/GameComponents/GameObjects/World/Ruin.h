#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/World/StandingObject.h"

namespace objects {

struct RuinState : StandingObjectState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// The animation the ruin's model plays: a running track with its start, or the track it
// stopped on.
class RuinSaveState : public StandingObjectSaveState {
public:
    std::int32_t AnimationTrack = -1;
    std::int32_t LastPlayedTrack = -1;
    float AnimationStart = 0.0f;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// What stays of a destroyed object: its model as it died, tipping over away from what broke
// it, dying in turn when its lifetime runs out.
class Ruin : public GameObjectLeaf<Ruin, StandingObject, RuinState, RuinSaveState, RuinDesc,
                                   descs::kRuinLeaf> {
public:
    static constexpr std::int32_t kCategory = 2;
    static constexpr std::uint32_t kObjectFlags = object_flags::kFogged;
    static constexpr std::uint32_t kClassFlags = class_flags::kAlwaysVisible;
    // Tilt per tick of a falling ruin, and the up vector's height at which it lies down.
    static constexpr float kFallStep = 3.1415927f / 60.0f;
    static constexpr float kLyingUp = 0.3f;

    Ruin();
    Ruin(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Ruin() override;

    // The destroyed object's model file and model state.
    void SetupFromObject(const GameObject& source);
    // The same, tipping along the direction when the source breaks by collision type 1.
    void SetupFalling(const GameObject& source, const math::vec3& direction);

    void Initialize() override;
    void Live(std::int32_t tick) override;
    void FixPlacement() override;
    std::wstring GetModelName() const override;
    void FillSaveState() override;
    void RestoreFromSaveState() override;

    bool IsFalling() const { return rotation_ != nullptr; }
    const math::mat4x4* GetFallRotation() const { return rotation_.get(); }
    void SetFallRotation(const math::mat4x4& rotation);

    std::int32_t TimeToLive = 0; // ticks; 0 or less: forever
    std::wstring ModelName;

private:
    std::unique_ptr<math::mat4x4> rotation_;

    friend class boost::serialization::access;
    // "Leaf", "ModelName", "TimeToLive", "Falling", then "Rotation" while falling.
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Ruin, "Ruin")
BOOST_CLASS_EXPORT_KEY2(objects::RuinSaveState, "RuinSave")
