#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/FileSystem/PolyPath.h"

namespace poly {

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'/' || c == L'\\';
}

// Absolute, or with a component that climbs out or names a drive.
bool LeavesItsStart(const std::wstring& text, const PolyPath& path) {
    if (!text.empty() && IsSeparator(text.front())) return true;
    for (const std::wstring& component : path) {
        // A colon makes a drive ("C:") or a stream name on the system the data comes from;
        // no file name of the data tree holds one.
        if (component == L".." || component.find(L':') != std::wstring::npos) return true;
    }
    return false;
}

} // namespace

bool IsNameBelowFolder(const std::wstring& name) {
    return !LeavesItsStart(name, PolyPath(name));
}

void CheckNameBelowFolder(const std::wstring& name) {
    if (!IsNameBelowFolder(name)) {
        throw COMMON_FAILURE(L"The name \"%s\" leaves its folder: \"..\", absolute paths and "
                             L"drives are refused there (\"FS/\" names any path)") %
            name;
    }
}

void CheckNameBelowFolder(const std::wstring& name, const std::wstring& folder) {
    if (IsNameBelowFolder(name)) return;
    debug::Log(boost::wformat(L"The name \"%s\" leaves \"%s\": refused") % name % folder);
    CheckNameBelowFolder(name);
}

bool IsGameFolderPath(const std::wstring& path) {
    const PolyPath components(path);
    // A NUL would cut the path short where the disk takes it, past what was checked here.
    if (LeavesItsStart(path, components) || path.find(L'\0') != std::wstring::npos) return false;
    if (components.Empty()) return true;
    const std::wstring& mount = components.Front();
    return mount != L"." && mount != PolyPath(FileSystemMountName).Front();
}

void CheckGameFolderPath(const std::wstring& path) {
    if (!IsGameFolderPath(path)) {
        throw COMMON_FAILURE(L"The path \"%s\" leaves the game's folders: \"FS/\", \"./\", "
                             L"\"..\" and absolute paths are refused there") %
            path;
    }
}

} // namespace poly
