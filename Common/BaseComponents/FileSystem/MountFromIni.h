#pragma once
#include <string>

namespace poly {

// Mounts what the section "Mounts" of the ini file baseFolder/iniFileName lists, in file
// order, in the root; a name already mounted is replaced, so these lines override the
// built-in table and later lines override earlier ones. Each line is name=path:
// - a path starting with '!' is absolute, any other is relative to the base folder;
// - '\' counts as '/';
// - a path ending in ".pack" (exactly, letter case included) mounts that package, any
//   other path a disk folder;
// - lines without '=', with an empty name or an empty path are skipped.
// A missing file or section mounts nothing. Errors of opening a package pass to the caller.
void MountFromIni(const std::wstring& baseFolder, const std::wstring& iniFileName);

} // namespace poly
