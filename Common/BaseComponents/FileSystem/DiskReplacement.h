#pragma once

#include "Common/BaseComponents/FileSystem/PolyContext.h"

#include <functional>
#include <memory>
#include <string>

// How a disk file is replaced by a save: the new contents go to a temporary file in the
// target's folder, which is renamed over the target only once it is complete, so a save that
// fails half-way (a full disk, an error of the saver) leaves the old file as it was.
//
//   - The target is resolved once (letter case as the folder has it); the temporary file is
//     named directly, "<start of the target's name>.~<process>-<n>.tmp", short whatever the
//     target's length, and created exclusively.
//   - A symbolic link stays a link: the file it points to is replaced, its temporary file
//     beside that file.
//   - A target that opening for writing would refuse is refused the same way, untouched: a
//     read-only file (no write permission bit: the owner and root included, as Windows'
//     read-only attribute does) or one this process may not write fails with
//     common::file_open_error and the system's reason.
//   - A target that is not a regular file (a device, a pipe) is written in place: renaming
//     over it would replace the device itself.
//   - A new file (no target yet) is written without a name where the system allows it
//     (O_TMPFILE) and given the target's name once complete: nobody sees it before, and
//     nothing is left behind by a save that fails or a run that is killed.
//   - Temporary files left by processes that are gone (a run killed during a save) are
//     removed from a folder the first time this process saves into it.
//
// Errors name the target as the caller's folder shows it (its native path).
namespace platform {
struct DiskLook;
class HeldFolder;
} // namespace platform

namespace poly {

class DiskReplacement : public PolyContext::Replacement {
public:
    // Opens the new file. target: the disk path, letter case resolved; shownPath: the name
    // errors give. Fails with common::file_open_error, leaving nothing behind.
    DiskReplacement(const std::wstring& target, const std::wstring& shownPath);
    // The same for a target just resolved: what the resolving saw of it and of its folder is
    // not looked at again.
    DiskReplacement(const platform::DiskLook& target, const std::wstring& shownPath);
    ~DiskReplacement() override;

    std::streambuf* GetStreamBuf() override;
    void Commit() override;
    void Discard() noexcept override;

    // The stream buffer of the new file: every write is checked, and a failure is thrown at
    // once as common::read_write_error naming the target with the system's reason.
    class WriteBuffer;

private:
    void Open(const platform::DiskLook* seen);
    // The descriptor of a new temporary file beside the target; -1 with errno set.
    int CreateTemporary();
    // Tries names for a temporary file beside the target until make takes one (true), kept
    // in temporary_; false with errno set when make fails otherwise than for a name in use.
    bool NameTemporary(const std::function<bool(const std::string&)>& make);
    // The commit of a file written without a name.
    void CommitAnonymous();
    void OpenInPlace();

    std::string target_;    // native bytes, links followed
    std::string folder_;    // of the target with its final '/', or empty: native bytes
    std::string temporary_; // native path of the temporary file; empty when in place
    std::wstring shownPath_;
    std::unique_ptr<WriteBuffer> buffer_;
    bool open_ = false;
    bool anonymous_ = false; // written without a name, named by the commit
    // The target's folder as the lookup held it open, through which a new file is made and
    // named; null when it held none.
    std::shared_ptr<const platform::HeldFolder> heldFolder_;
};

} // namespace poly
