#pragma once
#include <cstdint>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/World/StandingObject.h"

namespace objects {

struct SupplyState : StandingObjectState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class SupplySaveState : public StandingObjectSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A stock of fuel or ammunition on the map: its stacks of boxes go as the stock runs down, it
// dies when the stock is gone and blows up when destroyed while it still holds enough.
class Supply : public GameObjectLeaf<Supply, StandingObject, SupplyState, SupplySaveState,
                                     SupplyDesc, descs::kSupplyLeaf> {
public:
    static constexpr std::int32_t kCategory = 2;
    static constexpr std::uint32_t kObjectFlags = object_flags::kFogged;
    static constexpr std::uint32_t kClassFlags = class_flags::kAlwaysVisible;
    // Below this much stock a destroyed depot does not explode.
    static constexpr float kExplosiveStock = 5.0f;

    Supply();
    Supply(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Supply() override;

    void Die(Remains remains) override;
    void FixPlacement() override;
    void ReinitializeFromDesc() override;
    void OnDirectHit(const GameObjectPtr& attacker, float damage, float caliber, std::int32_t zone,
                     const math::vec3& point, float distance) override;
    void OnSplashHit(const GameObjectPtr& attacker, float damage, float caliber,
                     const std::vector<models::Model::DamageZoneHit>& zones,
                     const math::vec3& centre, float radius) override;
    void TakeDamage(const GameObjectPtr& attacker, float amount) override;
    bool ConsumeFuel(float amount) override;
    void AddFuel(float amount) override;
    void ConsumeAmmo(std::int32_t count) override;
    void AddAmmo(std::int32_t count) override;
    // A depot with stock left sets off its explosion instead of its desc's effects.
    void SpawnEffect(bool falling, const math::vec3& direction) override;

    // Not stored: set again from the desc after loading.
    std::int32_t DamageGroup = -1;
    std::int32_t BoxStage = 0; // stacks shown, 0..4

private:
    const SupplyDesc& GetSupplyDesc() const;
    // The stacks of boxes after a stock change; an emptied depot dies.
    void UpdateBoxes();
    void ShowBoxStage(std::int32_t stage);
    bool HoldsExplosiveStock() const;
    // The desc's explosion at the placement, started with the depot as attacker; on the map.
    GameObjectPtr SetOffExplosion(std::int32_t id, const Transformation& place);

    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Supply, "Supply")
BOOST_CLASS_EXPORT_KEY2(objects::SupplySaveState, "SupplySave")
