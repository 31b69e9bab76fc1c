/*
 * Gathers game objects from a map zone into an id-ordered set. CollectZone walks the zone's leaves
 * and passes each leaf's objects to the virtual Visit, where the derived collector decides what to
 * keep. An object met in several leaves is kept once.
 */
#include "Common/GameComponents/GameObjects/ZoneCollectors.h"

#include <algorithm>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {

namespace {

constexpr std::int32_t kZoneUnitCategory = 0;

void CollectCargoMembers(const Cargo& cargo, ObjectIdSet& objects) {
    for (const GameObjectPtr& member : cargo.Members)
        if (member) objects.insert(member);
}

} // namespace

// The set is not emptied first, so calls for several zones on one collector add up.
bool ZoneCollector::CollectZone(const map::Zone* zone) {
    return map::GameMap::Instance().ForEachZoneLeaf(
        zone, [this](const ObjectSet& leafObjects) { Visit(leafObjects); });
}

void ZoneObjectCollector::Visit(const ObjectSet& leafObjects) {
    for (const map::MapObjectPtr& entry : leafObjects.GetObjects()) {
        GameObject& object = AsGameObject(*entry);
        if (object.PlayerId != player_.Id) continue;
        if (object.Category == kZoneUnitCategory) {
            objects_.insert(GameObjectPtr(&object));
            const Unit* unit = AsUnit(&object);
            // Passengers go in without an owner check of their own; only the carrying unit's owner
            // was compared.
            if (withPassengers_ && unit != nullptr && !unit->Passengers.HasFixedSeats())
                CollectCargoMembers(unit->Passengers, objects_);
        } else if (object.GetLeafId() == descs::kHouseLeaf) {
            if (const auto* house = dynamic_cast<const House*>(&object))
                CollectCargoMembers(house->Garrison, objects_);
        }
    }
}

// The visible enemies are copied here, so later changes to the player's list do not affect this
// collector.
ZoneEnemyCollector::ZoneEnemyCollector(const Player& player) : ZoneCollector(player) {
    for (const GameObjectPtr& enemy : player.VisibleEnemies)
        visibleEnemies_.push_back(enemy.get());
    // The binary search in Visit needs this same address order.
    std::sort(visibleEnemies_.begin(), visibleEnemies_.end());
}

void ZoneEnemyCollector::Visit(const ObjectSet& leafObjects) {
    for (const map::MapObjectPtr& entry : leafObjects.GetObjects()) {
        GameObject& object = AsGameObject(*entry);
        const std::int32_t alliance = object.GetPlayer()->AllianceId;
        // With the player in alliance 2, objects of alliance 2 or 0 are skipped and those of
        // alliance 3 go on to the visibility check.
        if (alliance == 0 || player_.AllianceId == 0 || alliance == player_.AllianceId) continue;
        if (std::binary_search(visibleEnemies_.begin(), visibleEnemies_.end(), &object))
            objects_.insert(GameObjectPtr(&object));
    }
}

} // namespace objects
