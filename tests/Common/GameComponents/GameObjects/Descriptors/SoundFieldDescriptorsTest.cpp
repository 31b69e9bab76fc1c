/*
 * Checks how the section names of an ini become the choices of sound fields, and how those fields
 * turn a stored name into an index and back. The tests share one process-wide list, so each starts
 * with a SchemesFolder, which forgets the list and moves into a fresh folder.
 * EnsureSoundSchemeList fills the list before fields are built, since they offer what it holds.
 * The sounds object is declared before the structure because the fields point into it.
 */
#include "Common/GameComponents/GameObjects/Descriptors/SoundFieldDescriptors.h"

#include "Common/GameComponents/GameObjects/Descs/StandDesc.h"
#include "SchemesFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using common::StringEnumFieldDescriptor;
using common::StructFieldDescriptor;
using descriptor_testing::SchemesFolder;
using Schemes = std::vector<std::wstring>;
namespace descriptors = objects::descriptors;

// A bad index throws from at() and a field of another class throws std::bad_cast, so a wrong tree
// fails the test rather than being read as the wrong type. The structure owns the field, so the
// reference is good only while the structure lives.
StringEnumFieldDescriptor& SoundAt(const StructFieldDescriptor& structure, std::size_t index) {
    return dynamic_cast<StringEnumFieldDescriptor&>(*structure.GetFields().at(index));
}

TEST(SoundFieldDescriptorsTest, TheListIsTheEmptyNameThenTheSectionsInFileOrder) {
    SchemesFolder folder;
    // Only section names count: the File key adds nothing to the list, and the sections without
    // keys are still listed.
    folder.WriteSchemes("[Tank1]\r\nFile=engine.ogg\r\n[Tank2]\r\n[Alarm]\r\n");
    // Writing the ini does not load it; the list stays empty until it is asked for.
    EXPECT_TRUE(descriptors::GetSoundSchemeList().empty());
    descriptors::EnsureSoundSchemeList();
    EXPECT_EQ((Schemes{L"", L"Tank1", L"Tank2", L"Alarm"}), descriptors::GetSoundSchemeList());

    objects::GameObjectDesc::GameObjectSound sounds{L"Tank1", L"Tank2"};
    auto structure = descriptors::CreateGameObjectSoundFieldDescriptor(sounds, L"Sounds");
    EXPECT_EQ(L"Sounds", structure->GetName());
    EXPECT_EQ(&sounds, structure->GetData());
    ASSERT_EQ(2u, structure->GetFields().size());
    auto& idle = SoundAt(*structure, 0);
    auto& death = SoundAt(*structure, 1);
    EXPECT_EQ(L"IdleSound", idle.GetName());
    EXPECT_EQ(L"DeathSound", death.GetName());
    EXPECT_EQ(&sounds.IdleSound, idle.GetDescribedData());
    EXPECT_EQ(&sounds.DeathSound, death.GetDescribedData());
    // One empty name plus three sections makes four items.
    EXPECT_EQ(4, idle.GetItemsEnd() - idle.GetItemsBegin());
    // The field shows a position in the list, not the name itself: Tank1 is at 1, after the empty
    // name at 0.
    EXPECT_EQ(1, *idle.GetValue());
    EXPECT_EQ(2, *death.GetValue());

    const int none = 0;
    // Index 0 is the empty name, so choosing it clears the stored string.
    death.SetValue(&none);
    EXPECT_TRUE(sounds.DeathSound.empty());
    const int alarm = 3;
    // Index 3 is the last section, and SetValue writes its name straight into the described
    // struct.
    idle.SetValue(&alarm);
    EXPECT_EQ(L"Alarm", sounds.IdleSound);
}

TEST(SoundFieldDescriptorsTest, TheFileIsReadOnceARun) {
    SchemesFolder folder;
    folder.WriteSchemes("[Tank1]\r\n[Tank2]\r\n");
    descriptors::EnsureSoundSchemeList();
    {
        // A tree built and deleted leaves the list for the next one.
        auto stand = objects::StandDesc::Create();
        stand->CreateDescriptor().reset();
    }
    // The list already has names, so the second call must keep them and Ship must not appear.
    folder.WriteSchemes("[Ship]\r\n");
    descriptors::EnsureSoundSchemeList();
    EXPECT_EQ((Schemes{L"", L"Tank1", L"Tank2"}), descriptors::GetSoundSchemeList());

    // Fields made later still offer the list as it was read.
    std::wstring moving = L"Tank2";
    objects::UnitDesc::UnitSound unitSound{moving};
    auto structure = descriptors::CreateUnitSoundFieldDescriptor(unitSound, L"UnitSound");
    EXPECT_EQ(2, *SoundAt(*structure, 0).GetValue());
}

TEST(SoundFieldDescriptorsTest, AMissingFileLeavesOnlyTheEmptyNameForTheRun) {
    SchemesFolder folder;
    // With no ini in the folder the call must still succeed, leaving the empty name as the one
    // choice.
    descriptors::EnsureSoundSchemeList();
    EXPECT_EQ((Schemes{L""}), descriptors::GetSoundSchemeList());

    // The list is not empty any more, so a file that turns up later is not read.
    folder.WriteSchemes("[Tank1]\r\n");
    descriptors::EnsureSoundSchemeList();
    EXPECT_EQ((Schemes{L""}), descriptors::GetSoundSchemeList());

    // A sound that names no scheme keeps its name.
    objects::GameObjectDesc::GameObjectSound sounds{L"Tank1", L""};
    auto structure = descriptors::CreateGameObjectSoundFieldDescriptor(sounds, L"Sounds");
    // An unlisted name shows as 0, just as an empty one does, but reading the field must not write
    // that choice back over the string.
    EXPECT_EQ(0, *SoundAt(*structure, 0).GetValue());
    EXPECT_EQ(L"Tank1", sounds.IdleSound);
}

TEST(SoundFieldDescriptorsTest, TheFileIsFoundWhateverTheLetterCaseOfItsPath) {
    // Game data copied from Windows keeps the spelling of its folders.
    SchemesFolder folder;
    // Each part of the path differs in case from the default one, which matters only where the
    // file system tells cases apart.
    folder.WriteSchemes("[Tank1]\r\n", "media/SOUNDS/Schemes.INI");
    descriptors::EnsureSoundSchemeList();
    EXPECT_EQ((Schemes{L"", L"Tank1"}), descriptors::GetSoundSchemeList());
}

TEST(SoundFieldDescriptorsTest, AcknowledgementsHaveOneFieldPerVoiceInVoiceOrder) {
    // The order is the contract: entry i must be the name of the field that describes Sounds[i].
    const wchar_t* const voices[] = {L"UnitSelected",
                                     L"CommandAccepted",
                                     L"CommandFailed",
                                     L"CommandCanceled",
                                     L"ShipStartMoving",
                                     L"ShipStopMoving",
                                     L"FireObjectAccepted",
                                     L"FirePointAccepted",
                                     L"PeriodicFire",
                                     L"FireFailed",
                                     L"TooClose",
                                     L"TooFar",
                                     L"InvalidTarget",
                                     L"LowAmmo",
                                     L"OutOfAmmo",
                                     L"LowFuel",
                                     L"OutOfFuel",
                                     L"MineField",
                                     L"TakeOff",
                                     L"Landing",
                                     L"Attack",
                                     L"AirDamage",
                                     L"AckDamage",
                                     L"Damage",
                                     L"CriticalDamage",
                                     L"OutOfSpace",
                                     L"BeginSupply",
                                     L"EndSupply",
                                     L"Idle",
                                     L"EnemySighted",
                                     L"EngineHit",
                                     L"Immobilized"};
    SchemesFolder folder;
    folder.WriteSchemes("[Yes]\r\n[No]\r\n");
    descriptors::EnsureSoundSchemeList();

    objects::UnitDesc::AcknowledgeSound sounds;
    sounds.Sounds[objects::UnitDesc::AcknowledgeSound::EngineHit] = L"No";
    auto structure =
        descriptors::CreateAcknowledgeSoundFieldDescriptor(sounds, L"AcknowledgeSound");
    EXPECT_EQ(L"AcknowledgeSound", structure->GetName());
    // A wrong count stops the test here, before the loop indexes the fields by voice.
    ASSERT_EQ(std::size(voices), structure->GetFields().size());
    for (std::size_t i = 0; i < std::size(voices); ++i) {
        SCOPED_TRACE(i);
        const auto& field = SoundAt(*structure, i);
        EXPECT_EQ(voices[i], field.GetName());
        EXPECT_EQ(&sounds.Sounds[i], field.GetDescribedData());
        EXPECT_EQ(3, field.GetItemsEnd() - field.GetItemsBegin());
    }
    // EngineHit is entry 30 counting from zero, and No is item 2 after the empty name and Yes.
    EXPECT_EQ(2, *SoundAt(*structure, 30).GetValue());
}

} // namespace
