#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/BridgeDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/World/StandingObject.h"
#include "Common/GameComponents/Map/ObjectCategories.h"

namespace objects {

struct BridgeState : StandingObjectState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class BridgeSaveState : public StandingObjectSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A span over water or a gap whose model's path surfaces give the map the cells under it.
// Hits blacken it; at no health it collapses (destroyed look, an effect, what stands on its
// broken part dies); supply units mend it to a weaker repaired state.
class Bridge : public GameObjectLeaf<Bridge, StandingObject, BridgeState, BridgeSaveState,
                                     BridgeDesc, descs::kBridgeLeaf> {
public:
    static constexpr std::int32_t kCategory = map::kBridgeCategory;
    static constexpr std::uint32_t kObjectFlags = object_flags::kUpright;
    static constexpr std::uint32_t kClassFlags = class_flags::kSpecial;

    enum DamageState : std::int32_t { Intact = 0, Collapsed = 1, Repaired = 2 };

    Bridge();
    Bridge(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Bridge() override;

    void Initialize() override;
    // The look of the stored damage state, and the map's cells under it.
    void RestoreFromSaveState() override;
    // Unless fixed, a moved bridge is put on the map's height and stood up straight.
    void FixPlacement() override;
    void OnDirectHit(const GameObjectPtr& attacker, float damage, float caliber, std::int32_t zone,
                     const math::vec3& point, float distance) override;
    void OnSplashHit(const GameObjectPtr& attacker, float damage, float caliber,
                     const std::vector<models::Model::DamageZoneHit>& zones,
                     const math::vec3& centre, float radius) override;
    // Hits of 1 or more on a standing bridge: health, the collapse at no health, blackening.
    void TakeDamage(const GameObjectPtr& attacker, float amount) override;
    // The deck (path surface 0, else 1) while pickable and on the map.
    bool HitTest(const math::ray& ray, math::vec3& point) const override;
    bool IntersectRay(const math::ray& ray, math::vec3& point) const override;
    // Up to the desc's health while intact, to FixedHealth once collapsed; a collapsed bridge
    // mended in full stands again, repaired.
    bool Repair(float amount) override;
    // Standing at the health of its state: the desc's while intact, FixedHealth once rebuilt.
    // A collapsed bridge is never whole, whatever its health.
    bool IsWhole() const;
    // "IsBroken": collapsed.
    int GetValue(Lua& lua, std::string_view key) override;

    // The map's view: the damage state is the bridge kind (collapsed: path surface 2 is a
    // third deck); the decks' values from the desc.
    std::int32_t GetBridgeKind() const override { return BridgeDamageState; }
    bool GetBridgeDeck(int surface, map::BridgeDeck& deck) const override;

    std::int32_t BridgeDamageState = Intact;
    float AshesValue = 0.0f; // the blackening, shown as the "all" group's damage

private:
    const BridgeDesc& GetBridgeDesc() const;
    // The most a repair gives the bridge in its state.
    float GetWholeHealth() const;
    // The desc's group of a damage state: "body", "body_destroyed" or the repaired look.
    std::int32_t GroupOf(std::int32_t state) const;
    void SwitchLook(std::int32_t from, std::int32_t to);
    void Collapse();
    void SpawnCollapseEffect();
    void KillOnBrokenPart();
    bool HitDeck(const math::ray& ray, math::vec3& point) const;

    friend class boost::serialization::access;
    // "Leaf", "BridgeDamageState", "AshesValue".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Bridge, "Bridge")
BOOST_CLASS_EXPORT_KEY2(objects::BridgeSaveState, "BridgeSave")
