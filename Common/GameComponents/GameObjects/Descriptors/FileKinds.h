#pragma once

#include "Common/GameComponents/FieldDescriptors/ArrayFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/FileFieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/ItemDescriptors.h"

#include <memory>
#include <string>
#include <vector>

// The kinds of files desc fields name. A kind is the shared item descriptor of lists of such
// files and the source of folder and filter for single file fields of that kind.
namespace objects::descriptors {

using FileKind = common::FieldDescriptorHelper::FileItemDescriptor;

// The folders and filters of the kinds; single file fields of those kinds (the house's) name
// them directly.
inline constexpr const wchar_t* DescRootFolder = L"Descs/";
inline constexpr const wchar_t* DescFileFilter = L"Desc files (*.dsc)|*.dsc||";
inline constexpr const wchar_t* DecalRootFolder = L"Decals/";
inline constexpr const wchar_t* DecalFileFilter = L"Decals files (*.dcd)|*.dcd||";
inline constexpr const wchar_t* ParticleSystemRootFolder = L"Particles/";
inline constexpr const wchar_t* ParticleSystemFileFilter = L"Particle Systems|*.psy||";

// Descs ("Descs/", *.dsc), decals ("Decals/", *.dcd) and particle systems ("Particles/",
// *.psy). Empty until EnsureFileKinds fills them; they then keep their values until exit.
const FileKind& DescFileKind();
const FileKind& DecalFileKind();
const FileKind& ParticleSystemFileKind();

// Fills in the kinds' folders and filters the first time a tree needs them.
void EnsureFileKinds();

// Models name their files directly, with no kind of their own.
inline constexpr const wchar_t* ModelRootFolder = L"Models/";
inline constexpr const wchar_t* ModelFileFilter =
    L"Model files|*.mdl|XML Model files|*.xmdl|All files|*.*||";

// A file field of a kind: the kind's root folder, filter and flags, and the kind's own
// initial folder or the one given.
std::unique_ptr<common::FileFieldDescriptor>
CreateFileFieldDescriptor(std::wstring* value, std::wstring name, const FileKind& kind);
std::unique_ptr<common::FileFieldDescriptor> CreateFileFieldDescriptor(std::wstring* value,
                                                                       std::wstring name,
                                                                       const FileKind& kind,
                                                                       std::wstring initialFolder);

// A list of files of a kind: an array of plain values with the kind as item descriptor and
// one file field per element, named `itemName`, starting in `initialFolder`.
std::unique_ptr<common::ArrayFieldDescriptor>
CreateFileListFieldDescriptor(std::vector<std::wstring>& files, std::wstring name,
                              std::wstring itemName, const FileKind& kind,
                              const std::wstring& initialFolder);

// A model file name: root "Models/" and the model filter, no initial folder.
std::unique_ptr<common::FileFieldDescriptor> CreateModelFileFieldDescriptor(std::wstring* value,
                                                                            std::wstring name);

} // namespace objects::descriptors
