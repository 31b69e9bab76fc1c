/*
 * Presents the folders and files of a zip package as a read-only PolyContext tree.
 * CreatePackContext opens the package and builds one context for each stored folder; the contexts
 * share the package and differ in their prefix. A lookup puts the prefix before the path asked for
 * and searches the package's entries by that name, and a file's content is read whole into memory
 * before it is handed out. Calls that would change the package throw common::unsupported_error.
 */
#include "Common/BaseComponents/Zip/PolyContext_Impl_Pack.h"

#include <sstream>
#include <utility>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/FileSystem/PolyStreamDefs.h"
#include "Common/BaseComponents/Zip/PolyStream_Impl_Pack.h"

namespace poly {

class PolyContext_Impl_Pack::PackBuffer_Impl : public PolyContext::BufferImpl {
public:
    explicit PackBuffer_Impl(std::string bytes)
        : buffer_(std::move(bytes), std::ios::in | std::ios::out) {}
    // Points into this object, so it must not be used after the object is gone.
    std::streambuf* GetStreamBuf() override { return &buffer_; }

private:
    std::stringbuf buffer_;
};

namespace {

void ThrowIfWriting(unsigned mode, const std::wstring& packageName) {
    // Only the bits under the mask decide; other flags in mode do not matter here.
    if ((mode & PolyStreamDefs::OpenModeMask) != PolyStreamDefs::OpenRead) {
        throw common::unsupported_error(packageName, 0);
    }
}

} // namespace

PolyContext_Impl_Pack::PolyContext_Impl_Pack(boost::intrusive_ptr<zip::ZipFile> package,
                                             std::wstring prefix)
    : package_(std::move(package)), prefix_(std::move(prefix)) {}

std::wstring PolyContext_Impl_Pack::MakeInnerPath(const PolyPath& path) const {
    return prefix_ + path.Join(L"/");
}

// The package's own path, "#" and the inner path. Errors use this form, so a message shows both
// the package and the entry.
std::wstring PolyContext_Impl_Pack::MakePackageName(const PolyPath& path) const {
    return package_->GetPath() + L"#" + MakeInnerPath(path);
}

std::wstring PolyContext_Impl_Pack::GetFullPath(const PolyPath& path) {
    return MakePackageName(path);
}

std::wstring PolyContext_Impl_Pack::GetInnerPath(const PolyPath& path) {
    return MakeInnerPath(path);
}

// Takes one path component per call and passes the rest to the child context, until the path is
// empty and the context reached returns itself. With create, missing levels are added in memory
// only; the package gets no new entry.
PolyContext::ImplPtr PolyContext_Impl_Pack::OpenDirectory(const PolyPath& path, bool create) {
    if (path.Empty()) { return this; }
    // Folder contexts are found by their exact name, as stored.
    auto found = folders_.find(path.Front());
    if (found == folders_.end()) {
        // Names only what is left of the path at this level: for Docs/b/c with b missing, the
        // error says "b/c".
        if (!create) { throw common::path_not_found_error(path.Join(L"/"), 0); }
        // The child's prefix extends this one, so b under "Docs/" gets "Docs/b/". Keeping it in
        // folders_ makes later opens return the same context.
        boost::intrusive_ptr<PolyContext_Impl_Pack> folder(
            new PolyContext_Impl_Pack(package_, prefix_ + path.Front() + L"/"));
        found = folders_.emplace(path.Front(), std::move(folder)).first;
    }
    return found->second->OpenDirectory(path.Tail(), create);
}

void PolyContext_Impl_Pack::Mount(const std::wstring& name, const ImplPtr&) {
    throw common::unsupported_error(package_->GetPath() + L"#" + name, 0);
}

void PolyContext_Impl_Pack::Unmount(const std::wstring& name) {
    throw common::unsupported_error(package_->GetPath() + L"#" + name, 0);
}

bool PolyContext_Impl_Pack::IsFile(const PolyPath& path) {
    zip::ZipEntry entry;
    return package_->FindEntry(MakeInnerPath(path), entry) && !entry.isDirectory;
}

// Asks the package's entries, not folders_, so a context that was only created in memory does not
// count as a directory.
bool PolyContext_Impl_Pack::IsDirectory(const PolyPath& path) {
    std::wstring inner = MakeInnerPath(path);
    // The package root with an empty path has no entry name to look up and gives false.
    if (inner.empty()) { return false; }
    if (inner.back() == L'/' || inner.back() == L'\\') {
        inner.pop_back(); // folder entries are kept without their separator
    }
    zip::ZipEntry entry;
    return package_->FindEntry(inner, entry) && entry.isDirectory;
}

// The caller picks the error kind: ReadFile reports a missing file as file_not_found_error,
// OpenStream as file_open_error.
template <class Error>
zip::ZipEntry PolyContext_Impl_Pack::FindFile(const PolyPath& path) const {
    zip::ZipEntry entry;
    if (!package_->FindEntry(MakeInnerPath(path), entry) || entry.isDirectory) {
        throw Error(MakePackageName(path), 0);
    }
    return entry;
}

std::string PolyContext_Impl_Pack::ReadFile(const PolyPath& path, unsigned mode) const {
    // Checked before the lookup, so a write mode fails as unsupported even when the file does not
    // exist.
    ThrowIfWriting(mode, MakePackageName(path));
    return package_->ReadEntry(FindFile<common::file_not_found_error>(path));
}

PolyContext::BufferPtr PolyContext_Impl_Pack::OpenBuffer(const PolyPath& path, unsigned mode) {
    return new PackBuffer_Impl(ReadFile(path, mode));
}

PolyStream::ImplPtr PolyContext_Impl_Pack::OpenStream(const PolyPath& path, unsigned mode) {
    ThrowIfWriting(mode, MakePackageName(path));
    // The stream takes its own reference to the package and does not depend on this context
    // staying alive.
    return new PolyStream_Impl_Pack(package_, FindFile<common::file_open_error>(path));
}

PolyContext::ReplacementPtr PolyContext_Impl_Pack::OpenReplacement(const PolyPath& path) {
    throw common::unsupported_error(MakePackageName(path), 0);
}

FileHandle PolyContext_Impl_Pack::OpenFile(const PolyPath&, unsigned) {
    return FileHandle(); // an entry has no C runtime file
}

void PolyContext_Impl_Pack::ReadBytes(const PolyPath& path, std::vector<std::uint8_t>& bytes) {
    const std::string content = ReadFile(path, PolyStreamDefs::OpenRead);
    bytes.assign(content.begin(), content.end());
}

std::string PolyContext_Impl_Pack::ReadString(const PolyPath& path) {
    return ReadFile(path, PolyStreamDefs::OpenRead);
}

// Two prefixes are at work: prefix_ places this folder in the package, while the parameter prefix
// is what the sink sees before each name. A folder is reported before its content, and the
// recursion extends the reported prefix, so b under "Docs/" passes on "Docs/b/".
void PolyContext_Impl_Pack::ProduceEntries(const PolyContext::EnumSink& sink,
                                           const std::wstring& prefix, PolyContext::Depth depth) {
    const bool recursive = depth == PolyContext::Depth::WithSubfolders;
    const auto& entries = package_->GetEntries();
    auto produce = [&](const zip::ZipEntry& entry, const std::wstring& child) {
        PolyContext::EnumValue value;
        value.name = prefix + child;
        value.isDirectory = entry.isDirectory;
        sink(value);
        if (recursive && entry.isDirectory) {
            // The folder's context exists from the open; asking with create only matters
            // for a folder stored under another letter case than its parent's entry.
            OpenDirectory(PolyPath(child), PolyContext::CreateMissing)
                ->EnumerateRecursive(sink, prefix + child + L"/");
        }
    };
    // The root has no prefix to search by, so it goes through all entries and keeps those without
    // a "/". Names starting with a dot are left out at either depth.
    if (prefix_.empty()) {
        for (const auto& entry : entries) {
            if (!entry.name.empty() && entry.name[0] != L'.' &&
                entry.name.find(L'/') == std::wstring::npos) {
                produce(entry, entry.name);
            }
        }
        return;
    }
    // The package links the entries of one folder by index, and -1 ends the chain, so other
    // folders' entries are not visited here.
    for (int i = package_->FirstInFolder(prefix_); i != -1;
         i = package_->NextInFolder(prefix_, i)) {
        const zip::ZipEntry& entry = entries[static_cast<std::size_t>(i)];
        // Leaves the name within this folder: "Docs/b/x.txt" under "Docs/b/" becomes "x.txt".
        const std::wstring child = entry.name.substr(prefix_.size());
        // Below the root, dot names are left out of a recursive walk only, and skipping a dot
        // folder also skips all it holds. A plain listing still reports them.
        if (recursive && !child.empty() && child[0] == L'.') { continue; }
        produce(entry, child);
    }
}

void PolyContext_Impl_Pack::Enumerate(const PolyContext::EnumSink& sink,
                                      const std::wstring& prefix) {
    ProduceEntries(sink, prefix, PolyContext::Depth::ThisFolder);
}

void PolyContext_Impl_Pack::EnumerateRecursive(const PolyContext::EnumSink& sink,
                                               const std::wstring& prefix) {
    ProduceEntries(sink, prefix, PolyContext::Depth::WithSubfolders);
}

void PolyContext_Impl_Pack::RemoveFile(const PolyPath&) {
    // Names the package alone, not the path that was to be removed.
    throw common::unsupported_error(package_->GetPath(), 0);
}

void PolyContext_Impl_Pack::RemoveDirectory(const PolyPath&) {
    throw common::unsupported_error(package_->GetPath(), 0);
}

// A missing entry gives 0 instead of an error. An empty file also has CRC-32 0, so 0 alone does
// not show that the entry is absent.
std::uint32_t PolyContext_Impl_Pack::GetFileCrc(const PolyPath& path) {
    zip::ZipEntry entry;
    return package_->FindEntry(MakeInnerPath(path), entry) ? entry.crc32 : 0;
}

PolyContext::ImplPtr CreatePackContext(const std::wstring& packagePath) {
    boost::intrusive_ptr<zip::ZipFile> package(new zip::ZipFile(packagePath));
    // The package is copied into the root, not moved, because the loop below still reads its
    // entries.
    boost::intrusive_ptr<PolyContext_Impl_Pack> root(new PolyContext_Impl_Pack(package, L""));
    for (const auto& entry : package->GetEntries()) {
        if (entry.isDirectory) {
            // Create fills in missing parents, so the order of the entries does not matter: Docs/b
            // listed before Docs makes both, and Docs then finds its context already there.
            root->OpenDirectory(PolyPath(entry.name), PolyContext::CreateMissing);
        }
    }
    return root;
}

} // namespace poly
