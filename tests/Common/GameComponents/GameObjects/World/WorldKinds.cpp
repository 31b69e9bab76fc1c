/*
 * Sets up a small world for tests by replacing the object manager's creators with ones that
 * remember what they make, writing descs that refer to one another, and resetting the random
 * generator and the clock. An object asked for by desc name goes through the manager to a
 * recording creator, then to the kind's own Create, and lands in one static list that the tests
 * search. Creators, list, generator and clock are shared by the whole process, so two of these
 * worlds must not be alive at once. The destructor empties the list and has the manager register
 * its own creators again.
 */
#include "WorldKinds.h"

#include <utility>

#include "Common/BaseComponents/Math/Random.h"
#include "Common/GameComponents/GameObjects/Descs/BridgeDesc.h"
#include "Common/GameComponents/GameObjects/Descs/DetonationDesc.h"
#include "Common/GameComponents/GameObjects/Descs/EffectDesc.h"
#include "Common/GameComponents/GameObjects/Descs/MineDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ObstacleDesc.h"
#include "Common/GameComponents/GameObjects/Descs/RuinDesc.h"
#include "Common/GameComponents/GameObjects/Descs/ShellDesc.h"
#include "Common/GameComponents/GameObjects/Descs/StandDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TreeDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TrenchDesc.h"
#include "Common/GameComponents/GameObjects/World/Bridge.h"
#include "Common/GameComponents/GameObjects/World/Detonation.h"
#include "Common/GameComponents/GameObjects/World/Effect.h"
#include "Common/GameComponents/GameObjects/World/Mine.h"
#include "Common/GameComponents/GameObjects/World/Obstacle.h"
#include "Common/GameComponents/GameObjects/World/Ruin.h"
#include "Common/GameComponents/GameObjects/World/Shell.h"
#include "Common/GameComponents/GameObjects/World/Stand.h"
#include "Common/GameComponents/GameObjects/World/Supply.h"
#include "Common/GameComponents/GameObjects/World/Tree.h"
#include "Common/GameComponents/GameObjects/World/Trench.h"
#include "Common/GameComponents/GameTimer.h"

namespace object_testing {

namespace {

// The kind's creator, keeping what it made for the test to find.
template <class Kind>
objects::GameObjectPtr WkRecordingCreate(const std::wstring& descName, std::int32_t id,
                                         const objects::Transformation& transform) {
    // The list holds a counted reference, so an object stays alive after the test or the map has
    // let go of it, until the list is cleared. Objects that others make through the manager are
    // recorded too, such as the ruin a dying stand leaves.
    objects::GameObjectPtr object = Kind::Create(descName, id, transform);
    WorldKinds::Created().push_back(object);
    return object;
}

} // namespace

std::vector<objects::GameObjectPtr>& WorldKinds::Created() {
    // Being static in the function, the list is built on first use and then shared by every
    // instance and by the creators, which have no world to refer to.
    static std::vector<objects::GameObjectPtr> created;
    return created;
}

WorldKinds::~WorldKinds() {
    // The objects are released here, before the base class's destructor runs, so they go while the
    // world beneath them still stands.
    Created().clear();
    managers::ObjectManager::Instance().RegisterCreators();
}

WorldKinds::WorldKinds() {
    // Starts from an empty list, so the counts a test reads through CreatedOf come from that test
    // alone.
    Created().clear();
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    // Only kinds registered through WkRecordingCreate appear in Created, so a new kind needs a
    // line here before a test can find its objects there.
    manager.RegisterCreator(L"Stand", &WkRecordingCreate<objects::Stand>);
    manager.RegisterCreator(L"Supply", &WkRecordingCreate<objects::Supply>);
    manager.RegisterCreator(L"Tree", &WkRecordingCreate<objects::Tree>);
    manager.RegisterCreator(L"Ruin", &WkRecordingCreate<objects::Ruin>);
    manager.RegisterCreator(L"Detonation", &WkRecordingCreate<objects::Detonation>);
    manager.RegisterCreator(L"Effect", &WkRecordingCreate<objects::Effect>);
    manager.RegisterCreator(L"Shell", &WkRecordingCreate<objects::Shell>);
    manager.RegisterCreator(L"Mine", &WkRecordingCreate<objects::Mine>);
    manager.RegisterCreator(L"Obstacle", &WkRecordingCreate<objects::Obstacle>);
    manager.RegisterCreator(L"Trench", &WkRecordingCreate<objects::Trench>);
    manager.RegisterCreator(L"Bridge", &WkRecordingCreate<objects::Bridge>);

    boost::intrusive_ptr<objects::RuinDesc> ruin(new objects::RuinDesc);
    ruin->TimeToLive = 10;
    WriteDesc(kRuin, ruin);

    boost::intrusive_ptr<objects::StandDesc> stand(new objects::StandDesc);
    stand->ModelFile = L"crate.xmdl";
    // A stand that dies with remains leaves this ruin, so the name must be that of the desc
    // written above.
    stand->RuinDescs = {kRuin};
    WriteDesc(kStand, stand);

    boost::intrusive_ptr<objects::DetonationDesc> detonation(new objects::DetonationDesc);
    // The blast test's distances and expected health rest on this radius and damage; changing
    // either means working those numbers out again.
    detonation->Radius = 10.0f;
    detonation->Damage = 100.0f;
    WriteDesc(kDetonation, detonation);

    boost::intrusive_ptr<objects::SupplyDesc> supply(new objects::SupplyDesc);
    supply->ModelFile = L"fuel.xmdl";
    supply->SupplyType = 1;
    supply->Fuel = 100;
    supply->DieExplosionDesc = kDetonation;
    WriteDesc(kSupply, supply);

    boost::intrusive_ptr<objects::EffectDesc> effect(new objects::EffectDesc);
    effect->TimeToLive = 3;
    WriteDesc(kEffect, effect);

    boost::intrusive_ptr<objects::TreeDesc> tree(new objects::TreeDesc);
    tree->ModelFile = L"oak.xmdl";
    // Leaves the tree without a wave effect, while its two other effects name the one effect desc
    // written here.
    tree->WaveEffect.clear();
    tree->DestructionEffect = kEffect;
    tree->LeavesEffect = kEffect;
    WriteDesc(kTree, tree);

    boost::intrusive_ptr<objects::ShellDesc> shell(new objects::ShellDesc);
    shell->Health = 0.0f;
    WriteDesc(kShell, shell);

    // Both mines share the detonation and differ only in Type, 0 for the first and 1 for the
    // second.
    for (const auto& [name, type] : {std::pair{kTankMine, 0}, std::pair{kPersonalMine, 1}}) {
        boost::intrusive_ptr<objects::MineDesc> mine(new objects::MineDesc);
        mine->DetonationDescName = kDetonation;
        mine->Type = type;
        WriteDesc(name, mine);
    }

    boost::intrusive_ptr<objects::ObstacleDesc> obstacle(new objects::ObstacleDesc);
    obstacle->Damage = 3.0f;
    WriteDesc(kObstacle, obstacle);

    WriteDesc(kTrench, new objects::TrenchDesc);

    boost::intrusive_ptr<objects::BridgeDesc> bridge(new objects::BridgeDesc);
    bridge->ModelFile = L"span.xmdl";
    bridge->BoundingRadius = 15.0f;
    bridge->FixedHealth = 40.0f;
    bridge->AshesPerHit = 0.25f;
    bridge->EffectDescs = {kDetonation};
    WriteDesc(kBridge, bridge);

    // Fixed random state and tick make each test start alike, whatever tests ran before it in the
    // same process.
    math::GetGameRandom().SetState(1);
    GameTimer::Instance().SetTick(0);
}

void WorldKinds::GiveModel(const std::wstring& descName, desc_testing::ModelShape shape) {
    objects::GameObjectDesc& desc = Desc(descName);
    // The shape is taken by value so its name can be replaced: callers may leave it empty, and for
    // the stand it becomes crate.xmdl from the desc. The model goes to the desc in memory, not to
    // its file.
    shape.name = desc.ModelFile;
    desc.TakeModel(desc_testing::MakeFramedModel(shape));
}

void WorldKinds::Tick(std::int32_t tick, std::initializer_list<objects::GameObject*> objects) {
    GameTimer::Instance().SetTick(tick);
    // All objects live before any applies its changes, so the outcome of Live does not depend on
    // another object's changes having been applied earlier in the same tick. Objects created
    // during the tick are not in the list and do not run, and a null entry is not allowed.
    for (objects::GameObject* object : objects)
        object->Live(tick);
    for (objects::GameObject* object : objects)
        object->ApplyChanges();
}

} // namespace object_testing
