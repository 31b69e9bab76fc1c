/*
 * Saves a mission's record in binary and XML form, loads it into a second mission and compares
 * fields and bytes. The script text travels apart from the record, as script.lua in the mission
 * folder, so a mission needs its folder set before it is saved or loaded. Saving also changes the
 * mission: it sorts the objectives by name after writing them and releases the saved Lua data. The
 * order of saves therefore matters, and a repeated save need not give the same bytes as the first.
 */
#include "Common/GameComponents/Scripts/Mission.h"

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>

#include "../RecordForms.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/Scripts/ScriptArchiveTypes.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// A mission folder "Missions/Single/m" on a mounted data tree, and a fresh object world.
class MissionRecord : public testing::TestWithParam<record_forms::Form> {
protected:
    MissionRecord() {
        // A static local is initialised once per process, so the archive types are registered by
        // the first fixture built and not again for later tests.
        static const bool registered =
            (objects::RegisterArchiveTypes(), scripts::RegisterArchiveTypes(), true);
        (void)registered;
        std::filesystem::create_directories(dir_ / "Media/Missions/Single/m");
        poly::InitFileSystem();
        // Mounts the temporary folder as the data tree; the script file the tests look for on disk
        // is written through these mounts.
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        dir_.Path().wstring() + L"/");
        managers::ObjectManager::Instance().Reset();
        mission_.SetFolder(SingleMission, L"m", false);
    }
    ~MissionRecord() override { managers::ObjectManager::Instance().Reset(); }

    std::filesystem::path ScriptPath() const { return dir_ / "Media/Missions/Single/m/script.lua"; }
    void AddObjective(const wchar_t* name) {
        mission_.GetObjectives().push_back(new scripts::MissionObjective(name));
    }
    std::vector<std::wstring> ObjectiveNames() {
        std::vector<std::wstring> names;
        for (const auto& objective : mission_.GetObjectives())
            names.push_back(objective->Name);
        return names;
    }

    // Declared before the mission, so it is destroyed after it and the folder outlives the
    // mission.
    testing_support::TempDir dir_;
    Mission mission_;
};

TEST_P(MissionRecord, ReadsBackWhatItWritesAndWritesItAgainIdentically) {
    mission_.SetRevisionName(L"r12");
    mission_.SetFlags(0x81);
    mission_.SetBackgroundSound(L"rain");
    mission_.SetBriefingSound(L"drums");
    mission_.GetFog().Start = 40.0f;
    AddObjective(L"Hill");
    auto data = std::make_unique<scripts::LuaValue>();
    data->SetString(L"kept");
    mission_.SetSavedLuaData(std::move(data));
    // This save releases the mission's Lua data, so the last comparison saves the mission that was
    // read, which holds its own loaded copy.
    const std::string bytes = record_forms::Save(GetParam(), "Mission", mission_);

    Mission read;
    read.SetFolder(SingleMission, L"m", false);
    // Cleared, and a stale objective added below, so that the checks can tell what the load sets
    // or replaces from what was there before.
    read.SetCameraChanged(false);
    read.GetObjectives().push_back(new scripts::MissionObjective(L"stale"));
    record_forms::Load(GetParam(), bytes, "Mission", read);
    EXPECT_EQ(read.GetRevisionName(), L"r12");
    EXPECT_EQ(read.GetFlags(), 0x81);
    EXPECT_EQ(read.GetBackgroundSound(), L"rain");
    EXPECT_EQ(read.GetBriefingSound(), L"drums");
    EXPECT_EQ(read.GetFog().Start, 40.0f);
    ASSERT_EQ(read.GetObjectives().size(), 1u) << "the objectives are replaced";
    EXPECT_EQ(read.GetObjectives()[0]->Name, L"Hill");
    ASSERT_NE(read.GetSavedLuaData(), nullptr);
    EXPECT_EQ(read.GetSavedLuaData()->GetString(), L"kept");
    EXPECT_TRUE(read.IsCameraChanged());
    EXPECT_EQ(bytes, record_forms::Save(GetParam(), "Mission", read));
}

TEST_P(MissionRecord, ScriptIsWrittenBesideTheRecordOrRemoved) {
    mission_.SetScriptText(L"_ALERT('Br\u00fccke')\n-- end");
    record_forms::Save(GetParam(), "Mission", mission_);
    // The literal is split after \xbc because a hex escape takes in every hex digit that follows,
    // and the c of "cke" is one. The two bytes c3 bc are the UTF-8 form of U+00FC.
    EXPECT_EQ(testing_support::ReadFileBytes(ScriptPath()), "_ALERT('Br\xc3\xbc"
                                                            "cke')\n-- end")
        << "UTF-8, no line end added";
    const std::string withScript = record_forms::Save(GetParam(), "Mission", mission_);

    Mission read;
    read.SetFolder(SingleMission, L"m", false);
    record_forms::Load(GetParam(), withScript, "Mission", read);
    EXPECT_EQ(read.GetScriptText(), mission_.GetScriptText());

    // An empty text makes the save delete the script.lua left by the saves above, and no .tmp file
    // may remain beside it.
    mission_.SetScriptText(L"");
    const std::string withoutScript = record_forms::Save(GetParam(), "Mission", mission_);
    EXPECT_FALSE(std::filesystem::exists(ScriptPath()));
    EXPECT_FALSE(std::filesystem::exists(ScriptPath().string() + ".tmp"));
    // The stale text shows that loading without a script file empties the text instead of leaving
    // it as it was.
    read.SetScriptText(L"stale");
    record_forms::Load(GetParam(), withoutScript, "Mission", read);
    EXPECT_EQ(read.GetScriptText(), L"");
}

TEST_P(MissionRecord, ObjectivesAreWrittenAsHeldThenKeptByName) {
    AddObjective(L"b");
    AddObjective(L"a");
    const std::string first = record_forms::Save(GetParam(), "Mission", mission_);
    // A name as the form stores it: an element's text, or a length and UTF-16 units.
    auto at = [&](const std::string& bytes, char name) {
        // For 'b' the binary form is 01 00 00 00 62 00. The explicit length 4 is needed because
        // the constructor would otherwise stop at the first zero byte.
        const std::string stored = GetParam() == record_forms::Form::Xml
                                       ? "<Name>" + std::string(1, name) + "</Name>"
                                       : std::string("\x01\0\0\0", 4) + name + '\0';
        return bytes.find(stored);
    };
    EXPECT_LT(at(first, 'b'), at(first, 'a')) << "written as held";
    // A missing name gives npos, the largest value, which would satisfy the comparison above, so
    // the presence of 'a' is checked separately.
    EXPECT_NE(at(first, 'a'), std::string::npos);
    // The save itself has sorted the mission's list, after writing it in the order held.
    EXPECT_EQ(ObjectiveNames(), (std::vector<std::wstring>{L"a", L"b"}));
    const std::string second = record_forms::Save(GetParam(), "Mission", mission_);
    EXPECT_LT(at(second, 'a'), at(second, 'b')) << "the second save writes a, b";

    // The first file lists b, a; reading sorts.
    Mission read;
    read.SetFolder(SingleMission, L"m", false);
    record_forms::Load(GetParam(), first, "Mission", read);
    ASSERT_EQ(read.GetObjectives().size(), 2u);
    EXPECT_EQ(read.GetObjectives()[0]->Name, L"a");
    // Compared with the second save, not the first: reading has sorted the objectives, so they are
    // written as a, b.
    EXPECT_EQ(second, record_forms::Save(GetParam(), "Mission", read));
}

TEST_P(MissionRecord, SavedLuaDataIsWrittenOnce) {
    auto data = std::make_unique<scripts::LuaValue>();
    data->SetNumber(7.0);
    mission_.SetSavedLuaData(std::move(data));
    const std::string withData = record_forms::Save(GetParam(), "Mission", mission_);
    EXPECT_EQ(mission_.GetSavedLuaData(), nullptr) << "released once written";
    const std::string withoutData = record_forms::Save(GetParam(), "Mission", mission_);
    EXPECT_NE(withData, withoutData);

    Mission read;
    read.SetFolder(SingleMission, L"m", false);
    record_forms::Load(GetParam(), withData, "Mission", read);
    ASSERT_NE(read.GetSavedLuaData(), nullptr);
    EXPECT_EQ(read.GetSavedLuaData()->GetNumber(), 7.0);
    // Loads into the same mission, which still holds 7.0, to show that a record without data
    // clears it.
    record_forms::Load(GetParam(), withoutData, "Mission", read);
    EXPECT_EQ(read.GetSavedLuaData(), nullptr) << "none read replaces what was held";
}

INSTANTIATE_TEST_SUITE_P(Forms, MissionRecord,
                         testing::Values(record_forms::Form::Binary, record_forms::Form::Xml),
                         [](const testing::TestParamInfo<record_forms::Form>& info) {
                             // Names each instance after its form, so a failure shows which of the
                             // two went wrong.
                             return record_forms::FormName(info.param);
                         });

// Every shorter prefix of a binary record with an objective and saved data fails with the
// archive's error.
TEST_F(MissionRecord, TruncatedRecordsFail) {
    // This is a TEST_F on a parameterised fixture, so it runs once and has no parameter: GetParam
    // must not be called, and the form is given directly.
    AddObjective(L"Hill");
    auto data = std::make_unique<scripts::LuaValue>();
    data->SetTable();
    mission_.SetSavedLuaData(std::move(data));
    const std::string bytes = record_forms::Save(record_forms::Form::Binary, "Mission", mission_);
    // Cuts run from 35 bytes to one short of the full record. Each uses a new mission, so nothing
    // read from one cut reaches the next.
    for (std::size_t size = 35; size < bytes.size(); ++size) {
        Mission read;
        read.SetFolder(SingleMission, L"m", false);
        EXPECT_THROW(
            record_forms::Load(record_forms::Form::Binary, bytes.substr(0, size), "Mission", read),
            boost::archive::archive_exception)
            << size;
    }
}

} // namespace
