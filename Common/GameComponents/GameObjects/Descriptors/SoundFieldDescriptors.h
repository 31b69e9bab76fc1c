#pragma once

#include "Common/GameComponents/FieldDescriptors/StringEnumFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descs/GameObjectDesc.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"

#include <memory>
#include <string>
#include <vector>

// Sound fields of descs name sound schemes, the sections of the schemes ini file. Editors
// show them as a choice among the scheme names, the empty name standing for no sound.
namespace objects::descriptors {

// Resolved against the working directory, like every relative ini name.
inline constexpr const wchar_t* SoundSchemesIniFileName = L"Media/Sounds/schemes.ini";

// The program-wide scheme list: empty until EnsureSoundSchemeList, then the empty name
// followed by the section names of the schemes ini in file order.
const std::vector<std::wstring>& GetSoundSchemeList();

// Reads the list when it is empty. A missing or empty file leaves only the empty name, and
// the file is not read again: schemes added while the program runs are not offered.
void EnsureSoundSchemeList();

// Empties the list so that the next EnsureSoundSchemeList reads the file again. The tool
// never does; tests use it to start from a file of their own.
void ForgetSoundSchemeList();

// A sound field: the text as a choice among the scheme list as it is now.
std::unique_ptr<common::StringEnumFieldDescriptor> CreateSoundFieldDescriptor(std::wstring* sound,
                                                                              std::wstring name);

// The idle and death sounds of every object: "IdleSound", "DeathSound".
std::unique_ptr<common::StructFieldDescriptor>
CreateGameObjectSoundFieldDescriptor(GameObjectDesc::GameObjectSound& sounds, std::wstring name);
// The 32 acknowledgement sounds of units, one field per voice, named and ordered as the voices.
std::unique_ptr<common::StructFieldDescriptor>
CreateAcknowledgeSoundFieldDescriptor(UnitDesc::AcknowledgeSound& sounds, std::wstring name);
// The moving sound of units: "Moving".
std::unique_ptr<common::StructFieldDescriptor>
CreateUnitSoundFieldDescriptor(UnitDesc::UnitSound& sound, std::wstring name);

} // namespace objects::descriptors
