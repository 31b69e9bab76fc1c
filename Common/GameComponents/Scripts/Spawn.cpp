#include "Common/GameComponents/Scripts/Spawn.h"

#include <cmath>
#include <vector>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaFunctions.h"
#include "Common/BaseComponents/Math/Angles.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/GameComponents/GameObjects/Descs/GameObjectDesc.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"
#include "Common/GameComponents/GameObjects/GameRandom.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Orders/Orders.h"
#include "Common/GameComponents/GameObjects/Orders/ScriptOrderIds.h"
#include "Common/GameComponents/GameObjects/Orders/SpawnCommands.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitFlags.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/Model.h"

namespace scripts {

namespace {

// The string of the key, or empty for any other value.
std::wstring ReadSpawnString(Lua& lua, int table, const char* key) {
    const Lua::StackTopGuard guard(lua);
    lua.GetField(key, table);
    return lua.IsString(-1) ? lua.ToString(-1) : std::wstring();
}

bool ReadSpawnPosition(Lua& lua, int table, const char* key, math::vec3& point) {
    const Lua::StackTopGuard guard(lua);
    lua.GetField(key, table);
    return ReadPosition(lua, lua.GetTop(), point);
}

bool ReadSpawnNumber(Lua& lua, int table, const char* key, float& value) {
    const Lua::StackTopGuard guard(lua);
    lua.GetField(key, table);
    return ReadFiniteNumber(lua, -1, value);
}

// How a spawned object joins the unit: a gun that may be towed hitches to it, a rail car
// couples behind a rail car; anything else does not join.
enum class SpawnConnection { None, Hitch, Couple };

SpawnConnection ConnectionOf(const objects::Unit& unit, const objects::GameObject& object) {
    if (const auto* gun = dynamic_cast<const objects::Cannon*>(&object))
        return (gun->AbilityFlags & objects::ability_flags::kCanBeTowed) != 0
                   ? SpawnConnection::Hitch
                   : SpawnConnection::None;
    if (dynamic_cast<const objects::Train*>(&object) != nullptr &&
        dynamic_cast<const objects::Train*>(&unit) != nullptr)
        return SpawnConnection::Couple;
    return SpawnConnection::None;
}

// An object in the way of a free place, with the sphere around its box: boxes whose spheres
// are apart cannot meet, so most neighbours are passed without the oriented-box test.
class SpawnNeighbour {
public:
    explicit SpawnNeighbour(const map::MapObjectPtr& object)
        : object_(object.get()), box_(object->GetBoundingBox()),
          centre_(math::TransformCoord(box_.Origin, object->GetCurrentMatrix())),
          radius_(box_.Size.Length()) {}

    // The box (in the frame of the placement, its sphere's centre and radius given) meets this
    // object's box (math::box::OverlapsTransformed in the object's frame).
    bool Meets(const math::box& box, float boxRadius, const math::vec3& boxCentre,
               const math::mat4x4& placement) const {
        const float reach = radius_ + boxRadius + kSpawnSphereMargin;
        if ((centre_ - boxCentre).LengthSquared() > reach * reach) return false;
        return box_.OverlapsTransformed(box,
                                        math::Multiply(placement, object_->GetCurrentInverse()));
    }

private:
    // Beyond the tolerance with which the box test counts touching boxes as meeting.
    static constexpr float kSpawnSphereMargin = 0.01f;

    const map::MapObject* object_;
    math::box box_;
    math::vec3 centre_;
    float radius_;
};

} // namespace

void SpawnRequest::Read(Lua& lua, int tableIndex) {
    if (!lua.IsTable(tableIndex)) lua.RaiseArgumentError(1);
    const int table = tableIndex < 0 ? lua.GetTop() + tableIndex + 1 : tableIndex;
    desc_ = ReadSpawnString(lua, table, "desc");
    if (desc_.empty() || !ReadSpawnPosition(lua, table, "position", position_))
        lua.RaiseArgumentError(1);
    CheckSpawnDescName(desc_);

    hasDestination_ = ReadSpawnPosition(lua, table, "destination", destination_);
    if (hasDestination_) {
        heading_ = -math::GetAngle(destination_.x - position_.x, destination_.z - position_.z);
    } else {
        ReadSpawnNumber(lua, table, "angle", heading_);
    }
    ReadSpawnNumber(lua, table, "radius", radius_);
    parameters_.Read(lua, table);

    unit_ = dynamic_cast<const objects::UnitDesc*>(objects::GetDesc(desc_).get()) != nullptr;
    if (unit_) ReadUnitKeys(lua, table);
}

void SpawnRequest::ReadUnitKeys(Lua& lua, int table) {
    const Lua::StackTopGuard guard(lua);
    const int top = lua.GetTop();
    owner_.Read(lua, table);
    ReadConnected(lua, table);
    lua.GetField("cargo", table);
    cargo_.Read(lua);
    lua.SetTop(top);
    lua.GetField("commands", table);
    objects::spawn_commands::ReadList(lua, lua.GetTop(), objects::spawn_commands::Spawner::Object,
                                      commands_);
}

// A desc name, or a table with a string "desc" and percent keys; anything else is nothing.
void SpawnRequest::ReadConnected(Lua& lua, int table) {
    const Lua::StackTopGuard guard(lua);
    lua.GetField("connected", table);
    const int value = lua.GetTop();
    if (lua.IsString(value)) {
        connected_.Desc = lua.ToString(value);
    } else if (lua.IsTable(value)) {
        connected_.Desc = ReadSpawnString(lua, value, "desc");
        if (!connected_.Desc.empty()) connected_.Parameters.Read(lua, value);
    }
    if (!connected_.Desc.empty()) CheckSpawnDescName(connected_.Desc);
}

bool SpawnRequest::FindFreePlace(objects::Transformation& placement) const {
    const boost::intrusive_ptr<models::Model> model = objects::GetDesc(desc_)->GetModel();
    const auto candidate = [this] {
        const float distance = objects::RandomFloat(radius_);
        const float angle = objects::RandomSignedFloat(math::PI);
        return math::vec3(position_.x + std::cos(angle) * distance, position_.y,
                          position_.z + std::sin(angle) * distance);
    };
    if (!model) {
        placement.MoveTo(candidate());
        return true;
    }
    math::box box = model->Box;
    box.Size = box.Size * kFreeBoxScale;
    const float boxRadius = box.Size.Length();
    const float nearReach = boxRadius + kSpawnNearMargin;
    map::GameMap& gameMap = map::GameMap::Instance();
    // The map's leaves list only what lies on the map: where a candidate's surroundings may
    // reach past its edge, the circle's objects are read whole, as the leaves it meets list
    // them.
    const bool local = OnTheMap(gameMap, radius_ + nearReach);
    map::GameMap::ObjectList near;
    if (!local) gameMap.CollectObjectsNear(position_, radius_, near);
    for (int attempt = 0; attempt < kPlaceCandidates; ++attempt) {
        objects::Transformation tried = placement;
        tried.MoveTo(candidate());
        const math::vec3 centre = math::TransformCoord(box.Origin, tried.GetMatrix());
        // Elsewhere only what stands near the candidate is read: an object that meets the box
        // lies within the box's sphere, and the margin keeps what rounding or the box test's
        // tolerance would let meet. Of those, the ones the circle's search finds count.
        if (local) gameMap.CollectObjectsNear(centre, nearReach, near);
        bool free = true;
        for (const map::MapObjectPtr& object : near) {
            if (local && !InSpawnCircle(*object)) continue;
            if (SpawnNeighbour(object).Meets(box, boxRadius, centre, tried.GetMatrix())) {
                free = false;
                break;
            }
        }
        if (free) {
            placement = tried;
            return true;
        }
    }
    return false;
}

bool SpawnRequest::OnTheMap(map::GameMap& gameMap, float reach) const {
    for (const float dx : {-reach, reach})
        for (const float dz : {-reach, reach})
            if (gameMap.FindObjectLeafIndex(position_.x + dx, position_.z + dz) < 0) return false;
    return true;
}

// The test of the circle's search (GameMap::CollectObjectsNear) on an object it would visit.
bool SpawnRequest::InSpawnCircle(const map::MapObject& object) const {
    return object.GetBoundingBox().OverlapsSphere(position_.Transformed(object.GetCurrentInverse()),
                                                  radius_);
}

objects::GameObjectPtr SpawnRequest::Create() const {
    objects::Transformation placement;
    placement.Set(position_, math::vec3::UNIT_Y, heading_);
    if (radius_ > 0.0f && !FindFreePlace(placement)) return nullptr;
    const objects::GameObjectPtr object = objects::CreateGameObject(desc_, placement);
    parameters_.ApplyToObject(*object);
    object->Activate();
    map::GameMap::Instance().AddObject(object);
    objects::Unit* unit = objects::AsUnit(object.get());
    if (unit_ && unit != nullptr && object->GetCategory() == 0) {
        Equip(*unit);
        Order(*unit);
    }
    return object;
}

void SpawnRequest::Equip(objects::Unit& unit) const {
    parameters_.ApplyAmmunition(unit);
    parameters_.ApplyExperience(unit);
    owner_.Apply(unit);
    if ((unit.AbilityFlags & objects::ability_flags::kCanTow) != 0 && !connected_.Desc.empty())
        Connect(unit);
    cargo_.Board(unit);
    // Its orders follow what it now carries and tows (the unload and unhitch orders, a
    // hitched gun's own) from now on: a load keeps them as they are saved.
    unit.UpdateStatusFlags();
    if (unit.Child) unit.Child->UpdateStatusFlags();
}

// Made where the unit stands; an object that neither hitches nor couples is dropped.
void SpawnRequest::Connect(objects::Unit& unit) const {
    const objects::GameObjectPtr object =
        objects::CreateGameObject(connected_.Desc, unit.CurrentState().Transformation);
    connected_.Parameters.ApplyToObject(*object);
    const SpawnConnection connection = ConnectionOf(unit, *object);
    if (connection == SpawnConnection::None) {
        // A unit and its crew hold each other until it lets them go.
        object->Deactivate();
        return;
    }
    auto& connected = static_cast<objects::Unit&>(*object);
    connected_.Parameters.ApplyAmmunition(connected);
    connected_.Parameters.ApplyExperience(connected);
    connected.SetPlayer(unit.GetPlayer());
    if (unit.GetGroupRef()) connected.JoinGroup(unit.GetGroupRef());
    connected.Activate();
    if (connection == SpawnConnection::Hitch) {
        static_cast<objects::Cannon&>(connected).ConnectTo(unit);
    } else {
        static_cast<objects::Train&>(connected).CoupleTo(static_cast<objects::Train&>(unit));
    }
    map::GameMap::Instance().AddObject(object);
}

void SpawnRequest::Order(objects::Unit& unit) const {
    if (hasDestination_ && unit.CanMove()) {
        const objects::GameObjectCommandPtr move(new objects::ChangeDislocationCommand(
            objects::script_order_ids::kMove, {destination_, 0.0f}, objects::order_types::kScript));
        move->Add(unit, objects::AddMode::Replace);
    }
    for (const objects::GameObjectCommandPtr& command : commands_)
        command->Add(unit, objects::AddMode::Append);
}

int Spawn(Lua& lua) {
    SpawnRequest request;
    request.Read(lua, 1);
    const objects::GameObjectPtr object = request.Create();
    if (!object) return 0;
    lua.PushInteger(object->Id);
    return 1 + object->PushToLua(lua);
}

} // namespace scripts
