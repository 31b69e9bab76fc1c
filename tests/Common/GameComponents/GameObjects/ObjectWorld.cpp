/*
 * Sets up and tears down the process-wide state the object tests run on: the mounted file system,
 * the desc manager, the object manager and the debug flags. The constructor mounts a temporary
 * folder first, then writes desc files into it, which the desc manager loads by name. The helpers
 * work through the same singletons, so two worlds alive at once would disturb each other. Units
 * and players come from static helpers and rely on a world being alive, while desc and model files
 * need the world's own folder.
 */
#include "ObjectWorld.h"

#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/Descs/ShellDesc.h"
#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "Descs/DescTestSupport.h"
#include "Support/HexText.h"

#include <gtest/gtest.h>

namespace object_testing {

TestUnit::TestUnit(const std::wstring& descName, std::int32_t id,
                   const objects::Transformation& transform)
    : LeafBase(descName, id, transform, 0, objects::object_flags::kFogged, 0x7) {}

ObjectWorld::ObjectWorld() {
    desc_testing::RegisterDescTypes();
    poly::InitFileSystem();
    poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                    common::FromUtf8(dir_.Path().string()) + L"/");
    // The desc manager outlives a single world, so descs cached by an earlier test are dropped
    // before this world's files are written under the same names.
    DescManager& descs = DescManager::Instance();
    descs.ReleaseAll();
    descs.Init(true);
    testing_support::WriteFileBytes(dir_ / "Media/Descs/Triggers/mark.dsc",
                                    desc_testing::SaveXml(new objects::TriggerDesc));
    // The numbers all differ from one another, so a test that reads the wrong field of the tank
    // gets a wrong value.
    boost::intrusive_ptr<objects::TankDesc> tank(new objects::TankDesc);
    tank->Name = L"Tiger";
    tank->Health = 80.0f;
    tank->Fuel = 50;
    tank->Ammo = 20;
    tank->TargetType = 2;
    tank->Score = 30;
    tank->UnitType = 4;
    testing_support::WriteFileBytes(dir_ / "Media/Descs/Units/tank.dsc",
                                    desc_testing::SaveXml(tank));
    testing_support::WriteFileBytes(dir_ / "Media/Descs/Shells/shell.dsc",
                                    desc_testing::SaveXml(new objects::ShellDesc));
    managers::ObjectManager::Instance().Reset();
    objects::DebugFlags() = 0;
}

ObjectWorld::~ObjectWorld() {
    // Objects that died or came and went are queued on the map: they go with the world.
    map::GameMap::Instance().Clear();
    // The managers are emptied while the temporary folder still exists: dir_ is a member and is
    // destroyed only after this body has run.
    managers::ObjectManager::Instance().Reset();
    DescManager::Instance().ReleaseAll();
    objects::DebugFlags() = 0;
}

// The cached desc is released after the file is written, so the next request for the name reads
// the new content and not the old object.
void ObjectWorld::WriteDesc(const std::wstring& name, const descs::DescPtr& desc) const {
    testing_support::WriteFileBytes(dir_ / "Media/Descs" / common::ToUtf8(name),
                                    desc_testing::SaveXml(desc));
    DescManager::Instance().ReleaseDesc(name);
}

// The cast is to a reference, so a name that leads to another kind of desc throws std::bad_cast.
objects::GameObjectDesc& ObjectWorld::Desc(const std::wstring& name) {
    return dynamic_cast<objects::GameObjectDesc&>(*DescManager::Instance().GetDesc(name));
}

boost::intrusive_ptr<TestUnit> ObjectWorld::MakeUnit(const math::vec3& position) {
    objects::Transformation place;
    place.SetPosition(position);
    // The counter is raised before it is read: from 0 the first unit gets id 1 and the next one 2.
    const std::int32_t id = ++managers::ObjectManager::Instance().ObjectIds;
    objects::GameObjectPtr unit = TestUnit::Create(kTank, id, place);
    return boost::intrusive_ptr<TestUnit>(static_cast<TestUnit*>(unit.get()));
}

// The manager must have a current player by the time the relation is worked out, since the pointer
// is dereferenced.
boost::intrusive_ptr<objects::Player> ObjectWorld::AddPlayer(std::int32_t id,
                                                             std::int32_t alliance) {
    boost::intrusive_ptr<objects::Player> player(new objects::Player);
    player->Id = id;
    player->AllianceId = alliance;
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    manager.AddPlayer(player);
    player->UpdateRelation(*manager.GetCurrentPlayer());
    return player;
}

// Relations are held by each player as seen from the current one, so after a switch those of all
// listed players are worked out again.
void ObjectWorld::MakeCurrent(const boost::intrusive_ptr<objects::Player>& player) {
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    manager.SetCurrentPlayer(player);
    for (const auto& listed : manager.GetPlayers())
        listed->UpdateRelation(*manager.GetCurrentPlayer());
}

// The member pointer picks the same class counter in both the lost and the killed statistics. The
// counts are exact, so this fits only a side's first loss, and side and killer must be different
// players: Total has to be 1 for one and 0 for the other.
void ObjectWorld::ExpectOneLoss(const objects::Player& side, const objects::Player& killer,
                                std::int32_t objects::PlayerTypes::PlayerStat::*kind,
                                std::int32_t unitType, const char* when) {
    EXPECT_EQ(side.LostStat.Total, 1) << when;
    EXPECT_EQ(side.LostStat.*kind, 1) << when;
    EXPECT_EQ(side.GetLostCounter(unitType), 1) << when;
    EXPECT_EQ(killer.KilledStat.*kind, 1) << when;
    EXPECT_EQ(killer.LostStat.Total, 0) << when;
}

// The shape is taken by value, so setting its name leaves the caller's shape as it was.
void ObjectWorld::SaveModel(const std::wstring& fileName, desc_testing::ModelShape shape) const {
    std::filesystem::create_directories(Root() / "Media/Models");
    shape.name = fileName;
    boost::intrusive_ptr<models::Model> model = desc_testing::MakeFramedModel(shape);
    // A file's frames hang on a bone: one root bone, id 0.
    model->RootBone = std::make_unique<models::Bone>();
    model->BoneCount = 1;
    models::SaveModelFile(model, fileName);
}

} // namespace object_testing
