#pragma once
// The global "Spawn": one object made from a description table, where it stands or at a free
// place around a point, facing its destination, with its health, fuel and ammunition, owner
// and group, what is connected to it, its passengers and its first orders.
//
//   local id, tank = Spawn{desc = "Units/tank.dsc", position = "bridge", radius = 20,
//                          destination = {100, 0, 40}, player = "Blue", health = 80,
//                          cargo = {{desc = "Units/rifleman.dsc", num = 3}},
//                          commands = {{set_event = {name = "arrived"}}}}
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/GameObjectCommand.h"
#include "Common/GameComponents/GameObjects/Transformation.h"
#include "Common/GameComponents/Scripts/SpawnCargo.h"
#include "Common/GameComponents/Scripts/SpawnParameters.h"

class Lua;

namespace map {
class GameMap;
class MapObject;
} // namespace map
namespace objects {
class Unit;
}

namespace scripts {

// One spawn table, read whole and checked before anything is made: a wrong value raises
// before the object could be left on the map half made.
class SpawnRequest {
public:
    // Beyond the box's sphere, what the search near a free place reads.
    static constexpr float kSpawnNearMargin = 0.5f;
    // Tries a free place this often before giving up.
    static constexpr int kPlaceCandidates = 5;
    // The share of the model's box that must be free: neighbours may overlap its rim.
    static constexpr float kFreeBoxScale = 0.8f;

    // The table at the index. No table, no "desc" string that is not empty, or no "position"
    // (a way point name that names none included) raise "Incorrect argument" at the calling
    // line. The keys of units are read only when the desc is a unit's. A desc name leaving the
    // descs' folder or naming no desc throws common::failure.
    void Read(Lua& lua, int tableIndex);

    // The object, on the map and equipped; null when no free place was found (nothing made).
    objects::GameObjectPtr Create() const;

private:
    struct Connected {
        std::wstring Desc; // empty: nothing connected
        SpawnParameters Parameters;
    };

    // The placement at a free place within the radius; false when five candidates all meet a
    // neighbour.
    bool FindFreePlace(objects::Transformation& placement) const;
    // The square of the reach around the position lies on the map.
    bool OnTheMap(map::GameMap& gameMap, float reach) const;
    // The object's own box meets the circle of the radius around the position.
    bool InSpawnCircle(const map::MapObject& object) const;
    void Equip(objects::Unit& unit) const;
    void Connect(objects::Unit& unit) const;
    void Order(objects::Unit& unit) const;
    void ReadUnitKeys(Lua& lua, int table);
    void ReadConnected(Lua& lua, int table);

    std::wstring desc_;
    math::vec3 position_;
    bool hasDestination_ = false;
    math::vec3 destination_;
    float heading_ = 0.0f;
    float radius_ = 0.0f;
    SpawnParameters parameters_;
    bool unit_ = false;
    SpawnOwner owner_;
    Connected connected_;
    SpawnCargo cargo_;
    std::vector<objects::GameObjectCommandPtr> commands_;
};

// "Spawn" (t): the new object's id and the object, or nothing without a free place.
int Spawn(Lua& lua);

} // namespace scripts
