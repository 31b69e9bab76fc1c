/*
 * Declares destructible scenery as a leaf on StandingObject. It overrides the hit, damage and
 * death hooks and keeps one value of its own, the model group that displays damage, which is
 * filled when the desc is bound. The state and save record types add no fields and exist to give
 * the leaf its own types.
 */
#pragma once
#include <cstdint>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/StandDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/World/StandingObject.h"

namespace objects {

struct StandState : StandingObjectState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class StandSaveState : public StandingObjectSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Static scenery, always visible: its model shows its damage, and when destroyed its intact
// part gives way to its debris and it leaves standing remains.
class Stand : public GameObjectLeaf<Stand, StandingObject, StandState, StandSaveState, StandDesc,
                                    descs::kStandLeaf> {
public:
    // Both constructors pass these three constants to the base, so a stand made from a desc and
    // one made by the default constructor start out alike.
    static constexpr std::int32_t kCategory = 5;
    static constexpr std::uint32_t kObjectFlags = 0;
    static constexpr std::uint32_t kClassFlags = class_flags::kAlwaysVisible;

    Stand();
    Stand(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Stand() override;

    // The groups change and the remains appear just for Remains::With; other deaths leave the
    // model as it is.
    void Die(Remains remains) override;
    void FixPlacement() override;
    void ReinitializeFromDesc() override;
    void OnDirectHit(const GameObjectPtr& attacker, float damage, float caliber, std::int32_t zone,
                     const math::vec3& point, float distance) override;
    // Zone points are in model space and the centre in world space; the shared code brings the
    // points into the world before measuring.
    void OnSplashHit(const GameObjectPtr& attacker, float damage, float caliber,
                     const std::vector<models::Model::DamageZoneHit>& zones,
                     const math::vec3& centre, float radius) override;
    // Also the step through which both hit methods end, so a change here affects direct and splash
    // damage alike. The attacker is not used.
    void TakeDamage(const GameObjectPtr& attacker, float amount) override;

    // The model's "all" group, whose damage shows the stand's; -1 without one. Not stored.
    std::int32_t DamageGroup = -1;

private:
    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

// The names are written into archives, so they must stay the same for stored stands to load.
BOOST_CLASS_EXPORT_KEY2(objects::Stand, "Stand")
BOOST_CLASS_EXPORT_KEY2(objects::StandSaveState, "StandSave")
