/*
 * Turns the lines of one ini section into mounts on the root file system, each as a package or a
 * disk folder, applied in turn so that an exception keeps the mounts already made.
 */
#include "Common/BaseComponents/FileSystem/MountFromIni.h"

#include <vector>

#include "Common/BaseComponents/Common/IniFile.h"
#include "Common/BaseComponents/Common/StringHelpers.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"

namespace poly {

void MountFromIni(const std::wstring& baseFolder, const std::wstring& iniFileName) {
    std::wstring mountBase = baseFolder + L"/";
    common::ReplaceChar(mountBase, L'\\', L'/');

    std::vector<std::wstring> lines;
    common::IniFile(mountBase + iniFileName, L"Mounts").GetSectionLines(lines);

    const PolyContext root = GetFileSystem();
    for (std::wstring line : lines) {
        common::ReplaceChar(line, L'\\', L'/');
        const std::size_t equal = line.find(L'=');
        // Only the first '=' splits the line, so a path may itself contain one.
        if (equal == std::wstring::npos || equal == 0) { continue; }
        const std::wstring name = line.substr(0, equal);
        const bool absolute = equal + 1 < line.size() && line[equal + 1] == L'!';
        // For "Data=!/srv/x" equal is 4 and the path starts at 6, past the '!'; for "Data=x" it
        // starts at 5.
        std::wstring path = line.substr(equal + (absolute ? 2 : 1));
        if (path.empty()) { continue; }
        if (common::GetFileExtension(path) == PackageExtension) {
            root.MountPackage(name, absolute ? path : mountBase + path);
            continue;
        }
        if (path.back() != L'/') { path += L'/'; }
        root.GetImpl()->Mount(name, CreateDiskContext(absolute ? path : mountBase + path));
    }
}

} // namespace poly
