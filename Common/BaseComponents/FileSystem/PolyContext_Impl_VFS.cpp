/*
 * Routes each path operation to another context: the first component of the path picks an entry of
 * mounts_, and that context gets the remaining components, so folders can nest to any depth. A
 * second table, files_, is keyed by file name alone and is asked first when a buffer, stream,
 * replacement or file is opened. Reading whole, checksums, listing and removal go by the mounts.
 * Mounts and file overrides must therefore be in place before the paths that rely on them are
 * used.
 */
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_VFS.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"

#include <utility>

namespace poly {

namespace {

// The key a name mounts under: its first component, or "" for a name without one.
std::wstring MountKey(const std::wstring& name) {
    const PolyPath path(name);
    return path.Empty() ? std::wstring() : path.Front();
}

// The key of a file override: the file name, the path's last component.
std::wstring FileKey(const PolyPath& path) {
    // Folders play no part: "a/x.txt" and "b/x.txt" both give "x.txt" and so share one override.
    return path.Empty() ? std::wstring() : path.Back();
}

} // namespace

// Finds the context mounted under the first component; callers pass it path.Tail(). An empty path
// has no such component and fails like an unmounted name.
PolyContext::ImplPtr PolyContext_Impl_VFS::Resolve(const PolyPath& path) const {
    if (path.Empty()) throw common::path_not_found_error(path.Join(L"/"), 0);
    const auto mount = mounts_.find(path.Front());
    if (mount == mounts_.end()) throw common::path_not_found_error(path.Join(L"/"), 0);
    return mount->second;
}

// Null when the file name has no override, which sends the opening methods on to Resolve.
PolyContext::ImplPtr PolyContext_Impl_VFS::FindOverride(const PolyPath& path) const {
    const auto file = files_.find(FileKey(path));
    return file == files_.end() ? nullptr : file->second;
}

std::wstring PolyContext_Impl_VFS::GetFullPath(const PolyPath& path) {
    // The empty path is this folder itself, which no mount stands for; Resolve would throw.
    if (path.Empty()) return std::wstring();
    return Resolve(path)->GetFullPath(path.Tail());
}

std::wstring PolyContext_Impl_VFS::GetInnerPath(const PolyPath& path) {
    return Resolve(path)->GetInnerPath(path.Tail());
}

PolyContext::ImplPtr PolyContext_Impl_VFS::OpenDirectory(const PolyPath& path, bool create) {
    if (path.Empty()) return this;
    auto mount = mounts_.find(path.Front());
    if (mount == mounts_.end()) {
        if (!create) throw common::path_not_found_error(path.Join(L"/"), 0);
        // A missing folder becomes an empty in-memory context. Creating "a/b" mounts "a" here,
        // then the call below mounts "b" inside it and ends on the empty path.
        mount = mounts_.emplace(path.Front(), new PolyContext_Impl_VFS).first;
    }
    // Hold the context: opening below may change this folder's mounts.
    const ImplPtr context = mount->second;
    return context->OpenDirectory(path.Tail(), create);
}

// Mounting under a key already in use replaces the context there.
void PolyContext_Impl_VFS::Mount(const std::wstring& name, const ImplPtr& context) {
    mounts_[MountKey(name)] = context;
}

void PolyContext_Impl_VFS::Unmount(const std::wstring& name) {
    mounts_.erase(MountKey(name));
}

void PolyContext_Impl_VFS::RegisterFiles(const std::vector<std::wstring>& paths) {
    for (const std::wstring& text : paths) {
        const PolyPath path(text);
        if (path.Empty()) continue;
        // The folder is the text before the file name, separator kept; a bare file name
        // stands for that file in the working directory.
        std::wstring folder = L"./";
        if (path.Size() > 1) {
            // Trailing separators are not counted. For "a\b\x.txt", end is 9 and the name has 5
            // characters, so the first 4, "a\b\", are kept and become "a/b/" below. The last
            // separator matters because a disk context appends the name directly to its root.
            const std::wstring::size_type end = text.find_last_not_of(L"/\\") + 1;
            folder = text.substr(0, end - path.Back().size());
            for (wchar_t& c : folder) {
                if (c == L'\\') c = L'/';
            }
        }
        // The disk is not consulted here, so a file that is not there shows up only when opened.
        // Of two paths with the same file name, the later wins.
        files_[path.Back()] = CreateDiskContext(folder);
    }
}

// The list is opened through this context, so its own path must already resolve by a mount or an
// override. Nothing is registered until reading has ended.
void PolyContext_Impl_VFS::LoadFileList(const std::wstring& path) {
    PolyStream list(OpenStream(PolyPath(path), PolyStreamDefs::OpenRead));
    PolyStreamDefs::TextFormat format;
    format.lineEnd = PolyStreamDefs::LineEndCRLF;
    format.codePage = 65001;
    std::vector<std::wstring> paths;
    std::wstring line;
    while (list.ReadLine(line, format) > 0)
        paths.push_back(line);
    RegisterFiles(paths);
}

bool PolyContext_Impl_VFS::IsRegisteredFile(const PolyPath& path) {
    return files_.count(FileKey(path)) != 0;
}

// Any folders in the name are dropped; the context is later asked for the bare file name at its
// own root.
void PolyContext_Impl_VFS::RegisterFile(const std::wstring& name, const ImplPtr& context) {
    files_[FileKey(PolyPath(name))] = context;
}

// An unmounted first component answers false here, whereas IsDirectory throws for it.
bool PolyContext_Impl_VFS::IsFile(const PolyPath& path) {
    if (path.Empty()) return false;
    const auto mount = mounts_.find(path.Front());
    return mount != mounts_.end() && mount->second->IsFile(path.Tail());
}

bool PolyContext_Impl_VFS::IsDirectory(const PolyPath& path) {
    return Resolve(path)->IsDirectory(path.Tail());
}

PolyContext::BufferPtr PolyContext_Impl_VFS::OpenBuffer(const PolyPath& path, unsigned mode) {
    // The override gets only the last component: "a/b/x.txt" is asked of it as "x.txt", and "a"
    // need not be mounted.
    if (const ImplPtr file = FindOverride(path))
        return file->OpenBuffer(PolyPath(path.Back()), mode);
    return Resolve(path)->OpenBuffer(path.Tail(), mode);
}

PolyStream::ImplPtr PolyContext_Impl_VFS::OpenStream(const PolyPath& path, unsigned mode) {
    if (const ImplPtr file = FindOverride(path))
        return file->OpenStream(PolyPath(path.Back()), mode);
    return Resolve(path)->OpenStream(path.Tail(), mode);
}

PolyContext::ReplacementPtr PolyContext_Impl_VFS::OpenReplacement(const PolyPath& path) {
    if (const ImplPtr file = FindOverride(path))
        return file->OpenReplacement(PolyPath(path.Back()));
    return Resolve(path)->OpenReplacement(path.Tail());
}

FileHandle PolyContext_Impl_VFS::OpenFile(const PolyPath& path, unsigned mode) {
    if (const ImplPtr file = FindOverride(path)) return file->OpenFile(PolyPath(path.Back()), mode);
    return Resolve(path)->OpenFile(path.Tail(), mode);
}

void PolyContext_Impl_VFS::ReadBytes(const PolyPath& path, std::vector<std::uint8_t>& bytes) {
    Resolve(path)->ReadBytes(path.Tail(), bytes);
}

std::string PolyContext_Impl_VFS::ReadString(const PolyPath& path) {
    return Resolve(path)->ReadString(path.Tail());
}

void PolyContext_Impl_VFS::Enumerate(const PolyContext::EnumSink& sink,
                                     const std::wstring& prefix) {
    // A copy: the consumer may mount and unmount while the producer is suspended.
    const std::vector<std::pair<std::wstring, ImplPtr>> mounts(mounts_.begin(), mounts_.end());
    for (const auto& mount : mounts)
        sink(PolyContext::EnumValue{prefix + mount.first, true});
}

void PolyContext_Impl_VFS::EnumerateRecursive(const PolyContext::EnumSink& sink,
                                              const std::wstring& prefix) {
    // Copied for the same reason as in Enumerate; the copied pointers also keep each context alive
    // through its own walk.
    const std::vector<std::pair<std::wstring, ImplPtr>> mounts(mounts_.begin(), mounts_.end());
    for (const auto& mount : mounts) {
        const PolyContext::EnumValue value{prefix + mount.first, true};
        sink(value);
        // Each mount is reported before its contents, whose names extend its own: "data" is
        // followed by names starting with "data/".
        mount.second->EnumerateRecursive(sink, value.name + L"/");
    }
}

void PolyContext_Impl_VFS::RemoveFile(const PolyPath& path) {
    Resolve(path)->RemoveFile(path.Tail());
}

// A path naming just a mount passes on an empty path. A disk context then tries to remove its own
// root folder, and the mount entry stays either way.
void PolyContext_Impl_VFS::RemoveDirectory(const PolyPath& path) {
    Resolve(path)->RemoveDirectory(path.Tail());
}

// An unmounted first component throws, while a disk context gives 0 for a file it cannot open.
std::uint32_t PolyContext_Impl_VFS::GetFileCrc(const PolyPath& path) {
    return Resolve(path)->GetFileCrc(path.Tail());
}

} // namespace poly
