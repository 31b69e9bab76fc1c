#include "Common/GameComponents/Scripts/Mission.h"

#include <gtest/gtest.h>

#include <ostream>

#include <iterator>

#include <boost/lexical_cast.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/Sound/SoundManager.h"
#include "Common/GameComponents/Descs/DescManager.h"
#include "Common/GameComponents/PartSys/PartSysManager.h"
#include "Support/TempDir.h"
#include "Support/WorkingDirectory.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFileBytes;

// A working directory with the folders start-up preloads, the file system mounted on it and
// a console renderer, as the application has them when it reads the common settings.
class MissionTest : public ::testing::Test {
protected:
    MissionTest() {
        std::filesystem::create_directories(dir_ / "Media/Descs/Detonations");
        std::filesystem::create_directories(dir_ / "Media/Descs/Effects");
    }
    void SetUp() override {
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        dir_.Path().wstring() + L"/");
        renderer_ = CreateRenderer(render::ConsoleRendererKind);
    }
    ~MissionTest() override {
        DeleteRenderer();
        DescManager::Instance().SetXmlMode(true);
    }

    TempDir dir_;
    testing_support::ScopedWorkingDirectory cwd_{dir_.Path()};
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
    bool expectedXml;
};

// Test names in listings show the case, not its bytes.
void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.name;
}

class CommonSettings : public MissionTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(CommonSettings, SetTheModeResetParticlesAndRegisterWithTheRenderer) {
    if (GetParam().commonIni != nullptr) WriteFileBytes(dir_ / "Common.ini", GetParam().commonIni);
    Mission mission;
    const int resets = PartSysManager::Instance().GetResetCount();
    mission.ReadCommonSettings();
    EXPECT_EQ(GetParam().expectedXml, mission.GetXmlMode());
    EXPECT_EQ(GetParam().expectedXml, DescManager::Instance().GetXmlMode());
    EXPECT_EQ(resets + 1, PartSysManager::Instance().GetResetCount());
    EXPECT_EQ(&mission.GetReinstancer(), renderer_->GetRestoreHandler());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommonSettings,
    ::testing::Values(SettingsCase{"NoFileMeansXml", nullptr, true},
                      SettingsCase{"NoKeyMeansXml", "[Common]\nOther=0\n", true},
                      SettingsCase{"Binary", "[Common]\nXmlFiles=0\n", false},
                      SettingsCase{"Xml", "[common]\nxmlfiles = 1\n", true}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

TEST_F(MissionTest, UnreadableXmlFilesValueFailsBeforeChangingAnything) {
    WriteFileBytes(dir_ / "Common.ini", "[Common]\nXmlFiles=yes\n");
    Mission mission;
    mission.SetXmlMode(false);
    const int resets = PartSysManager::Instance().GetResetCount();
    EXPECT_THROW(mission.ReadCommonSettings(), boost::bad_lexical_cast);
    EXPECT_FALSE(mission.GetXmlMode());
    EXPECT_FALSE(DescManager::Instance().GetXmlMode());
    EXPECT_EQ(resets, PartSysManager::Instance().GetResetCount());
    EXPECT_EQ(nullptr, renderer_->GetRestoreHandler());
}

TEST_F(MissionTest, MissingPreloadFolderFailsWithPathNotFound) {
    std::filesystem::remove(dir_ / "Media/Descs/Effects");
    Mission mission;
    EXPECT_THROW(mission.ReadCommonSettings(), common::path_not_found_error);
}

TEST_F(MissionTest, XmlModeIsSharedWithTheDescManager) {
    Mission mission;
    mission.SetXmlMode(false);
    EXPECT_FALSE(mission.GetXmlMode());
    EXPECT_FALSE(DescManager::Instance().GetXmlMode());
    mission.SetXmlMode(true);
    EXPECT_TRUE(mission.GetXmlMode());
    EXPECT_TRUE(DescManager::Instance().GetXmlMode());
}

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
    ASSERT_EQ(sounds.GetPendingRequests().size(), 1u);

    Mission mission;
    mission.ReleaseAll();
    EXPECT_TRUE(sounds.GetPendingRequests().empty());
    EXPECT_NE(sounds.FindScheme(L"mission.click"), nullptr);
}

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
