/*
 * Checks how mission descriptions, mission lists and campaigns are stored as XML, and how a list
 * is built from the folders on disk. The record tests save an object filled in memory, compare the
 * text with a stored fixture, read it back and save it again. FixtureDescription is the in-memory
 * twin of the description fixture, and both the description and the list tests rely on the two
 * agreeing. The folder tests mount a temporary directory, lay out mission folders in it, and run
 * the update and the description loading against those real files.
 */
#include "Common/GameComponents/Scripts/MissionBase.h"

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>

#include "../RecordForms.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using mission::MissionBase;

const std::string kDescriptionFixture = "description";
const std::string kMissionsFixture = "missions";

// The description of the fixture description.xml.
MissionDescription FixtureDescription() {
    // Values here must change together with the stored fixtures, since the texts are compared
    // whole. The fewest players is 1 because the default is 2, so a value that was not read would
    // show.
    MissionDescription description;
    description.MissionName =
        common::LocaleText(L"Bridge at dawn", {{7, L"Br\u00fccke im Morgengrauen"}});
    description.Description = common::LocaleText(L"Hold the bridge.");
    description.Players = {{1, 3, true}, {2, 5, false}};
    description.MinimalPlayerCount = 1;
    description.Multiplayer = true;
    return description;
}

TEST(MissionDescriptionRecord, WritesTheFixtureAndReadsItBackIdentically) {
    const std::string fixture =
        record_forms::ReadFixture(record_forms::Form::Xml, "mission", kDescriptionFixture);
    // The whole text is compared, so a changed element name, order or layout fails here even if
    // the record could still read its own output.
    EXPECT_EQ(fixture, record_forms::Save(record_forms::Form::Xml, "MissionDescription",
                                          FixtureDescription()));

    MissionDescription read;
    EXPECT_EQ(read.MinimalPlayerCount, 2) << "before reading";
    record_forms::Load(record_forms::Form::Xml, fixture, "MissionDescription", read);
    EXPECT_EQ(read.MissionName, FixtureDescription().MissionName);
    EXPECT_EQ(read.Description.GetNonLocaleText(), L"Hold the bridge.");
    ASSERT_EQ(read.Players.size(), 2u);
    EXPECT_TRUE(read.Players[0].CanBeHuman);
    EXPECT_FALSE(read.Players[1].CanBeHuman);
    EXPECT_EQ(read.Players[1].Color, 5);
    EXPECT_EQ(read.MinimalPlayerCount, 1) << "the stored value replaces the default";
    EXPECT_TRUE(read.Multiplayer);
    // Saving what was read covers the fields not checked one by one above, such as the translated
    // title.
    EXPECT_EQ(fixture, record_forms::Save(record_forms::Form::Xml, "MissionDescription", read));

    // Any number but 0 is true.
    MissionDescription seven;
    // Only the second player is stored with 0, the first being true, so the single replacement
    // turns exactly that player's flag into 7.
    record_forms::Load(record_forms::Form::Xml,
                       record_forms::ReplaceOnce(fixture, "<CanBeHuman>0</CanBeHuman>",
                                                 "<CanBeHuman>7</CanBeHuman>"),
                       "MissionDescription", seven);
    EXPECT_TRUE(seven.Players[1].CanBeHuman);
}

TEST(MissionBaseRecord, WritesTheFixtureAndReadsItBackIdentically) {
    // One entry comes from a full description and one from a default one, so the list's fixture
    // holds both stored and fallback values.
    MissionBase base;
    base.Missions.push_back(
        MissionBase::MissionDescriptor::FromDescription(L"bridge", FixtureDescription()));
    // No title: the folder name stands in; the default fewest players stay.
    base.Missions.push_back(
        MissionBase::MissionDescriptor::FromDescription(L"hill", MissionDescription()));
    const std::string fixture =
        record_forms::ReadFixture(record_forms::Form::Xml, "mission", kMissionsFixture);
    EXPECT_EQ(fixture, record_forms::Save(record_forms::Form::Xml, "MissionBase", base));

    MissionBase read;
    record_forms::Load(record_forms::Form::Xml, fixture, "MissionBase", read);
    ASSERT_EQ(read.Missions.size(), 2u);
    EXPECT_EQ(read.Missions[0].InternalName, L"bridge");
    // Only the translation for locale 7 is counted; the plain title is kept apart from the
    // locales.
    EXPECT_EQ(read.Missions[0].Name.GetLocales().size(), 1u);
    EXPECT_EQ(read.Missions[1].Name.GetNonLocaleText(), L"hill");
    EXPECT_EQ(read.Missions[1].MinimalPlayerCount, 2);
    EXPECT_EQ(fixture, record_forms::Save(record_forms::Form::Xml, "MissionBase", read));
}

TEST(MissionBaseRecord, AnUntitledMissionKeepsItsTranslationsUnderTheFolderName) {
    MissionDescription description;
    // The plain title is empty but locale 3 has one: the folder name must fill the first without
    // dropping the second.
    description.MissionName = common::LocaleText(L"", {{3, L"Titel"}});
    const auto entry = MissionBase::MissionDescriptor::FromDescription(L"m7", description);
    EXPECT_EQ(entry.Name.GetNonLocaleText(), L"m7");
    EXPECT_EQ(entry.Name.GetText(3), L"Titel");
    EXPECT_FALSE(entry.Picture);
}

// No fixture is used here, so this proves that writing and reading agree with each other, not that
// the format stays the same.
TEST(CampaignDescriptorRecord, ReadsBackWhatItWrites) {
    mission::CampaignDescriptor campaign;
    campaign.InternalName = L"east";
    campaign.Name = common::LocaleText(L"East");
    campaign.TextureName = L"east.dds";
    campaign.Missions = {{L"m1", L"m1.dds"}, {L"m2", L""}};
    const std::string text = record_forms::Save(record_forms::Form::Xml, "Campaign", campaign);
    mission::CampaignDescriptor read;
    record_forms::Load(record_forms::Form::Xml, text, "Campaign", read);
    EXPECT_EQ(read.InternalName, L"east");
    EXPECT_EQ(read.Name, campaign.Name);
    ASSERT_EQ(read.Missions.size(), 2u);
    EXPECT_EQ(read.Missions[0].TextureName, L"m1.dds");
    // Comparing the full text also covers the texture name and the second mission's empty one,
    // which have no check of their own.
    EXPECT_EQ(text, record_forms::Save(record_forms::Form::Xml, "Campaign", read));
}

// Mission roots on disk below a mounted "Media/".
class MissionLists : public testing::Test {
protected:
    // The file system is set up before the default mounts are added, with the temporary directory
    // as their base. Paths such as "Missions/Single/a" then lead into its "Media" folder.
    MissionLists() {
        poly::InitFileSystem();
        poly::MountList(std::begin(poly::DefaultMountTable), std::end(poly::DefaultMountTable),
                        dir_.Path().wstring() + L"/");
    }
    // The folder is given below "Media/Missions" with its kind first: "Single/bridge" gives
    // "Media/Missions/Single/bridge/description.xml".
    void WriteDescription(const std::string& folder, const std::string& text) {
        testing_support::WriteFileBytes(dir_ / "Media/Missions" / folder / "description.xml", text);
    }
    std::filesystem::path Root(const std::string& kind) const {
        return dir_ / "Media/Missions" / kind;
    }

    testing_support::TempDir dir_;
};

TEST_F(MissionLists, UpdateListsOnlyDescribedFolders) {
    WriteDescription("Single/bridge", record_forms::ReadFixture(record_forms::Form::Xml, "mission",
                                                                kDescriptionFixture));
    // A folder without a description, even one with a subfolder, must be passed over, and so must
    // the loose file written next.
    std::filesystem::create_directories(Root("Single") / "plain/edit");
    testing_support::WriteFileBytes(Root("Single") / "notes.txt", "not a mission");
    // A description spelled otherwise is found ignoring case; a folder of its name is none.
    testing_support::WriteFileBytes(
        Root("Single") / "cased/DESCRIPTION.XML",
        record_forms::ReadFixture(record_forms::Form::Xml, "mission", kDescriptionFixture));
    std::filesystem::create_directories(Root("Single") / "hollow/description.xml");
    MissionBase::Update(MissionBase::SingleMissions);
    MissionBase read;
    record_forms::Load(record_forms::Form::Xml,
                       testing_support::ReadFileBytes(Root("Single") / "missions.xml"),
                       "MissionBase", read);
    // Of the four folders, bridge, plain, cased and hollow, only bridge and cased hold a
    // description file.
    ASSERT_EQ(read.Missions.size(), 2u);
    EXPECT_EQ(read.Missions[0].InternalName, L"bridge");
    EXPECT_EQ(read.Missions[1].InternalName, L"cased");
    // Updating the single missions must not write a list for the other kind.
    EXPECT_FALSE(std::filesystem::exists(Root("Multi") / "missions.xml"));
}

TEST_F(MissionLists, AMissingRootOrADamagedDescriptionWritesNothing) {
    // The parent folder exists but "Multi" does not, so the exception comes from the missing root
    // itself, and the update must not create it.
    std::filesystem::create_directories(dir_ / "Media/Missions");
    EXPECT_THROW(MissionBase::Update(MissionBase::MultiplayerMissions),
                 common::path_not_found_error);
    EXPECT_FALSE(std::filesystem::exists(Root("Multi")));

    const std::string old = "the old list";
    // An earlier list is put in place to show that a failed update leaves it untouched, byte for
    // byte.
    testing_support::WriteFileBytes(Root("Multi") / "missions.xml", old);
    const std::string fixture =
        record_forms::ReadFixture(record_forms::Form::Xml, "mission", kDescriptionFixture);
    // Half of the fixture is XML cut off in the middle, which the archive reports by throwing.
    WriteDescription("Multi/broken", fixture.substr(0, fixture.size() / 2));
    EXPECT_THROW(MissionBase::Update(MissionBase::MultiplayerMissions),
                 boost::archive::archive_exception);
    EXPECT_EQ(testing_support::ReadFileBytes(Root("Multi") / "missions.xml"), old);

    // Starts from a filled description, so a load that fails halfway and had already overwritten
    // the title would be noticed.
    MissionDescription kept = FixtureDescription();
    const poly::PolyContext broken =
        poly::GetFileSystem().OpenDirectory(L"Missions/Multi/broken", false);
    EXPECT_THROW(kept.Load(broken, MissionDescription::Picture::Skip),
                 boost::archive::archive_exception);
    EXPECT_EQ(kept.MissionName, FixtureDescription().MissionName) << "left as it was";
}

TEST_F(MissionLists, DescriptionPictureFromBriefingThenMinimapElseEmpty) {
    WriteDescription("Single/a", record_forms::ReadFixture(record_forms::Form::Xml, "mission",
                                                           kDescriptionFixture));
    const poly::PolyContext folder =
        poly::GetFileSystem().OpenDirectory(L"Missions/Single/a", false);
    MissionDescription description;
    // An empty context and a folder without a description both give false, whereas a damaged
    // description throws, as the test above shows.
    EXPECT_FALSE(description.Load(poly::PolyContext(), MissionDescription::Picture::Load));
    EXPECT_FALSE(description.Load(poly::GetFileSystem().OpenDirectory(L"Missions/Single", false),
                                  MissionDescription::Picture::Load))
        << "no description.xml";
    // The folder holds nothing but the description, so neither picture source is there, yet the
    // load succeeds and the texture pointer is set.
    ASSERT_TRUE(description.Load(folder, MissionDescription::Picture::Load));
    EXPECT_TRUE(description.PictureTexture) << "an empty texture";
    // The same object is loaded again: skipping the picture must also clear the texture left by
    // the load before.
    ASSERT_TRUE(description.Load(folder, MissionDescription::Picture::Skip));
    EXPECT_FALSE(description.PictureTexture);
}

} // namespace
