/*
 * Helpers for map files: one removes a file only after the folder has confirmed it, the other
 * turns a caught exception into wide text, converting what() from narrow characters when needed.
 */
#include "Common/GameComponents/Map/MapFiles.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/BaseComponents/FileSystem/PolyContext.h"

namespace map {

void RemoveFileIfExists(const poly::PolyContext& folder, const std::wstring& path) {
    if (folder.IsFile(path)) folder.RemoveFile(path);
}

std::wstring DescribeError(const std::exception& error) {
    if (const auto* own = dynamic_cast<const common::exception*>(&error)) return own->GetText();
    return common::FromAnsi(error.what());
}

} // namespace map
