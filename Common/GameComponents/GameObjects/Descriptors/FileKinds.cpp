/*
 * Holds the shared file kinds and makes the descriptors for fields that name files. The kinds
 * start out empty as static locals and are filled in place by EnsureFileKinds, which tree builders
 * call first. The file field functions then draw folder, filter and flags from a kind, and the
 * list function makes one such field per element.
 */
#include "Common/GameComponents/GameObjects/Descriptors/FileKinds.h"

#include "Common/GameComponents/FieldDescriptors/FieldDescriptorMakers.h"

#include <utility>

namespace objects::descriptors {

namespace {

// Gives write access within this file, while code elsewhere sees the kind through a const
// accessor. Filling changes the object in place, so a reference taken earlier stays good.
FileKind& DescFiles() {
    static FileKind kind;
    return kind;
}
FileKind& DecalFiles() {
    static FileKind kind;
    return kind;
}
FileKind& ParticleSystemFiles() {
    static FileKind kind;
    return kind;
}

} // namespace

const FileKind& DescFileKind() {
    return DescFiles();
}
const FileKind& DecalFileKind() {
    return DecalFiles();
}
const FileKind& ParticleSystemFileKind() {
    return ParticleSystemFiles();
}

void EnsureFileKinds() {
    // The initializer of a static local runs once, even with several threads calling, so repeated
    // calls from tree after tree cost next to nothing.
    static const bool filled = [] {
        DescFiles().Assign(DescRootFolder, DescFileFilter, L"", 0);
        DecalFiles().Assign(DecalRootFolder, DecalFileFilter, L"", 0);
        ParticleSystemFiles().Assign(ParticleSystemRootFolder, ParticleSystemFileFilter, L"", 0);
        return true;
    }();
    (void)filled;
}

std::unique_ptr<common::FileFieldDescriptor>
CreateFileFieldDescriptor(std::wstring* value, std::wstring name, const FileKind& kind) {
    return CreateFileFieldDescriptor(value, std::move(name), kind, kind.GetInitialFolder());
}

std::unique_ptr<common::FileFieldDescriptor> CreateFileFieldDescriptor(std::wstring* value,
                                                                       std::wstring name,
                                                                       const FileKind& kind,
                                                                       std::wstring initialFolder) {
    return common::FieldDescriptorHelper::CreateFileFieldDescriptor(
        value, std::move(name), kind.GetRootFolder(), kind.GetFilter(), std::move(initialFolder),
        kind.GetFlags());
}

std::unique_ptr<common::ArrayFieldDescriptor>
CreateFileListFieldDescriptor(std::vector<std::wstring>& files, std::wstring name,
                              std::wstring itemName, const FileKind& kind,
                              const std::wstring& initialFolder) {
    // A copy is needed because itemName is moved away in the call below, while the lambda still
    // needs the name for each element.
    const std::wstring elementName = itemName;
    // The lambda captures locals by reference, so it may be called only while this function is
    // running.
    return common::FieldDescriptorHelper::CreateArrayFieldDescriptor(
        files, std::move(name), std::move(itemName), kind,
        common::ArrayFieldDescriptor::PlainValues, [&](std::wstring& file) {
            return CreateFileFieldDescriptor(&file, elementName, kind, initialFolder);
        });
}

// Takes its folder and filter from constants, so it works without EnsureFileKinds.
std::unique_ptr<common::FileFieldDescriptor> CreateModelFileFieldDescriptor(std::wstring* value,
                                                                            std::wstring name) {
    return common::FieldDescriptorHelper::CreateFileFieldDescriptor(
        value, std::move(name), ModelRootFolder, ModelFileFilter, L"", 0);
}

} // namespace objects::descriptors
