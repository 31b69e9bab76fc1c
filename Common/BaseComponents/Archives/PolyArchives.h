#pragma once

#include "Common/BaseComponents/Archives/ArchivesFwd.h"
#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/BaseComponents/FileSystem/PolyPath.h"

#include <iosfwd>
#include <memory>
#include <string>

// Archives opened directly on a path of the virtual file system, so that a loader or saver
// needs only a folder and a file name. Each holds, in this order, the whole-file buffer of
// the file, a stream on it (an input archive reads a file held in memory in place, without
// one) and the archive; destruction runs the other way. Callers keep one in a local scope around
// the root item and include the archive header (XmlIArchive.h ...) where they serialize.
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
    // The same on a file opened already (PolyContext::OpenBufferIfFile).
    explicit PathInputArchive(PolyContext::BufferPtr buffer);
    ~PathInputArchive();
    PathInputArchive(const PathInputArchive&) = delete;
    PathInputArchive& operator=(const PathInputArchive&) = delete;

    Archive& GetArchive() { return *archive_; }

    // Fails with the archive's exception unless what was read is the whole file: call it after
    // the last item a reader takes, so that a file holding more than its reader read (a count
    // that is too low) is refused rather than partly dropped.
    void RequireEnd() const { archive_->RequireEnd(); }

private:
    PolyContext::BufferPtr buffer_;
    std::unique_ptr<std::iostream> stream_;
    std::unique_ptr<Archive> archive_;
};

// The archive of a save: the file is a replacement of the target (PolyContext::Replacement),
// which takes the target's place only once complete.
template <class Archive>
class PathOutputArchive {
public:
    // Creates the archive's file and writes the header. On a folder that cannot take it (a
    // package, a missing mount, a read-only file) the folder's error passes to the caller.
    PathOutputArchive(PolyContext context, const std::wstring& path);
    // Completes the file as Close does, errors dropped. Destroyed by an exception, the
    // save is abandoned instead: the file is left as it was before.
    ~PathOutputArchive();
    PathOutputArchive(const PathOutputArchive&) = delete;
    PathOutputArchive& operator=(const PathOutputArchive&) = delete;

    // A write that fails (a full disk, a file size limit) throws common::read_write_error
    // naming the file, with the system's reason, from the item being saved.
    Archive& GetArchive() { return *archive_; }

    // Finishes the archive (the XML form's closing tag), writes it out and puts it in
    // place of the target. A file that could not be written completely fails with
    // common::read_write_error and replaces nothing. The archive is unusable afterwards.
    void Close();

private:
    enum class Ending { Commit, Discard };
    void Finish(Ending ending);

    PolyContext::ReplacementPtr file_;
    std::unique_ptr<std::ostream> stream_;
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
