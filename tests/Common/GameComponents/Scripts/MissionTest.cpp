/*
 * Exercises Mission through its public interface and checks what each call leaves behind, both in
 * the mission and in the process-wide singletons it drives: description manager, particle system,
 * sounds, objects, waypoints, script events, map and game timer. MissionTest gives each test a
 * fresh directory, mounted file system and renderer, and CommonSettings and MissionFolders build
 * on it. The singletons outlive a single test, so tests compare counters with a baseline and the
 * fixture or the test puts back shared state it changed. Most tests first set values that differ
 * from the expected result, so that a call that did nothing would show.
 */
#include "Common/GameComponents/Scripts/Mission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>

#include <iterator>

#include <boost/lexical_cast.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Random.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/GameTimer.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Common/GameComponents/ScriptEvents/ScriptEventStore.h"
#include "Common/GameComponents/Scripts/WayPoint.h"
#include "Support/TempDir.h"
#include "Support/WorkingDirectory.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileBytes;

// A working directory with the folders start-up preloads, the file system mounted on it and
// a console renderer, as the application has them when it reads the common settings.
class MissionTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so dir_ already exists here. The folders must
    // be there before ReadCommonSettings, which throws path_not_found_error when the effects
    // folder is missing.
    MissionTest() {
        std::filesystem::create_directories(dir_ / "Media/Descs/Detonations");
        std::filesystem::create_directories(dir_ / "Media/Descs/Effects");
        std::filesystem::create_directories(dir_ / "Media/Missions");
    }
    // Runs after the constructor, so the table is mounted over folders that already exist. The
    // mount root is the temporary directory with a slash appended, which keeps file access inside
    // the test's own tree.
    void SetUp() override {
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        dir_.Path().wstring() + L"/");
        renderer_ = CreateRenderer(render::ConsoleRendererKind);
    }
    // The description manager is a singleton, so a test that ended in binary mode would pass that
    // mode on to the next one. Setting XML mode here restores what a fresh Mission is expected to
    // report. The body runs before the members are destroyed, so the directory still exists while
    // the renderer is deleted.
    ~MissionTest() override {
        DeleteRenderer();
        DescManager::Instance().SetXmlMode(true);
    }

    // Must stay declared before cwd_, whose initialiser uses this path. Members are destroyed in
    // reverse order, so the working directory guard goes first and the directory after it.
    TempDir dir_;
    testing_support::ScopedWorkingDirectory cwd_{dir_.Path()};
    // Created in SetUp and released by DeleteRenderer in the destructor, so nothing may delete it
    // through this pointer.
    render::Renderer* renderer_ = nullptr;
};

TEST_F(MissionTest, FreshMissionIsEmptyInXmlModeAndReportsToAMessageBox) {
    Mission mission;
    EXPECT_TRUE(mission.GetXmlMode());
    EXPECT_TRUE(mission.GetErrorMessageBox());
    EXPECT_EQ(L"", mission.GetName());
    EXPECT_EQ(L"", mission.GetLastError());
    EXPECT_EQ(0, mission.GetKind());
    EXPECT_EQ(common::Timer::STOPPED, mission.GetTimer().GetState());
}

struct SettingsCase {
    const char* name;
    const char* commonIni; // null: no file
    // Expected of both the mission and the description manager after the settings are read.
    bool expectedXml;
};

// Test names in listings show the case, not its bytes.
void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.name;
}

class CommonSettings : public MissionTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(CommonSettings, SetTheModeResetParticlesAndRegisterWithTheRenderer) {
    // The file has to be written before ReadCommonSettings, which reads it from the working
    // directory. A null case leaves the directory without one.
    if (GetParam().commonIni != nullptr) WriteFileBytes(dir_ / "Common.ini", GetParam().commonIni);
    Mission mission;
    // Taken after the mission is constructed, so only resets made by ReadCommonSettings count. The
    // manager keeps counting across tests, which is why the check below is for one more and not
    // for a fixed number.
    const int resets = PartSysManager::Instance().GetResetCount();
    mission.ReadCommonSettings();
    EXPECT_EQ(GetParam().expectedXml, mission.GetXmlMode());
    EXPECT_EQ(GetParam().expectedXml, DescManager::Instance().GetXmlMode());
    EXPECT_EQ(resets + 1, PartSysManager::Instance().GetResetCount());
    EXPECT_EQ(&mission.GetReinstancer(), renderer_->GetRestoreHandler());
}

// XML mode is the default: it holds with no file and with a file that lacks the key, and only the
// value 0 turns it off. The names become part of the test names, so they must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommonSettings,
    ::testing::Values(SettingsCase{"NoFileMeansXml", nullptr, true},
                      SettingsCase{"NoKeyMeansXml", "[Common]\nOther=0\n", true},
                      SettingsCase{"Binary", "[Common]\nXmlFiles=0\n", false},
                      SettingsCase{"Xml", "[common]\nxmlfiles = 1\n", true}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

// The value is parsed before anything is applied. "yes" does not convert, so the call throws while
// the mode, the particle reset count and the restore handler are as they were.
TEST_F(MissionTest, UnreadableXmlFilesValueFailsBeforeChangingAnything) {
    WriteFileBytes(dir_ / "Common.ini", "[Common]\nXmlFiles=yes\n");
    Mission mission;
    // False is the opposite of the default, so a read that fell back to XML mode before failing
    // would be caught below.
    mission.SetXmlMode(false);
    const int resets = PartSysManager::Instance().GetResetCount();
    EXPECT_THROW(mission.ReadCommonSettings(), boost::bad_lexical_cast);
    EXPECT_FALSE(mission.GetXmlMode());
    EXPECT_FALSE(DescManager::Instance().GetXmlMode());
    EXPECT_EQ(resets, PartSysManager::Instance().GetResetCount());
    EXPECT_EQ(nullptr, renderer_->GetRestoreHandler());
}

TEST_F(MissionTest, MissingPreloadFolderFailsWithPathNotFound) {
    // This overload removes a directory only when it is empty, as this one is.
    std::filesystem::remove(dir_ / "Media/Descs/Effects");
    Mission mission;
    EXPECT_THROW(mission.ReadCommonSettings(), common::path_not_found_error);
}

// Switches both ways, because XML mode is already on at the start and setting it to true alone
// would prove nothing.
TEST_F(MissionTest, XmlModeIsSharedWithTheDescManager) {
    Mission mission;
    mission.SetXmlMode(false);
    EXPECT_FALSE(mission.GetXmlMode());
    EXPECT_FALSE(DescManager::Instance().GetXmlMode());
    mission.SetXmlMode(true);
    EXPECT_TRUE(mission.GetXmlMode());
    EXPECT_TRUE(DescManager::Instance().GetXmlMode());
}

// Reset undoes the registration made by ReadCommonSettings and puts the timer's speed back. A
// second call must cope with a mission that is no longer registered.
TEST_F(MissionTest, ResetLeavesTheRendererAndRestoresNormalSpeed) {
    Mission mission;
    mission.ReadCommonSettings();
    mission.GetTimer().SetSpeed(64);
    mission.Reset();
    EXPECT_EQ(nullptr, renderer_->GetRestoreHandler());
    EXPECT_EQ(common::Timer::NORMAL_SPEED, mission.GetTimer().GetSpeed());
    EXPECT_EQ(L"", mission.GetName());
    mission.Reset(); // twice is harmless
}

TEST_F(MissionTest, ReleaseAllDropsTheSoundsButKeepsTheSchemes) {
    SoundManager& sounds = SoundManager::Instance();
    SoundScheme scheme;
    scheme.name = L"mission.click";
    sounds.AddScheme(scheme);
    sounds.Play(nullptr, {}, L"mission.click", SoundManager::Attachment::Detached,
                SoundManager::Placement::NonPositional);
    // Also depends on the sound singleton holding no request from an earlier test. Without this
    // check the emptiness expected after ReleaseAll could hold for a request that was never
    // queued.
    ASSERT_EQ(sounds.GetPendingRequests().size(), 1u);

    Mission mission;
    mission.ReleaseAll();
    EXPECT_TRUE(sounds.GetPendingRequests().empty());
    EXPECT_NE(sounds.FindScheme(L"mission.click"), nullptr);
}

// The destructor must clear the renderer's handler only when that handler is its own. The first
// mission registers and must be gone from the renderer after its scope; the second never reads the
// settings, so the handler set in between must survive it.
TEST_F(MissionTest, DestroyedMissionLeavesTheRendererButNotAnotherHandler) {
    struct Other : render::RestoreResourceHandler {
        void RestoreResources() override {}
    } other;
    {
        Mission mission;
        mission.ReadCommonSettings();
    }
    EXPECT_EQ(nullptr, renderer_->GetRestoreHandler()) << "no dangling handler";
    renderer_->SetRestoreHandler(&other);
    { Mission mission; }
    EXPECT_EQ(&other, renderer_->GetRestoreHandler());
}

} // namespace

namespace {

using testing_support::TempDir;

// Something the camera can follow.
struct MissionProbeObject : sound::SoundEmitter {
    math::vec3 GetPosition() const override { return {}; }
};

// The mission's camera, light, fog and fields as construction leaves them.
TEST_F(MissionTest, FreshMissionHoldsItsDefaults) {
    Mission mission;
    EXPECT_EQ(mission.GetDifficulty(), 1);
    EXPECT_EQ(mission.GetChosenDifficulty(), 1);
    EXPECT_FALSE(mission.GetFolder());
    EXPECT_TRUE(mission.IsCameraChanged());
    EXPECT_FALSE(mission.IsCameraLocked());
    EXPECT_FALSE(mission.IsEditorView());
    EXPECT_FALSE(mission.IsReadOnly());
    EXPECT_FALSE(mission.IsReleaseRequested());
    EXPECT_EQ(mission.GetRevisionName(), L"");
    EXPECT_EQ(mission.GetScriptText(), L"");
    EXPECT_FALSE(mission.GetLua().IsOpen());
    EXPECT_EQ(mission.GetSavedLuaData(), nullptr);
    EXPECT_TRUE(mission.GetObjectives().empty());
    EXPECT_TRUE(mission.GetBonusOrders().empty());
    EXPECT_TRUE(mission.GetMessages().empty());
    EXPECT_EQ(mission.GetViewCache(), nullptr);

    const render::FogParameters& fog = mission.GetFog();
    EXPECT_EQ(fog.Density, 0.05f);
    EXPECT_FALSE(fog.Enable);
    EXPECT_EQ(fog.Formula, 1);
    EXPECT_EQ(fog.Mode, 1);

    const render::DirLight& light = mission.GetMainLight();
    EXPECT_EQ(light.Ambient, math::color4(0.3f, 0.3f, 0.3f, 1.0f));
    EXPECT_EQ(light.Diffuse, math::color4(1, 1, 1, 1));
    EXPECT_EQ(light.Specular, math::color4(0, 0, 0, 1));
    // The squares of the two components are 0.5 each and add up to 1, so a light direction of unit
    // length has no x part and points down at 45 degrees.
    EXPECT_NEAR(light.Dir.y, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(light.Dir.z, -std::sqrt(0.5f), 1e-6f);

    const map::MapCamera& camera = mission.GetCamera();
    EXPECT_EQ(camera.ZFar, 800.0f);
    EXPECT_EQ(camera.GetSettings().MoveSpeed, 50.0f);
    EXPECT_EQ(camera.GetSettings().ZoomSpeed, 50.0f);
    // The starting eye, checked below, is 30 from the origin and so lies outside this range of 60
    // to 110.
    EXPECT_EQ(camera.GetMinDistance(), 60.0f);
    EXPECT_EQ(camera.GetMaxDistance(), 110.0f);
    // Orbiting the origin at 30 m, pi/6 from straight down.
    EXPECT_NEAR(math::Length(camera.Eye), 30.0f, 1e-4f);
    // The cosine of pi/6 is about 0.866, so Dir.y is about -0.866; straight down would give -1.
    EXPECT_NEAR(camera.Dir.y, -std::cos(math::PI / 6.0f), 1e-6f);
}

// SetLightDirection is static and needs no fixture. (0, 0, -4) has length 4 and becomes (0, 0,
// -1). A zero vector has no direction to scale to, and dividing by its length would give NaN,
// which fails the comparison; it must be stored as zero, replacing the earlier direction.
TEST(MissionLight, DirectionIsNormalisedAndAZeroVectorStaysZero) {
    render::DirLight light;
    Mission::SetLightDirection(light, {0, 0, -4});
    EXPECT_EQ(light.Dir, math::vec3(0, 0, -1));
    Mission::SetLightDirection(light, {0, 0, 0});
    EXPECT_EQ(light.Dir, math::vec3(0, 0, 0));
}

class MissionFolders : public MissionTest {
protected:
    // The disk folder a mission folder stands for, below the test's "Media/".
    std::filesystem::path DiskFolder(const Mission& mission) const {
        // An empty name asks the context for the folder itself instead of a file in it.
        return std::filesystem::path(mission.GetFolder().GetFullPath(L""));
    }
    std::filesystem::path Missions() const { return dir_.Path() / "Media/Missions"; }
};

// Kinds 1, 2 and 3 have a subfolder of their own, while 0 and the unlisted 7 use Media/Missions
// directly. The kind is still stored as given, so 7 reads back as 7. An empty name selects the
// root of its kind, as {2, ""} gives Multi.
TEST_F(MissionFolders, EachKindHasItsRootAndTheNameItsFolder) {
    const struct {
        std::int32_t kind;
        const wchar_t* name;
        const char* folder; // below Media/Missions
    } cases[] = {
        {0, L"X", "X"},          {1, L"X", "Single/X"}, {2, L"X", "Multi/X"},
        {3, L"X", "Campaign/X"}, {2, L"", "Multi"},     {7, L"X", "X"},
    };
    for (const auto& c : cases) {
        Mission mission;
        mission.SetFolder(c.kind, c.name, poly::PolyContext::CreateMissing);
        EXPECT_EQ(mission.GetName(), c.name);
        EXPECT_EQ(mission.GetKind(), c.kind);
        // Compares the directories themselves, not the spelling of their paths. It cannot succeed
        // for a folder that does not exist, so it also shows that CreateMissing made it.
        EXPECT_TRUE(std::filesystem::equivalent(DiskFolder(mission), Missions() / c.folder))
            << c.folder;
    }
}

// A name must be a single path component: parent steps, either kind of slash and a drive colon are
// refused. The attempts use kind 2 while the mission holds kind 1, so a partly applied change
// would show in the name, the kind or the folder.
TEST_F(MissionFolders, NamesLeadingOutOfTheRootAreRefusedBeforeAnythingChanges) {
    Mission mission;
    mission.SetFolder(1, L"Kept", poly::PolyContext::CreateMissing);
    for (const std::wstring name : {L"../Other", L"a\\b", L"c:", L"..", L"a/"}) {
        try {
            mission.SetFolder(2, name, poly::PolyContext::CreateMissing);
            ADD_FAILURE() << "accepted";
        } catch (const common::failure& error) {
            // The error text has to quote the refused name, so the message tells which one was
            // wrong.
            EXPECT_NE(error.GetText().find(name), std::wstring::npos);
        }
        EXPECT_EQ(mission.GetName(), L"Kept");
        EXPECT_EQ(mission.GetKind(), 1);
        EXPECT_TRUE(std::filesystem::equivalent(DiskFolder(mission), Missions() / "Single/Kept"));
    }
    // With kind 2, "../Other" would resolve from Media/Missions/Multi to Media/Missions/Other. The
    // missing Multi folder shows that the name is checked before the root of the kind is created.
    EXPECT_FALSE(std::filesystem::exists(Missions() / "Other"));
    EXPECT_FALSE(std::filesystem::exists(Missions() / "Multi"));
}

// With ExistingOnly the lookup fails before the mission takes over the new values, and the root of
// the kind is not created on the way either.
TEST_F(MissionFolders, AMissingFolderChangesNoNameKindOrFolder) {
    Mission mission;
    mission.SetFolder(1, L"Kept", poly::PolyContext::CreateMissing);
    EXPECT_THROW(mission.SetFolder(3, L"Absent", poly::PolyContext::ExistingOnly),
                 common::path_not_found_error);
    EXPECT_EQ(mission.GetName(), L"Kept");
    EXPECT_EQ(mission.GetKind(), 1);
    EXPECT_TRUE(std::filesystem::equivalent(DiskFolder(mission), Missions() / "Single/Kept"));
    EXPECT_FALSE(std::filesystem::exists(Missions() / "Campaign"));
}

TEST_F(MissionTest, RestartKeepsTheNameAndStartsTheClocksAndTheGameGeneratorAfresh) {
    Mission mission;
    mission.SetFolder(1, L"Bridge", poly::PolyContext::CreateMissing);
    mission.SetScriptText(L"x = 1");
    mission.SetLastError(L"broken");
    // The index inserts an entry under key 4, giving Restart something to clear.
    mission.GetMessages()[4] = MessageData();
    mission.GetTimer().Start();
    GameTimer::Instance().SetTick(25);
    math::GetGameRandom().SetState(1234);

    // Nothing in this test calls ReadCommonSettings itself, so the restore handler checked below
    // comes from Restart. The generator was set to 1234 above, and the draw expected below shows
    // that it was put back to state 1.
    mission.Restart();
    EXPECT_EQ(mission.GetName(), L"Bridge");
    EXPECT_EQ(mission.GetScriptText(), L"");
    EXPECT_EQ(mission.GetLastError(), L"");
    EXPECT_TRUE(mission.GetMessages().empty());
    EXPECT_EQ(GameTimer::Instance().GetTick(), 0);
    EXPECT_EQ(mission.GetTimer().GetState(), common::Timer::STOPPED);
    EXPECT_EQ(GameTimer::Instance().GetClock().GetState(), common::Timer::STOPPED);
    EXPECT_EQ(math::GetGameRandom().Next(32768), 41) << "the draw that follows state 1";
    EXPECT_EQ(&mission.GetReinstancer(), renderer_->GetRestoreHandler())
        << "the common settings were read again";
}

// Reset separates what belongs to the mission's setup, which stays, from what belongs to a running
// game, which goes. The name is cleared although the kind and the open folder are kept.
TEST_F(MissionTest, ResetKeepsKindFolderFlagsLightAndFogAndEmptiesTheManagers) {
    Mission mission;
    mission.SetFolder(2, L"Hill", poly::PolyContext::CreateMissing);
    mission.SetFlags(0x5a);
    Mission::SetLightDirection(mission.GetMainLight(), {1, 0, 0});
    mission.GetFog().Enable = true;
    mission.GetCamera().Follow(new MissionProbeObject);
    mission.SetCameraLock(true);
    mission.GetLua().Open();

    ScriptEventStore::Instance().SetEvent(L"mission.event", nullptr);
    scripts::WayPoint point;
    point.Name = L"Depot";
    managers::WayPointManager::Instance().Add(point);
    // The test keeps its own reference, so the empty list below shows that the manager let go of
    // the player, not that the player was destroyed.
    boost::intrusive_ptr<objects::Player> player(new objects::Player);
    player->Id = 3;
    managers::ObjectManager::Instance().AddPlayer(player);
    map::GameMap::Instance().GetWind().Power = 3.0f;

    mission.Reset();
    // The checks come after both calls, so the kept values have to survive a second Reset as well.
    mission.Reset(); // twice is harmless
    EXPECT_EQ(mission.GetKind(), 2);
    EXPECT_TRUE(mission.GetFolder());
    EXPECT_EQ(mission.GetName(), L"");
    EXPECT_EQ(mission.GetFlags(), 0x5a);
    EXPECT_EQ(mission.GetMainLight().Dir, math::vec3(1, 0, 0));
    EXPECT_TRUE(mission.GetFog().Enable);
    EXPECT_FALSE(mission.IsCameraLocked());
    EXPECT_EQ(mission.GetCamera().GetFollowed(), nullptr);
    EXPECT_EQ(mission.GetCamera().GetMotionMode(), map::MapCamera::Free);
    EXPECT_FALSE(mission.GetLua().IsOpen());

    EXPECT_FALSE(ScriptEventStore::Instance().IsEventPresent(L"mission.event"));
    EXPECT_EQ(managers::WayPointManager::Instance().Find(L"Depot"), nullptr);
    EXPECT_TRUE(managers::ObjectManager::Instance().GetPlayers().empty());
    EXPECT_EQ(map::GameMap::Instance().GetWind(), map::WindDesc());
}

// The table holds 2 and 3 as shared and 4 as not shared; the mission holds 1 and 2. Entry 1 is
// dropped because the table lacks it, 2 keeps the mission's text, 3 is added and 4 is left out,
// which leaves 2 and 3.
TEST(MissionMessages, SyncDropsWhatTheTableLacksAndAddsItsSharedEntries) {
    MessageTable& table = MessageTable::Instance();
    MessageData two, three, four;
    two.ID = 2;
    two.Share = true;
    two.NonLocale = L"table's two";
    three.ID = 3;
    three.Share = true;
    four.ID = 4; // not shared
    table.GetEntries() = {two, three, four};

    Mission mission;
    // Only the map key is set, not the ID field, so the sync has to match entries by key.
    mission.GetMessages()[1].NonLocale = L"own one";
    mission.GetMessages()[2].NonLocale = L"own two";
    mission.SyncMessages();
    // Empties the shared table for later tests. Doing it before the checks also shows that the
    // mission holds its own copy of entry 3.
    table.GetEntries().clear();

    // Has to come before the indexed reads below, since indexing a missing key would insert an
    // entry and change the size.
    ASSERT_EQ(mission.GetMessages().size(), 2u);
    EXPECT_EQ(mission.GetMessages().count(1), 0u);
    EXPECT_EQ(mission.GetMessages()[2].NonLocale, L"own two") << "its own copy stays";
    EXPECT_EQ(mission.GetMessages()[3].ID, 3);
}

} // namespace
