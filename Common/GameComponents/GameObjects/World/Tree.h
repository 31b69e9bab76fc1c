#pragma once
#include <cstdint>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/TreeDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/World/StandingObject.h"
#include "Common/GameComponents/Map/ObjectCategories.h"

namespace objects {

struct TreeState : StandingObjectState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class TreeSaveState : public StandingObjectSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Scenery that can be damaged and felled: blasts throw off leaves or splinters, enough damage
// takes the crown, no health fells the tree and leaves its remains.
class Tree : public GameObjectLeaf<Tree, StandingObject, TreeState, TreeSaveState, TreeDesc,
                                   descs::kTreeLeaf> {
public:
    static constexpr std::int32_t kCategory = map::kTreeCategory;
    static constexpr std::uint32_t kObjectFlags = object_flags::kUpright;
    static constexpr std::uint32_t kClassFlags = class_flags::kAlwaysVisible;
    // Direct hits up to this do nothing; what passes counts a third.
    static constexpr float kDirectHitThreshold = 200.0f;
    static constexpr float kDirectHitShare = 0.33333334f;
    static constexpr float kSplashShare = 0.030303031f;

    Tree();
    Tree(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Tree() override;

    // Always upright on the ground, whatever its slope.
    void FixPlacement() override;
    void ReinitializeFromDesc() override;
    void OnDirectHit(const GameObjectPtr& attacker, float damage, float caliber, std::int32_t zone,
                     const math::vec3& point, float distance) override;
    void OnSplashHit(const GameObjectPtr& attacker, float damage, float caliber,
                     const std::vector<models::Model::DamageZoneHit>& zones,
                     const math::vec3& centre, float radius) override;
    void TakeDamage(const GameObjectPtr& attacker, float amount) override;
    // The first damage zone's box when the model has one.
    math::box GetWorldBoundingBox() const override;

    bool IsCrownStanding() const { return crownStanding_; }

private:
    const TreeDesc& GetTreeDesc() const;

    // Not stored: a loaded tree has its crown again.
    bool crownStanding_ = true;

    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Tree, "Tree")
BOOST_CLASS_EXPORT_KEY2(objects::TreeSaveState, "TreeSave")
