#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Names on the disk. Game data names its files as Windows does, ignoring letter case;
// Linux does not, so a name that does not exist as spelled is looked up ignoring case,
// one component at a time.
namespace platform {

// The bytes the system takes for a wide path (UTF-8).
std::string ToNativePath(const std::wstring& path);

// The path with each component that does not exist as spelled replaced by the entry of
// its folder that matches it ignoring case. From the first component that matches
// nothing on, the rest is kept as given, so a new file keeps the spelling it was given.
// Separators are kept as they stand.
//
// What the last component is looked up for. A name about to be written (created or replaced)
// is looked up among the names of its folder kept exact by the system's notices of the changes
// made in it by anyone: the folder is read once, and writing many new files into one folder
// never reads it per file. A name about to be read uses such kept names when its folder has
// them, else one reading of the folder that keeps nothing and adds no watch.
enum class NameUse { Read, Write };
std::wstring ResolveDiskPath(const std::wstring& path, NameUse use = NameUse::Read);
// The same for a path just found missing as given (a look at it failed): it is not looked at
// again.
std::wstring ResolveMissingDiskPath(const std::wstring& path, NameUse use = NameUse::Read);

// A folder held open, closed with its last holder: what is made in it is made through its
// descriptor, without walking its path again.
class HeldFolder {
public:
    explicit HeldFolder(int descriptor) : descriptor_(descriptor) {}
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    int Descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

// A path resolved as ResolveDiskPath does, with what the resolving saw of it and of its folder
// on the way, for a caller about to look at them again (a save's replacement).
struct DiskLook {
    std::wstring path;
    // The resolved path was looked at, without following a link: whether it is there, and
    // its status when it is.
    bool pathSeen = false;
    bool pathExists = false;
    struct stat status {};
    // The folder looked into (native bytes with the final '/') and its identity; empty when
    // none was.
    std::string folder;
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
    // That folder, held open while its names are kept (the folder found at its path just now);
    // null otherwise.
    std::shared_ptr<const HeldFolder> heldFolder;
};
DiskLook LookUpDiskPath(const std::wstring& path, NameUse use = NameUse::Read);

struct DiskEntry {
    std::wstring name;
    bool isDirectory = false; // following symbolic links
    dev_t device = 0;         // of the folder the entry leads to, when the listing wanted it
    ino_t inode = 0;
};

// Whether the folder entries of a listing carry the device and inode of the folder they lead
// to (one look at each, for a walk that must not follow a link back into itself), or only
// what the listing itself tells.
enum class FolderIdentity { Wanted, NotWanted };

// The entries of a folder ("" is the working directory) except those whose name starts
// with '.', sorted ignoring case (the order Windows lists them in, the same on every
// run). Names the wide form cannot carry back to the disk are left out. Returns 0, or the
// errno of a folder that cannot be read.
int ListDiskFolder(const std::wstring& folder, std::vector<DiskEntry>& entries,
                   FolderIdentity identity = FolderIdentity::Wanted);

// Folders open for reading at this moment; listings close theirs before they return.
std::size_t GetOpenDiskFolderCount();
// Folders read for case-insensitive lookups since the process started.
std::size_t GetDiskFolderReadCount();

} // namespace platform
