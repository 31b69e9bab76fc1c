#pragma once

#include "Common/BaseComponents/Archives/ArchivesFwd.h"
#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/BaseComponents/FileSystem/PolyPath.h"

#include <iosfwd>
#include <memory>
#include <string>

// Archives opened directly on a path of the virtual file system, so that a loader or saver
// needs only a folder and a file name. Each holds, in this order, the whole-file buffer of
// the file, a stream on it and the archive over the stream; destruction runs the other
// way. Callers keep one in a local scope around the root item and include the archive
// header (XmlIArchive.h ...) where they serialize.
//
//   poly::XmlInputArchive in(folder, L"Units/tank.dsc");
//   in.GetArchive() >> boost::serialization::make_nvp("Desc", desc);
namespace poly {

template <class Archive>
class PathInputArchive {
public:
    // Opens the file for reading and reads and checks the archive's header. The folder's
    // errors (missing mount, missing file) and the archive's (a file of another kind) pass
    // to the caller with nothing left open.
    PathInputArchive(PolyContext context, const std::wstring& path);
    ~PathInputArchive();
    PathInputArchive(const PathInputArchive&) = delete;
    PathInputArchive& operator=(const PathInputArchive&) = delete;

    Archive& GetArchive() { return *archive_; }

private:
    PolyContext::BufferPtr buffer_;
    std::unique_ptr<std::iostream> stream_;
    std::unique_ptr<Archive> archive_;
};

namespace detail {

// The file a save writes: a temporary file beside the target, moved over the target only
// once complete, so a save that fails half-way leaves the old file as it was.
class FileReplacement {
public:
    FileReplacement(PolyContext context, const std::wstring& path);
    // Removes the temporary file unless it was committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Opens the temporary file for writing.
    PolyContext::BufferPtr Open();
    // Moves the closed temporary file over the target; on failure the temporary file is
    // removed and common::read_write_error names the target.
    void Commit();
    // Drops the temporary file; the target is untouched.
    void Discard() noexcept;

    // The target's path, for messages.
    std::wstring GetTargetText() const { return target_.Join(L"/"); }

private:
    PolyContext context_;
    PolyPath target_;
    PolyPath temporary_;
    // A name the root redirects to another file is written in place: its file is known
    // only to the root.
    bool inPlace_ = false;
    bool open_ = false;
};

} // namespace detail

template <class Archive>
class PathOutputArchive {
public:
    // Creates the archive's file and writes the header. On a folder that cannot take it (a
    // package, a missing mount) the folder's error passes to the caller.
    PathOutputArchive(PolyContext context, const std::wstring& path);
    // Completes the file as Close does, errors dropped. Destroyed by an exception, the
    // save is abandoned instead: the file is left as it was before.
    ~PathOutputArchive();
    PathOutputArchive(const PathOutputArchive&) = delete;
    PathOutputArchive& operator=(const PathOutputArchive&) = delete;

    Archive& GetArchive() { return *archive_; }

    // Finishes the archive (the XML form's closing tag), writes it out and puts it in
    // place of the target. A file that could not be written completely fails with
    // common::read_write_error and replaces nothing. The archive is unusable afterwards.
    void Close();

private:
    enum class Ending { Commit, Discard };
    void Finish(Ending ending);

    detail::FileReplacement file_;
    PolyContext::BufferPtr buffer_;
    std::unique_ptr<std::iostream> stream_;
    std::unique_ptr<Archive> archive_;
    int uncaughtAtStart_;
};

using XmlInputArchive = PathInputArchive<XmlIArchive>;
using BinaryInputArchive = PathInputArchive<BinaryIArchive>;
using XmlOutputArchive = PathOutputArchive<XmlOArchive>;
using BinaryOutputArchive = PathOutputArchive<BinaryOArchive>;

extern template class PathInputArchive<XmlIArchive>;
extern template class PathInputArchive<BinaryIArchive>;
extern template class PathOutputArchive<XmlOArchive>;
extern template class PathOutputArchive<BinaryOArchive>;

} // namespace poly
