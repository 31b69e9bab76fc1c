#pragma once
// What the player's zone queries collect from the object leaves of a zone
// (map::GameMap::ForEachZoneLeaf): each object once, ordered by id.
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/ScriptSupport.h"
#include "Common/GameComponents/Map/ObjectSet.h"

namespace map {
struct Zone;
}

namespace objects {

class Player;

class ZoneCollector {
public:
    explicit ZoneCollector(const Player& player) : player_(player) {}
    virtual ~ZoneCollector() = default;
    ZoneCollector(const ZoneCollector&) = delete;
    ZoneCollector& operator=(const ZoneCollector&) = delete;

    // One leaf's objects.
    virtual void Visit(const ObjectSet& leafObjects) = 0;
    // Every leaf of the zone on the game map; false, collecting nothing, for no zone.
    bool CollectZone(const map::Zone* zone);
    const ObjectIdSet& GetObjects() const { return objects_; }

protected:
    const Player& player_;
    ObjectIdSet objects_;
};

// The player's units, with the passengers of units whose seats are not fixed, and the soldiers
// inside the player's houses (not the houses).
class ZoneObjectCollector : public ZoneCollector {
public:
    explicit ZoneObjectCollector(const Player& player) : ZoneCollector(player) {}
    void Visit(const ObjectSet& leafObjects) override;

protected:
    ZoneObjectCollector(const Player& player, bool withPassengers)
        : ZoneCollector(player), withPassengers_(withPassengers) {}

private:
    bool withPassengers_ = true;
};

// The same without the passengers.
class ZoneUnitCollector : public ZoneObjectCollector {
public:
    explicit ZoneUnitCollector(const Player& player) : ZoneObjectCollector(player, false) {}
};

// The objects of another alliance (both alliances non-zero) that the player's visible-enemy
// list holds.
class ZoneEnemyCollector : public ZoneCollector {
public:
    explicit ZoneEnemyCollector(const Player& player);
    void Visit(const ObjectSet& leafObjects) override;

private:
    std::vector<const GameObject*> visibleEnemies_; // sorted by address
};

} // namespace objects
