// Everything a mission releases: each manager filled first, each found empty afterwards.
#include "Common/GameComponents/Scripts/Mission.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Player.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelFile.h"
#include "Common/GameComponents/Models/ModelManager.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "Common/GameComponents/Scripts/Group.h"
#include "Common/GameComponents/Scripts/WayPoint.h"

namespace {

using object_testing::ObjectWorld;

// Each numbered step puts something where ReleaseAll has to clear it. The asserts along the way
// confirm that a step took effect, since a manager that was empty all along would pass the later
// checks too.
TEST(MissionRelease, ReleaseAllEmptiesEveryManagerAndLeavesTheRenderer) {
    ObjectWorld world;
    render::Renderer* renderer = CreateRenderer(render::ConsoleRendererKind);
    Mission mission;

    // 1. the mission's Lua state
    mission.GetLua().Open();
    // 2. groups
    boost::intrusive_ptr<scripts::Group> group(new scripts::Group);
    group->Name = L"Alpha";
    managers::GroupManager::Instance().Add(group);
    // 3. the object world: a player, a unit and the id counters
    ObjectWorld::AddPlayer(1, 1);
    // The handle keeps the unit alive past ReleaseAll, for the Deactivate at the end. With objects
    // made, ObjectIds is above 0, so its return to 0 can be seen.
    const auto unit = ObjectWorld::MakeUnit();
    managers::ObjectManager& objectManager = managers::ObjectManager::Instance();
    ASSERT_GT(objectManager.ObjectIds, 0);
    // 4. script events
    ScriptEventStore::Instance().SetEvent(L"release.event", nullptr);
    // 5. descs
    DescManager::Instance().GetDesc(ObjectWorld::kTrigger);
    ASSERT_TRUE(DescManager::Instance().IsCached(ObjectWorld::kTrigger));
    // 6. models
    std::filesystem::create_directories(world.Root() / "Media/Models");
    // Saved to the world's model folder first, so that GetModel has a file to load and the cache
    // gains an entry.
    models::SaveModelFile(new models::Model(L"probe.xmdl"), L"probe.xmdl");
    ASSERT_TRUE(ModelManager::Instance().GetModel(L"probe.xmdl"));
    // 7. particle systems
    PartSysManager::Instance().AddLight(new render::PointLight);
    // 8. sounds
    SoundManager& sounds = SoundManager::Instance();
    SoundScheme scheme;
    scheme.name = L"release.click";
    sounds.AddScheme(scheme);
    // Nothing here updates the sound manager, so the request is still pending when ReleaseAll
    // runs.
    sounds.Play(nullptr, {}, L"release.click", SoundManager::Attachment::Detached,
                SoundManager::Placement::NonPositional);
    ASSERT_FALSE(sounds.GetPendingRequests().empty());
    // 9. way points
    scripts::WayPoint point;
    point.Name = L"Depot";
    managers::WayPointManager::Instance().Add(point);
    // 10. the renderer's restore handler
    renderer->SetRestoreHandler(&mission.GetReinstancer());

    mission.ReleaseAll();
    EXPECT_FALSE(mission.GetLua().IsOpen());
    EXPECT_TRUE(managers::GroupManager::Instance().GetGroups().empty());
    EXPECT_TRUE(objectManager.GetPlayers().empty());
    EXPECT_EQ(objectManager.ObjectIds, 0);
    EXPECT_FALSE(ScriptEventStore::Instance().IsEventPresent(L"release.event"));
    EXPECT_FALSE(DescManager::Instance().IsCached(ObjectWorld::kTrigger));
    EXPECT_EQ(ModelManager::Instance().GetCachedCount(), 0u);
    EXPECT_TRUE(PartSysManager::Instance().GetLights().empty());
    EXPECT_TRUE(sounds.GetPendingRequests().empty());
    // Only the waiting requests are dropped; the scheme added above can still be found.
    EXPECT_NE(sounds.FindScheme(L"release.click"), nullptr) << "the schemes stay";
    EXPECT_EQ(managers::WayPointManager::Instance().Find(L"Depot"), nullptr);
    // The handler was a pointer into the mission, so a renderer that outlives the mission must not
    // keep it.
    EXPECT_EQ(renderer->GetRestoreHandler(), nullptr);

    unit->Deactivate();
    // ReleaseAll leaves the renderer in place, so the test deletes the one it created, after the
    // last use of its pointer.
    DeleteRenderer();
}

} // namespace
