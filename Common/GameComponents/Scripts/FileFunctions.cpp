#include "Common/GameComponents/Scripts/FileFunctions.h"

#include <string>
#include <vector>

#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/Lua/Lua.h"

namespace scripts {

namespace {

using poly::PolyContext;

bool IsRestricted(const Lua& lua) {
    return lua.GetProfile() == Lua::Profile::Restricted;
}

// Appends prefix + name for every file below the folder.
void ListFiles(const PolyContext& folder, const std::wstring& prefix,
               std::vector<std::wstring>& names) {
    const PolyContext::EnumIterator end = PolyContext::EnumEnd();
    for (PolyContext::EnumIterator entry = folder.EnumerateRecursive(); entry != end; ++entry) {
        if (!entry->isDirectory) names.push_back(prefix + entry->name);
    }
}

// The root's files as the root's own walk names them, skipping the mounts outside the game's
// folders ("FS/" is the whole machine, "./" the working directory).
void ListGameFolderFiles(const PolyContext& root, const std::wstring& prefix,
                         std::vector<std::wstring>& names) {
    std::vector<std::wstring> mounts;
    const PolyContext::EnumIterator end = PolyContext::EnumEnd();
    for (PolyContext::EnumIterator entry = root.Enumerate(); entry != end; ++entry) {
        if (poly::IsGameFolderPath(entry->name)) mounts.push_back(entry->name);
    }
    for (const std::wstring& mount : mounts)
        ListFiles(root.OpenDirectory(mount, PolyContext::ExistingOnly), prefix + mount + L"/",
                  names);
}

} // namespace

int EnumerateFiles(Lua& lua) {
    const PolyContext root = poly::GetFileSystem();
    const std::wstring folder = lua.IsString(1) ? lua.ToString(1) : std::wstring();
    const std::wstring prefix = lua.IsString(2) ? lua.ToString(2) + L"/" : std::wstring();

    std::vector<std::wstring> names;
    if (IsRestricted(lua)) {
        poly::CheckGameFolderPath(folder);
        // An empty folder is the root itself, walked as without one.
        if (poly::PolyPath(folder).Empty()) {
            ListGameFolderFiles(root, prefix, names);
        } else {
            ListFiles(root.OpenDirectory(folder, PolyContext::ExistingOnly), prefix, names);
        }
    } else {
        ListFiles(folder.empty() ? root : root.OpenDirectory(folder, PolyContext::ExistingOnly),
                  prefix, names);
    }

    lua.CreateTable(static_cast<int>(names.size()), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        lua.PushString(names[i]);
        lua.RawSetI(static_cast<int>(i + 1), -2);
    }
    return 1;
}

int IsFileExists(Lua& lua) {
    if (!lua.IsString(1)) return 0;
    const std::wstring path = lua.ToString(1);
    if (path.empty()) return 0;
    const bool inFolder = lua.IsString(2);
    const std::wstring folder = inFolder ? lua.ToString(2) : std::wstring();
    if (inFolder && folder.empty()) return 0;

    // The folder and the path name one root path: each may look harmless alone ("FS" and
    // "/etc/passwd", or "Scripts" and "../../x").
    if (IsRestricted(lua) && !poly::IsGameFolderPath(inFolder ? folder + L"/" + path : path))
        return lua.PushBoolean(false);

    const PolyContext root = poly::GetFileSystem();
    const PolyContext context =
        inFolder ? root.OpenDirectory(folder, PolyContext::ExistingOnly) : root;
    return lua.PushBoolean(context.IsFile(path));
}

} // namespace scripts
