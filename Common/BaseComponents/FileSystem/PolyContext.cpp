/*
 * Gives folders a value-type handle whose copies share one counted implementation. Operations pass
 * through impl_ without testing it, so the handle must not be empty when they are called. The
 * defaults at the top let a folder or buffer kind override only what it supports. Enumerations
 * turn the implementation's sink-driven producers into iterators the caller advances, and
 * ClearDirectory pulls entries from such an iterator while removing them.
 */
#include "Common/BaseComponents/FileSystem/PolyContext.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/CoRoutineIterator.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"

#include <cstddef>
#include <utility>

namespace poly {

// ---- Defaults of the interface: only virtual folders keep file overrides, only disk
// buffers hold their file, only disk folders open without a look first ----

void PolyContext::Impl::RegisterFiles(const std::vector<std::wstring>&) {}

void PolyContext::Impl::LoadFileList(const std::wstring&) {}

bool PolyContext::Impl::IsRegisteredFile(const PolyPath&) {
    return false;
}

void PolyContext::Impl::RegisterFile(const std::wstring&, const ImplPtr&) {}

// Parses the name and opens it with create off, so a folder that has vanished is not made anew.
PolyContext::ImplPtr PolyContext::Impl::OpenListedDirectory(const std::wstring& name) {
    return OpenDirectory(PolyPath(name), false);
}

// The check and the open are two separate steps here: a file that disappears between them gets
// whatever OpenBuffer does for a missing file, not null.
PolyContext::BufferPtr PolyContext::Impl::OpenBufferIfFile(const PolyPath& path, unsigned mode) {
    return IsFile(path) ? OpenBuffer(path, mode) : nullptr;
}

// False leaves both outputs untouched, so a caller must not read them then and has to use the
// stream buffer instead.
bool PolyContext::BufferImpl::GetHeldBytes(const char*&, std::size_t&) const {
    return false;
}

bool PolyContext::BufferImpl::GetSequentialSize(std::size_t&) const {
    return false;
}

// Zero is also the end-of-file answer, so a reader must ask GetSequentialSize first to tell an
// unsupported buffer from an empty file.
std::size_t PolyContext::BufferImpl::ReadNext(char*, std::size_t) {
    return 0;
}

std::size_t PolyContext::BufferImpl::ReadAt(std::size_t, char*, std::size_t) {
    return 0;
}

// ---- The handle ----

PolyContext::PolyContext(ImplPtr impl) : impl_(std::move(impl)) {}

std::wstring PolyContext::GetFullPath(const PolyPath& path) const {
    return impl_->GetFullPath(path);
}

std::wstring PolyContext::GetInnerPath(const PolyPath& path) const {
    return impl_->GetInnerPath(path);
}

PolyContext PolyContext::OpenDirectory(const PolyPath& path, bool create) const {
    return PolyContext(impl_->OpenDirectory(path, create));
}

PolyContext PolyContext::OpenListedDirectory(const std::wstring& name) const {
    return PolyContext(impl_->OpenListedDirectory(name));
}

void PolyContext::Mount(const std::wstring& name, const PolyContext& context) const {
    impl_->Mount(name, context.impl_);
}

void PolyContext::Unmount(const std::wstring& name) const {
    impl_->Unmount(name);
}

PolyContext PolyContext::MountPackage(const std::wstring& name,
                                      const std::wstring& packagePath) const {
    // Opening comes before mounting, so a package that fails to open throws while the folder's
    // mounts are still as they were.
    ImplPtr package = CreatePackContext(packagePath);
    impl_->Mount(name, package);
    return PolyContext(std::move(package));
}

void PolyContext::RegisterFiles(const std::vector<std::wstring>& paths) const {
    impl_->RegisterFiles(paths);
}

void PolyContext::LoadFileList(const std::wstring& path) const {
    impl_->LoadFileList(path);
}

bool PolyContext::IsRegisteredFile(const PolyPath& path) const {
    return impl_->IsRegisteredFile(path);
}

void PolyContext::RegisterFile(const std::wstring& name, const PolyContext& context) const {
    impl_->RegisterFile(name, context.impl_);
}

bool PolyContext::IsFile(const PolyPath& path) const {
    return impl_->IsFile(path);
}

bool PolyContext::IsDirectory(const PolyPath& path) const {
    return impl_->IsDirectory(path);
}

PolyContext::BufferPtr PolyContext::OpenBuffer(const PolyPath& path, unsigned mode) const {
    return impl_->OpenBuffer(path, mode);
}

PolyContext::BufferPtr PolyContext::OpenBufferIfFile(const PolyPath& path, unsigned mode) const {
    return impl_->OpenBufferIfFile(path, mode);
}

PolyStream PolyContext::OpenStream(const PolyPath& path, unsigned mode) const {
    return PolyStream(impl_->OpenStream(path, mode));
}

PolyContext::ReplacementPtr PolyContext::OpenReplacement(const PolyPath& path) const {
    return impl_->OpenReplacement(path);
}

FileHandle PolyContext::OpenFile(const PolyPath& path, unsigned mode) const {
    return impl_->OpenFile(path, mode);
}

void PolyContext::ReadBytes(const PolyPath& path, std::vector<std::uint8_t>& bytes) const {
    impl_->ReadBytes(path, bytes);
}

std::string PolyContext::ReadString(const PolyPath& path) const {
    return impl_->ReadString(path);
}

void PolyContext::RemoveFile(const PolyPath& path) const {
    impl_->RemoveFile(path);
}

void PolyContext::RemoveDirectory(const PolyPath& path) const {
    impl_->RemoveDirectory(path);
}

std::uint32_t PolyContext::GetFileCrc(const PolyPath& path) const {
    return impl_->GetFileCrc(path);
}

// ---- Enumeration ----

namespace {

using EnumIteratorImpl = CoRoutineIteratorImpl<PolyContext::EnumValue>;

} // namespace

PolyContext::EnumIterator PolyContext::Enumerate() const {
    // The producer holds the context, which must outlive an unfinished enumeration.
    ImplPtr context = impl_;
    // The lambda captures the counted pointer rather than this, so the handle may be a temporary.
    // The empty prefix makes the names relative to this folder, as ClearDirectory needs to pass
    // them back to it.
    return EnumIterator(new EnumIteratorImpl(
        [context](const EnumSink& sink) { context->Enumerate(sink, std::wstring()); }));
}

PolyContext::EnumIterator PolyContext::EnumerateRecursive() const {
    ImplPtr context = impl_;
    return EnumIterator(new EnumIteratorImpl(
        [context](const EnumSink& sink) { context->EnumerateRecursive(sink, std::wstring()); }));
}

PolyContext::EnumIterator PolyContext::EnumEnd() {
    // Built without a producer on the first call and then kept, so later calls return copies of
    // the same iterator.
    static const EnumIterator end(new EnumIteratorImpl());
    return end;
}

void PolyContext::ClearDirectory(Depth depth) const {
    const EnumIterator end = EnumEnd();
    // Entries are removed between advances of a live enumeration, so an implementation's Enumerate
    // must cope with its folder changing while it is suspended in the sink.
    for (EnumIterator entry = Enumerate(); entry != end; ++entry) {
        // What cannot be removed stays; an error opening a sub-folder passes on.
        if (entry->isDirectory && depth == Depth::WithSubfolders) {
            // The contents go before the folder itself: for a/b.txt, the nested call removes
            // b.txt, then this level removes a.
            OpenDirectory(entry->name, ExistingOnly).ClearDirectory(depth);
            try {
                RemoveDirectory(entry->name);
            } catch (const common::io_error&) {}
        } else {
            // Each removal has its own try block, so one failure does not stop the remaining
            // entries; exceptions other than io_error still end the walk.
            try {
                RemoveFile(entry->name);
            } catch (const common::io_error&) {}
        }
    }
}

} // namespace poly
