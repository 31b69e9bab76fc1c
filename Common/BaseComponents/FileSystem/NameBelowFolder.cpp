#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyPath.h"

namespace poly {

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'/' || c == L'\\';
}

} // namespace

void CheckNameBelowFolder(const std::wstring& name) {
    bool leaves = !name.empty() && IsSeparator(name.front());
    for (const std::wstring& component : PolyPath(name)) {
        // A colon makes a drive ("C:") or a stream name on the system the data comes from;
        // no file name of the data tree holds one.
        if (component == L".." || component.find(L':') != std::wstring::npos) leaves = true;
    }
    if (leaves) {
        throw COMMON_FAILURE(L"The name \"%s\" leaves its folder: \"..\", absolute paths and "
                             L"drives are refused there (\"FS/\" names any path)") %
            name;
    }
}

} // namespace poly
