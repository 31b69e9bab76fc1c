/*
 * Offers the sound members of descs as choices from one program-wide list of scheme names, read
 * from an ini file on demand. The list has to be filled with EnsureSoundSchemeList before sound
 * fields are made, since each field is handed the list as it stands. The structure makers below
 * only group such fields under the names the trees show.
 */
#include "Common/GameComponents/GameObjects/Descriptors/SoundFieldDescriptors.h"

#include "Common/BaseComponents/Common/IniFile.h"
#include "Common/BaseComponents/Common/TextConversion.h"

#include <utility>

namespace objects::descriptors {

namespace {

std::vector<std::wstring>& SoundSchemes() {
    // A function-local static exists from the first call on, so the list is usable even during the
    // start-up of other globals.
    static std::vector<std::wstring> schemes;
    return schemes;
}

} // namespace

const std::vector<std::wstring>& GetSoundSchemeList() {
    return SoundSchemes();
}

void EnsureSoundSchemeList() {
    auto& schemes = SoundSchemes();
    // Emptiness marks a list not read yet. That works because the empty name inserted below leaves
    // at least one entry after any read, even one that finds no sections.
    if (!schemes.empty()) return;
    common::IniFile(SoundSchemesIniFileName).GetSectionNames(schemes);
    schemes.insert(schemes.begin(), std::wstring());
}

void ForgetSoundSchemeList() {
    SoundSchemes().clear();
}

std::unique_ptr<common::StringEnumFieldDescriptor> CreateSoundFieldDescriptor(std::wstring* sound,
                                                                              std::wstring name) {
    return std::make_unique<common::StringEnumFieldDescriptor>(sound, std::move(name),
                                                               GetSoundSchemeList());
}

std::unique_ptr<common::StructFieldDescriptor>
CreateGameObjectSoundFieldDescriptor(GameObjectDesc::GameObjectSound& sounds, std::wstring name) {
    auto structure = std::make_unique<common::StructFieldDescriptor>(&sounds, std::move(name));
    structure->AddField(CreateSoundFieldDescriptor(&sounds.IdleSound, L"IdleSound"));
    structure->AddField(CreateSoundFieldDescriptor(&sounds.DeathSound, L"DeathSound"));
    return structure;
}

std::unique_ptr<common::StructFieldDescriptor>
CreateAcknowledgeSoundFieldDescriptor(UnitDesc::AcknowledgeSound& sounds, std::wstring name) {
    auto structure = std::make_unique<common::StructFieldDescriptor>(&sounds, std::move(name));
    // One index picks both the sound and its name, so Sounds and Names must keep the same order.
    // The names are narrow text and are widened for the tree.
    for (int voice = 0; voice < UnitDesc::AcknowledgeSound::VoiceCount; ++voice)
        structure->AddField(CreateSoundFieldDescriptor(
            &sounds.Sounds[voice], common::FromAnsi(UnitDesc::AcknowledgeSound::Names[voice])));
    return structure;
}

std::unique_ptr<common::StructFieldDescriptor>
CreateUnitSoundFieldDescriptor(UnitDesc::UnitSound& sound, std::wstring name) {
    auto structure = std::make_unique<common::StructFieldDescriptor>(&sound, std::move(name));
    structure->AddField(CreateSoundFieldDescriptor(&sound.Moving, L"Moving"));
    return structure;
}

} // namespace objects::descriptors
