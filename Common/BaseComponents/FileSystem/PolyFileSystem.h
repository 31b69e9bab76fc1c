#pragma once

#include "Common/BaseComponents/FileSystem/PolyBuf.h"
#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/BaseComponents/FileSystem/PolyPath.h"
#include "Common/BaseComponents/FileSystem/PolyStream.h"

#include <cstddef>
#include <string>

namespace poly {

// ---- The root: one process-wide virtual folder holding the mount table ----

// Makes a new empty root, releasing the previous one.
void CreateFileSystem();
// A new root with "./" (the working directory) and "FS/" (absolute paths: "FS//etc/x"
// names "/etc/x") mounted.
void InitFileSystem();
// The root (a new reference); creates an empty one when there is none yet.
PolyContext GetFileSystem();

// One entry of a mount table: logical name and folder below the base folder.
struct MountEntry {
    const wchar_t* name;
    const wchar_t* folder;
};

// The program's mount table, in mounting order.
extern const MountEntry DefaultMountTable[19];
extern const wchar_t* const FileSystemMountName; // "FS/"
extern const wchar_t* const PackageExtension;    // ".pack"

// Mounts each entry in the root: a folder ending in ".pack" (exactly, letter case
// included) as a package under the package's file name, any other as a disk folder
// base + folder under the entry's name.
void MountList(const MountEntry* begin, const MountEntry* end, const std::wstring& base);

// Opens the package and mounts it in the root under its file name; returns its context.
PolyContext::ImplPtr MountPackage(const std::wstring& packagePath);

// The package context of a ".pack" file; made by the package module.
PolyContext::ImplPtr CreatePackContext(const std::wstring& packagePath);

// ---- Opening through the root ----

// Open through the root when the root holds a file override for the path's file name,
// otherwise through the given context. mode is a PolyStreamDefs mode word.
PolyContext::BufferPtr OpenBuffer(const PolyContext& context, const PolyPath& path, unsigned mode);
// The same for a file the given context holds (IsFile), null when it holds none: whether the
// file is there is the context's to say, even where the root's override is what is read.
PolyContext::BufferPtr OpenBufferIfFile(const PolyContext& context, const PolyPath& path,
                                        unsigned mode);
PolyStream OpenStream(const PolyContext& context, const PolyPath& path, unsigned mode);
// A replacement of the file (PolyContext::Replacement), the root's override winning as above.
PolyContext::ReplacementPtr OpenReplacement(const PolyContext& context, const PolyPath& path);

// ---- Whole files ----

// The whole file in memory (plus a terminating NUL byte). An empty file gives an empty
// buffer; a short read fails with common::read_write_error naming the path.
PolyBuf ReadWholeFile(const PolyContext& context, const PolyPath& path);

// Copies a file as a save writes one (PolyContext::Replacement): the copy takes the
// destination's place only once complete. A destination that cannot take all the bytes (a
// full disk) fails with common::read_write_error naming the destination and leaves it as
// it was, so a truncated copy is never reported as a success nor left in place.
void CopyFile(const PolyContext& source, const PolyPath& sourcePath,
              const PolyPath& destinationPath, const PolyContext& destination);

} // namespace poly
