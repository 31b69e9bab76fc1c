#pragma once

#include "Platform/Win32/DiskNames.h"

#include <string>

// Names on the disk, as the file system sees them: the platform layer finds names ignoring
// letter case and lists folders in Windows' order; the file system turns failures into its
// errors.
namespace poly {

using platform::DiskEntry;
using platform::DiskLook;
using platform::FolderIdentity;
using platform::GetDiskFolderReadCount;
using platform::GetOpenDiskFolderCount;
using platform::ListDiskFolder;
using platform::LookUpDiskPath;
using platform::NameUse;
using platform::ResolveDiskPath;
using platform::ResolveMissingDiskPath;
using platform::ToNativePath;

// The common::io_error kind that stands for an errno of a removal or a listing: missing
// → path_not_found_error, denied → access_violation_error, anything else unknown_error.
[[noreturn]] void ThrowDiskError(const std::wstring& path, int error, int code);

} // namespace poly
