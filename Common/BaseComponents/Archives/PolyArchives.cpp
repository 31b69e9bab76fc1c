#include "Common/BaseComponents/Archives/PolyArchives.h"

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/DiskNames.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/FileSystem/PolyStreamDefs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <utility>

namespace poly {

template <class Archive>
PathInputArchive<Archive>::PathInputArchive(PolyContext context, const std::wstring& path)
    : buffer_(OpenBuffer(context, PolyPath(path), PolyStreamDefs::OpenRead)),
      stream_(std::make_unique<std::iostream>(buffer_->GetStreamBuf())),
      archive_(std::make_unique<Archive>(*stream_)) {}

template <class Archive>
PathInputArchive<Archive>::~PathInputArchive() {
    archive_.reset();
    stream_.reset();
    buffer_.reset();
}

namespace detail {
namespace {

// The same path with its last component replaced.
PolyPath WithLastComponent(const PolyPath& path, const std::wstring& name) {
    std::wstring text;
    auto last = path.end();
    --last;
    for (auto component = path.begin(); component != last; ++component)
        text += *component + L'/';
    return PolyPath(text + name);
}

// A name no other save uses at the same time: the target's own name (so a stray file is
// recognisable), the process and a counter.
std::wstring TemporaryName(const std::wstring& targetName) {
    static std::atomic<unsigned> counter{0};
    return targetName + L".~" + std::to_wstring(::getpid()) + L'-' + std::to_wstring(++counter) +
           L".tmp";
}

// An error about the temporary file, told about the target instead: the caller never
// asked for the temporary file and should not see its name.
template <class Error>
bool RethrowAs(const common::io_error& error, const std::wstring& path) {
    if (dynamic_cast<const Error*>(&error) == nullptr) return false;
    throw Error(path, error.GetCode());
}

[[noreturn]] void RethrowForTarget(const common::io_error& error, const std::wstring& temporary,
                                   const std::wstring& target) {
    std::wstring path = error.GetPath();
    const auto at = path.rfind(temporary);
    if (at != std::wstring::npos) path.replace(at, temporary.size(), target);
    RethrowAs<common::access_violation_error>(error, path);
    RethrowAs<common::path_not_found_error>(error, path);
    RethrowAs<common::file_not_found_error>(error, path);
    RethrowAs<common::file_open_error>(error, path);
    RethrowAs<common::read_write_error>(error, path);
    RethrowAs<common::unsupported_error>(error, path);
    throw common::unknown_error(path, error.GetCode());
}

} // namespace

FileReplacement::FileReplacement(PolyContext context, const std::wstring& path)
    : context_(std::move(context)), target_(path) {
    inPlace_ = target_.Empty() || GetFileSystem().IsRegisteredFile(target_);
    if (!inPlace_) temporary_ = WithLastComponent(target_, TemporaryName(target_.Back()));
}

FileReplacement::~FileReplacement() {
    Discard();
}

PolyContext::BufferPtr FileReplacement::Open() {
    if (inPlace_) return OpenBuffer(context_, target_, PolyStreamDefs::OpenWrite);
    try {
        PolyContext::BufferPtr buffer = OpenBuffer(context_, temporary_, PolyStreamDefs::OpenWrite);
        open_ = true;
        return buffer;
    } catch (const common::io_error& error) {
        RethrowForTarget(error, temporary_.Back(), target_.Back());
    }
}

void FileReplacement::Commit() {
    if (inPlace_ || !open_) return;
    std::wstring target;
    try {
        target = ResolveDiskPath(context_.GetInnerPath(target_));
        const std::string from = ToNativePath(ResolveDiskPath(context_.GetInnerPath(temporary_)));
        const std::string to = ToNativePath(target);
        // Only a file that is where the folder says it is may be moved: a folder whose
        // inner path is not a disk path (a package) never gets here, and must not.
        struct stat status;
        if (::stat(from.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            throw common::read_write_error(target, errno);
        // The new file takes the old one's permissions, as an overwrite would keep them.
        if (::stat(to.c_str(), &status) == 0) ::chmod(from.c_str(), status.st_mode & 07777);
        if (std::rename(from.c_str(), to.c_str()) != 0)
            throw common::read_write_error(target, errno);
        open_ = false;
    } catch (...) {
        Discard();
        throw;
    }
}

void FileReplacement::Discard() noexcept {
    if (!open_) return;
    open_ = false;
    try {
        context_.RemoveFile(temporary_);
    } catch (...) {
        // Nothing more can be done about a temporary file that will not go; the target
        // is untouched either way.
    }
}

} // namespace detail

template <class Archive>
PathOutputArchive<Archive>::PathOutputArchive(PolyContext context, const std::wstring& path)
    : file_(std::move(context), path), buffer_(file_.Open()),
      stream_(std::make_unique<std::iostream>(buffer_->GetStreamBuf())),
      archive_(std::make_unique<Archive>(*stream_)), uncaughtAtStart_(std::uncaught_exceptions()) {}

template <class Archive>
PathOutputArchive<Archive>::~PathOutputArchive() {
    if (!buffer_) return;
    const bool unwinding = std::uncaught_exceptions() > uncaughtAtStart_;
    try {
        Finish(unwinding ? Ending::Discard : Ending::Commit);
    } catch (...) {
        // A destructor cannot report; callers that need to know call Close.
    }
}

template <class Archive>
void PathOutputArchive<Archive>::Close() {
    if (buffer_) Finish(Ending::Commit);
}

template <class Archive>
void PathOutputArchive<Archive>::Finish(Ending ending) {
    // The archive's destructor writes what ends the file (the XML form's closing tag),
    // then the stream is written out and the file closed, in that order.
    archive_.reset();
    stream_->flush();
    const bool written = stream_->good();
    stream_.reset();
    buffer_.reset();
    if (ending == Ending::Discard) {
        file_.Discard();
        return;
    }
    if (!written) {
        file_.Discard();
        throw common::read_write_error(file_.GetTargetText(), 0);
    }
    file_.Commit();
}

template class PathInputArchive<XmlIArchive>;
template class PathInputArchive<BinaryIArchive>;
template class PathOutputArchive<XmlOArchive>;
template class PathOutputArchive<BinaryOArchive>;

} // namespace poly
