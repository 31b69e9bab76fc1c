#pragma once

#include "Common/BaseComponents/FileSystem/PolyContext.h"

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
//   - Temporary files left by processes that are gone (a run killed during a save) are
//     removed from a folder the first time this process saves into it.
//
// Errors name the target as the caller's folder shows it (its native path).
namespace poly {

class DiskReplacement : public PolyContext::Replacement {
public:
    // Opens the new file. target: the disk path, letter case resolved; shownPath: the name
    // errors give. Fails with common::file_open_error, leaving nothing behind.
    DiskReplacement(const std::wstring& target, const std::wstring& shownPath);
    ~DiskReplacement() override;

    std::streambuf* GetStreamBuf() override;
    void Commit() override;
    void Discard() noexcept override;

    // The stream buffer of the new file: every write is checked, and a failure is thrown at
    // once as common::read_write_error naming the target with the system's reason.
    class WriteBuffer;

private:
    void Open();
    // The descriptor of a new temporary file beside the target; -1 with errno set.
    int CreateTemporary();
    void OpenInPlace();

    std::string target_;    // native bytes, links followed
    std::string folder_;    // of the target with its final '/', or empty: native bytes
    std::string temporary_; // native path of the temporary file; empty when in place
    std::wstring shownPath_;
    std::unique_ptr<WriteBuffer> buffer_;
    bool open_ = false;
};

} // namespace poly
