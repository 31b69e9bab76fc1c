#include "Common/GameComponents/GameObjects/ObjectManager.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airfield.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Airplane.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Cannon.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Harbor.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Ship.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Submarine.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Tank.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Torpedo.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/GameObjects/World/Bridge.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameObjects/World/Effect.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/GameObjects/World/Mine.h"
#include "Common/GameComponents/GameObjects/World/Obstacle.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/GameObjects/World/Shell.h"
#include "Common/GameComponents/GameObjects/World/Stand.h"
#include "Common/GameComponents/GameObjects/World/Supply.h"
#include "Common/GameComponents/GameObjects/World/Tree.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/GameObjects/World/Trigger.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace managers {

ObjectManager& ObjectManager::Instance() {
    return common::Singleton<ObjectManager>::Instance();
}

NullGameObject::NullGameObject(boost::intrusive_ptr<objects::Player> owner)
    : GameObject(std::move(owner)) {}

// Joins two wide literals at compile time, so Live passes L"NullGameObject::Live" to the failure.
// As it throws, the overrides that return references need no object to refer to.
#define HV3_NULL_OBJECT_FAILS(operation) throw COMMON_FAILURE(L"NullGameObject::" operation)

const std::wstring& NullGameObject::GetObjectTypeName() const {
    HV3_NULL_OBJECT_FAILS(L"GetObjectTypeName");
}
int NullGameObject::GetLeafId() const {
    HV3_NULL_OBJECT_FAILS(L"GetLeafId");
}
void NullGameObject::ApplyChanges() {
    HV3_NULL_OBJECT_FAILS(L"ApplyChanges");
}
void NullGameObject::Live(std::int32_t) {
    HV3_NULL_OBJECT_FAILS(L"Live");
}
void NullGameObject::Render() {
    HV3_NULL_OBJECT_FAILS(L"Render");
}
void NullGameObject::RenderShadow() {
    HV3_NULL_OBJECT_FAILS(L"RenderShadow");
}
void NullGameObject::FixPlacement() {
    HV3_NULL_OBJECT_FAILS(L"FixPlacement");
}
void NullGameObject::FixPlacementRender() {
    HV3_NULL_OBJECT_FAILS(L"FixPlacementRender");
}
const objects::GameObjectState& NullGameObject::CurrentState() const {
    HV3_NULL_OBJECT_FAILS(L"CurrentState");
}
const objects::GameObjectState& NullGameObject::NextState() const {
    HV3_NULL_OBJECT_FAILS(L"NextState");
}
objects::GameObjectState& NullGameObject::NextStateRef() {
    HV3_NULL_OBJECT_FAILS(L"NextStateRef");
}
objects::GameObjectPtr NullGameObject::Clone() const {
    HV3_NULL_OBJECT_FAILS(L"Clone");
}
void NullGameObject::RenderEditor() {
    HV3_NULL_OBJECT_FAILS(L"RenderEditor");
}
objects::GameObjectState& NullGameObject::CurrentStateRef() {
    HV3_NULL_OBJECT_FAILS(L"CurrentStateRef");
}
void NullGameObject::DoUpdateAnimation(float) {
    HV3_NULL_OBJECT_FAILS(L"DoUpdateAnimation");
}
std::unique_ptr<objects::GameObjectSaveState> NullGameObject::CreateSaveState() const {
    HV3_NULL_OBJECT_FAILS(L"CreateSaveState");
}

#undef HV3_NULL_OBJECT_FAILS

namespace {

// Managers made beside the process's one (record tests load into their own) must not take the
// map's hooks away from it when they go.
int& LiveObjectManagers() {
    // Being local to the function, the count is ready even for a manager built during static
    // initialisation.
    static int count = 0;
    return count;
}

} // namespace

// The initialisers depend on the declaration order in the class: nullPlayer_ comes first there,
// because currentPlayer_ and nullObject_ are both made from it.
ObjectManager::ObjectManager()
    : nullPlayer_(new NullPlayer), currentPlayer_(nullPlayer_),
      nullObject_(new NullGameObject(nullPlayer_)) {
    RegisterCreators();
    // Each further manager sets the same two hooks again. They capture nothing and go through
    // Instance(), so they serve the process's manager whichever one installed them.
    ++LiveObjectManagers();
    // The map answers its queries that find nothing with our null object.
    map::SetNullObjectProvider([]() -> map::MapObjectPtr { return objects::GetNullGameObject(); });
    // And makes the objects it places itself (broken rails) through the creators.
    map::SetObjectMaker([](const std::wstring& descName, const math::vec3& position,
                           const math::vec3& up, float heading) -> map::MapObjectPtr {
        objects::Transformation place;
        place.Set(position, up, heading);
        // Draws the id from the process's manager, so objects placed by the map share one sequence
        // with all others made this way.
        const objects::GameObjectPtr object = objects::CreateGameObject(descName, place);
        object->Activate();
        return object;
    });
}

ObjectManager::~ObjectManager() {
    // Only the last manager to go clears the hooks. With the process's manager and one test
    // manager the count is 2; destroying the test one leaves 1 and the hooks stay.
    if (--LiveObjectManagers() == 0) {
        map::SetObjectMaker(nullptr);
        map::SetNullObjectProvider(nullptr);
    }
    creators_.clear();
    reinforcements_.Reinforcements.clear();
    // The null object was built with the null player as its owner, so it is let go of first and
    // the null player last.
    nullObject_.reset();
    currentPlayer_.reset();
    players_.clear();
    nullPlayer_.reset();
}

// Players are reset while still listed, then dropped. One that is still referenced elsewhere lives
// on, but in its reset state.
void ObjectManager::Reset() {
    ObjectIds = 0;
    PlayerIds = 0;
    AllianceIds = 0;
    // A record that failed part way leaves empty places in the list.
    for (const auto& player : players_) {
        if (player) player->Reset();
    }
    players_.clear();
    // currentPlayer_ is never null between construction and destruction; save and UpdateRelations
    // dereference it without a check.
    currentPlayer_ = nullPlayer_;
    // Zeroed after the players are reset, so it ends at 0 whatever their reset did to it.
    ActiveObjectCount = 0;
    reinforcements_.Reinforcements.clear();
}

objects::GameObjectPtr ObjectManager::CreateObject(const std::wstring& descName, std::int32_t id,
                                                   const objects::Transformation& transform) {
    std::wstring typeName = objects::GetDesc(descName)->GetObjectTypeName();
    // Uses find rather than the index operator, which would add a null creator under an unknown
    // name.
    const auto found = creators_.find(typeName);
    if (found == creators_.end()) throw COMMON_FAILURE(L"Unknown ClassName %s") % typeName;
    return found->second(descName, id, transform);
}

void ObjectManager::RegisterCreator(const std::wstring& typeName, Creator creator) {
    // A second registration under the same name replaces the first.
    creators_[typeName] = creator;
}

void ObjectManager::UnregisterCreator(const std::wstring& typeName) {
    creators_.erase(typeName);
}

// Ids below 1 skip the search, since drawn ids start at 1. A null answer from either source
// becomes the null object, so callers get a pointer they can dereference.
objects::GameObjectPtr ObjectManager::GetObject(std::int32_t id) const {
    if (id < 1) return nullObject_;
    objects::GameObjectPtr object =
        lookup_ != nullptr ? lookup_(id)
                           : objects::AsGameObject(map::GameMap::Instance().GetObject(id));
    return object ? object : nullObject_;
}

// Each key must equal, letter for letter, the type name its descs report, or CreateObject fails. A
// new kind that is to be saved through a pointer also needs its lines in RegisterArchiveTypes.
void ObjectManager::RegisterCreators() {
    RegisterCreator(L"Trigger", &objects::Trigger::Create);
    RegisterCreator(L"Stand", &objects::Stand::Create);
    RegisterCreator(L"Supply", &objects::Supply::Create);
    RegisterCreator(L"Tree", &objects::Tree::Create);
    RegisterCreator(L"Ruin", &objects::Ruin::Create);
    RegisterCreator(L"House", &objects::House::Create);
    RegisterCreator(L"Detonation", &objects::Detonation::Create);
    RegisterCreator(L"Effect", &objects::Effect::Create);
    RegisterCreator(L"Mine", &objects::Mine::Create);
    RegisterCreator(L"Obstacle", &objects::Obstacle::Create);
    RegisterCreator(L"Trench", &objects::Trench::Create);
    RegisterCreator(L"Bridge", &objects::Bridge::Create);
    RegisterCreator(L"Shell", &objects::Shell::Create);
    RegisterCreator(L"Tank", &objects::Tank::Create);
    RegisterCreator(L"Vehicle", &objects::Vehicle::Create);
    RegisterCreator(L"Cannon", &objects::Cannon::Create);
    RegisterCreator(L"Soldier", &objects::Soldier::Create);
    RegisterCreator(L"Torpedo", &objects::Torpedo::Create);
    RegisterCreator(L"Airfield", &objects::Airfield::Create);
    RegisterCreator(L"Airplane", &objects::Airplane::Create);
    RegisterCreator(L"Harbor", &objects::Harbor::Create);
    RegisterCreator(L"Ship", &objects::Ship::Create);
    RegisterCreator(L"Submarine", &objects::Submarine::Create);
    RegisterCreator(L"Train", &objects::Train::Create);
}

void ObjectManager::ResetLostCounters() {
    for (const auto& player : players_)
        player->ResetLostCounters();
}

// A linear search in list order, so the first player with the id wins if two share it.
boost::intrusive_ptr<objects::Player> ObjectManager::GetPlayer(std::int32_t id) const {
    if (id == 0) return nullPlayer_;
    for (const auto& player : players_) {
        if (player->Id == id) return player;
    }
    return nullPlayer_;
}

boost::intrusive_ptr<objects::Player>
ObjectManager::GetPlayerByName(const std::wstring& name) const {
    // An empty name is searched for like any other, and ends at the null player unless a listed
    // player has no name.
    for (const auto& player : players_) {
        if (player->Name == name) return player;
    }
    return nullPlayer_;
}

// Neither null nor a repeated id is checked for here. The caller must pass a real player, because
// the walks over the list dereference its entries.
void ObjectManager::AddPlayer(boost::intrusive_ptr<objects::Player> player) {
    players_.push_back(std::move(player));
}

// Leaves the players' relations as they were; load refreshes them itself afterwards.
void ObjectManager::SetCurrentPlayer(boost::intrusive_ptr<objects::Player> player) {
    currentPlayer_ = (player && player->Id != 0) ? std::move(player) : nullPlayer_;
}

const objects::ReinforcementItem&
ObjectManager::FindReinforcements(const std::wstring& name) const {
    return reinforcements_.Find(name);
}

// Measures every listed player against the current one, so the current player has to be set first.
void ObjectManager::UpdateRelations() {
    for (const auto& player : players_)
        player->UpdateRelation(*currentPlayer_);
}

// The fields are written in the order load reads them, so a change here needs the same change
// there. ActiveObjectCount is not part of the record.
template <class Archive>
void ObjectManager::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << make_nvp("OIDs", ObjectIds);
    ar << make_nvp("PIDs", PlayerIds);
    ar << make_nvp("AIDs", AllianceIds);
    ar << make_nvp("Players", players_);
    // The null player is written as a null pointer, so it never enters the record. On loading,
    // SetCurrentPlayer turns that null back into the manager's own null player.
    boost::intrusive_ptr<objects::Player> current;
    if (currentPlayer_->Id != 0) current = currentPlayer_;
    ar << make_nvp("CurrentPlayer", current);
    ar << make_nvp("Reinforcements", reinforcements_);
}

template <class Archive>
void ObjectManager::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // Loading into a manager already in use must not mix its old players with those of the record.
    Reset();
    try {
        ar >> make_nvp("OIDs", ObjectIds);
        ar >> make_nvp("PIDs", PlayerIds);
        ar >> make_nvp("AIDs", AllianceIds);
        ar >> make_nvp("Players", players_);
        // Everything that walks the players trusts them to be there.
        if (std::find(players_.begin(), players_.end(), nullptr) != players_.end()) {
            // Thrown inside the try block, so a null player takes the same path as a damaged
            // stream: the world is emptied and the error passed on.
            throw boost::archive::archive_exception(
                boost::archive::archive_exception::input_stream_error, "null player");
        }
        boost::intrusive_ptr<objects::Player> current;
        ar >> make_nvp("CurrentPlayer", current);
        SetCurrentPlayer(std::move(current));
        UpdateRelations();
        ar >> make_nvp("Reinforcements", reinforcements_);
    } catch (...) {
        // A damaged record leaves an empty world rather than part of one.
        Reset();
        // Rethrows the original exception with its type, so the caller still sees why the record
        // failed.
        throw;
    }
}

} // namespace managers

boost::intrusive_ptr<objects::Player> objects::GetNullPlayer() {
    return managers::ObjectManager::Instance().GetNullPlayer();
}

// The new pointer shares the object with the map's one, as the count is kept in the object itself.
objects::GameObjectPtr objects::AsGameObject(const map::MapObjectPtr& object) {
    if (!object) return nullptr;
    return GameObjectPtr(&AsGameObject(*object));
}

// A map object of another class is a programming error and throws instead of giving the null
// object.
objects::GameObject& objects::AsGameObject(map::MapObject& object) {
    auto* gameObject = common::CountedCast<GameObject>(&object);
    if (gameObject == nullptr) throw std::logic_error("A map object that is no game object");
    return *gameObject;
}

objects::GameObjectPtr objects::GetNullGameObject() {
    return managers::ObjectManager::Instance().GetNullGameObject();
}

objects::GameObjectPtr objects::CreateGameObject(const std::wstring& descName,
                                                 const Transformation& transform) {
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    // Advancing first means that a counter at 41 gives id 42, and that 0 is not handed out after a
    // Reset. The id is spent even if CreateObject then throws.
    const std::int32_t id = ++manager.ObjectIds;
    return manager.CreateObject(descName, id, transform);
}

// The bodies of save and load are in this file and not in the header, so they are instantiated
// here for use elsewhere.
HV3_INSTANTIATE_SAVE_LOAD(managers::ObjectManager)
