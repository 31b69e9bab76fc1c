/*
 * Keeps the process-wide root folder, fills it with disk and package mounts, and opens files with
 * the root's overrides taking precedence. Startup makes the root and then mounts into it, since
 * making a new root drops the earlier mounts and overrides. The open functions first ask the root
 * whether the file name is registered and fall back to the caller's context.
 */
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"

#include "Common/BaseComponents/Common/StringHelpers.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_VFS.h"

namespace poly {

const MountEntry DefaultMountTable[19] = {
    {L"Media/", L"Media/"},
    {L"Cursors/", L"Media/Cursors/"},
    {L"Decals/", L"Media/Decals/"},
    {L"Grass/", L"Media/Grass/"},
    {L"Descs/", L"Media/Descs/"},
    {L"Effects/", L"Media/Effects/"},
    {L"Fonts/", L"Media/Fonts/"},
    {L"Locale/", L"Media/Locale/"},
    {L"Missions/", L"Media/Missions/"},
    {L"Models/", L"Media/Models/"},
    {L"Particles/", L"Media/Particles/"},
    {L"Textures/", L"Media/Textures/"},
    {L"CampaignTextures/", L"Media/Textures/Campaign/"},
    {L"ModelTextures/", L"Media/Textures/Models/"},
    {L"MapTextures/", L"Media/Textures/Map/"},
    {L"WaterTextures/", L"Media/Textures/Water/"},
    {L"Profiles/", L"Media/Profiles/"},
    {L"Scripts", L"Media/Scripts/"},
    {L"Sounds/", L"Media/Sounds/"},
};

const wchar_t* const FileSystemMountName = L"FS/";
const wchar_t* const PackageExtension = L".pack";

namespace {

// Released when the process exits.
PolyContext::ImplPtr& Root() {
    // Being local to the function, the pointer is constructed on the first call, so code running
    // during static initialization can already use it.
    static PolyContext::ImplPtr root;
    return root;
}

} // namespace

void CreateFileSystem() {
    // The assignment releases only this reference: a PolyContext obtained earlier keeps the old
    // root alive and does not see mounts made in the new one.
    Root() = new PolyContext_Impl_VFS;
}

void InitFileSystem() {
    CreateFileSystem();
    Root()->Mount(L"./", CreateDiskContext(L"./"));
    // Windows lists drive letters here; the one root of this system is "/".
    Root()->Mount(FileSystemMountName, CreateDiskContext(L"/"));
}

PolyContext GetFileSystem() {
    if (!Root()) CreateFileSystem();
    return PolyContext(Root());
}

void MountList(const MountEntry* begin, const MountEntry* end, const std::wstring& base) {
    const PolyContext root = GetFileSystem();
    for (const MountEntry* entry = begin; entry != end; ++entry) {
        const std::wstring folder = entry->folder;
        // A package entry's logical name is not used, as MountPackage takes the name from the
        // file. For a disk folder, base "./" and the entry "MapTextures/" mount
        // "./Media/Textures/Map/" as "MapTextures".
        if (common::GetFileExtension(folder) == PackageExtension)
            MountPackage(base + folder);
        else
            root.GetImpl()->Mount(entry->name, CreateDiskContext(base + folder));
    }
}

PolyContext::ImplPtr MountPackage(const std::wstring& packagePath) {
    PolyContext::ImplPtr package = CreatePackContext(packagePath);
    const PolyPath path(packagePath);
    // Mount looks at the first component of a name, so the whole path would mount "Data/Base.pack"
    // as "Data"; passing the last component gives "Base.pack". The Empty test is needed because
    // Back requires a component.
    GetFileSystem().GetImpl()->Mount(path.Empty() ? std::wstring() : path.Back(), package);
    return package;
}

PolyContext::BufferPtr OpenBuffer(const PolyContext& context, const PolyPath& path, unsigned mode) {
    // The root wins, so that an override applies whatever folder the caller holds.
    const PolyContext root = GetFileSystem();
    if (root.IsRegisteredFile(path)) return root.OpenBuffer(path, mode);
    return context.OpenBuffer(path, mode);
}

PolyContext::BufferPtr OpenBufferIfFile(const PolyContext& context, const PolyPath& path,
                                        unsigned mode) {
    const PolyContext root = GetFileSystem();
    // The root matches by file name alone and would answer for a folder that lacks the file, so
    // the given context is asked first and a missing file gives null.
    if (root.IsRegisteredFile(path))
        return context.IsFile(path) ? root.OpenBuffer(path, mode) : nullptr;
    return context.OpenBufferIfFile(path, mode);
}

PolyStream OpenStream(const PolyContext& context, const PolyPath& path, unsigned mode) {
    const PolyContext root = GetFileSystem();
    if (root.IsRegisteredFile(path)) return root.OpenStream(path, mode);
    return context.OpenStream(path, mode);
}

PolyContext::ReplacementPtr OpenReplacement(const PolyContext& context, const PolyPath& path) {
    const PolyContext root = GetFileSystem();
    if (root.IsRegisteredFile(path)) return root.OpenReplacement(path);
    return context.OpenReplacement(path);
}

} // namespace poly
