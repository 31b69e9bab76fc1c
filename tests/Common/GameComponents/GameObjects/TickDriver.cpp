#include "Common/GameComponents/GameObjects/TickDriver.h"

#include <vector>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/GameObjectFlags.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapObjectFlags.h"

namespace testing_support {

namespace {

// The indexed objects in id order, held while the tick runs over them. The cast remembers each
// kind: a walk of the class tree for every object was half of a standing unit's tick.
std::vector<objects::GameObjectPtr> IndexedObjects() {
    const auto& indexed = map::GameMap::Instance().GetAllObjects().GetObjectsById();
    std::vector<objects::GameObjectPtr> objects;
    objects.reserve(indexed.size());
    for (const map::MapObjectPtr& object : indexed) {
        if (auto* game = common::CountedCast<objects::GameObject>(object.get()))
            objects.emplace_back(game);
    }
    return objects;
}

// The objects queued for the map's index, held while their tick ends.
std::vector<objects::GameObjectPtr> QueuedObjects() {
    std::vector<objects::GameObjectPtr> objects;
    for (const map::MapObjectPtr& object : map::GameMap::Instance().GetAddedObjects()) {
        if (auto* game = common::CountedCast<objects::GameObject>(object.get()))
            objects.emplace_back(game);
    }
    return objects;
}

// A soldier in a trench still stands on the map and lives on its own; a trench does not make
// its occupants live as a house or a vehicle does. Nor does an airfield (or a carrier) its
// airplanes: parked on fixed seats or rolling on the runway, they stay on the map.
bool IsInsideContainer(const objects::GameObject& object) {
    const objects::GameObjectPtr& holder = object.GetHolder();
    return holder && common::CountedCast<objects::Trench>(holder.get()) == nullptr &&
           !(object.GameObjectFlags & objects::object_flags::kAir);
}

} // namespace

TickDriver::TickDriver()
    : tick_(GameTimer::Instance().GetTick()), startTick_(tick_),
      startBaseTick_(GameTimer::Instance().GetBaseTick()) {}

TickDriver::~TickDriver() {
    GameTimer& timer = GameTimer::Instance();
    timer.SetCurrentTick(startTick_);
    timer.SetTick(startBaseTick_);
}

void TickDriver::SetRandomState(std::uint32_t state) {
    math::GetGameRandom().SetState(state);
}

void TickDriver::SetDebugFlags(std::uint32_t flags) {
    objects::DebugFlags() = flags;
}

void TickDriver::Step() {
    ++tick_;
    GameTimer& timer = GameTimer::Instance();
    timer.SetCurrentTick(tick_);
    timer.SetTick(tick_);
    map::GameMap& gameMap = map::GameMap::Instance();
    gameMap.GetGridMap().SetSearchBudgets(expansions_, requests_);
    if (hook_) hook_(tick_);

    const std::vector<objects::GameObjectPtr> objects = IndexedObjects();
    for (const objects::GameObjectPtr& object : objects)
        object->GameObjectFlags &= ~objects::object_flags::kLived;
    for (const objects::GameObjectPtr& object : objects) {
        // A towed child may have lived already, through its tower.
        if (!IsInsideContainer(*object) &&
            !(object->GameObjectFlags & objects::object_flags::kLived))
            object->Live(tick_);
    }
    for (const objects::GameObjectPtr& object : IndexedObjects()) {
        if (!IsInsideContainer(*object)) object->ApplyChanges();
    }
    // An object queued for the map in this tick may have changed in it too (a gun a script
    // hitches is dragged by its tractor at once): it ends the tick as every object does, or a
    // save would keep changes that any load applies.
    for (const objects::GameObjectPtr& object : QueuedObjects()) {
        if (!IsInsideContainer(*object)) object->ApplyChanges();
    }
    gameMap.ApplyObjectQueues();

    map::VisibilityMap& visibility = gameMap.GetVisibilityMap();
    visibility.ApplyChanges();
    const boost::intrusive_ptr<objects::Player> player =
        managers::ObjectManager::Instance().GetCurrentPlayer();
    if (player) visibility.UpdateTexture(player->AllianceId);
}

void TickDriver::Run(std::int32_t ticks) {
    for (std::int32_t i = 0; i < ticks; ++i)
        Step();
}

} // namespace testing_support
