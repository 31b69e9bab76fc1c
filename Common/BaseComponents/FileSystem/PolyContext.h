#pragma once

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/FileSystem/PolyIterator.h"
#include "Common/BaseComponents/FileSystem/PolyPath.h"
#include "Common/BaseComponents/FileSystem/PolyStream.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <streambuf>
#include <string>
#include <vector>

namespace poly {

// A counted handle to a folder of the virtual file system. Behind it stands a disk
// folder, a folder inside a package or a virtual folder holding mounts of other
// contexts. Paths are relative to the folder; every operation parses its path once and
// forwards it to the implementation.
class PolyContext {
public:
    // One entry of an enumeration: the prefix given to the enumeration followed by the
    // entry's name, and whether it is a folder.
    struct EnumValue {
        std::wstring name;
        bool isDirectory = false;
    };
    using EnumSink = std::function<void(const EnumValue&)>;
    using EnumIterator = PolyIterator<EnumValue>;
    // How far a walk over a folder (an enumeration, a clearing) goes.
    enum class Depth { ThisFolder, WithSubfolders };

    // The create flag of OpenDirectory by name.
    static constexpr bool CreateMissing = true;
    static constexpr bool ExistingOnly = false;

    // A whole-file stream buffer on which archives build their standard streams; the last
    // release closes the file.
    class BufferImpl : public common::basic_counted {
    public:
        virtual std::streambuf* GetStreamBuf() = 0;
        // The whole file, when the buffer holds it in memory (a disk file opened to read):
        // valid while the buffer lives, so that a reader can take it in place. False when
        // the buffer reads as it goes.
        virtual bool GetHeldBytes(const char*& data, std::size_t& size) const;
        // A disk file opened to read may instead be read in order by a reader that never
        // needs it whole (an archive): true and its size as opened, and ReadNext then reads
        // what follows, up to count bytes, giving 0 at its end and failing with the file's
        // error. ReadAt reads from a position instead, leaving ReadNext's place as it is. A
        // buffer is read either this way or through the two above.
        virtual bool GetSequentialSize(std::size_t& size) const;
        virtual std::size_t ReadNext(char* into, std::size_t count);
        virtual std::size_t ReadAt(std::size_t position, char* into, std::size_t count);
    };
    using BufferPtr = boost::intrusive_ptr<BufferImpl>;

    // A file being replaced: the new contents go to the stream buffer and take the old
    // file's place only on Commit, so a save that fails leaves the old file as it was (see
    // DiskReplacement.h for disk folders). Released without a Commit, it is discarded.
    class Replacement : public common::basic_counted {
    public:
        virtual std::streambuf* GetStreamBuf() = 0;
        // Writes out what the buffer holds and puts the file in place. A failure is thrown
        // as common::read_write_error naming the file, and the old file stays.
        virtual void Commit() = 0;
        // Drops the new contents; the old file stays as it was.
        virtual void Discard() noexcept = 0;
    };
    using ReplacementPtr = boost::intrusive_ptr<Replacement>;

    // The interface every kind of folder implements. Errors are common::io_error kinds.
    class Impl : public common::basic_counted {
    public:
        using ImplPtr = boost::intrusive_ptr<Impl>;

        // The file's name for the outside world (disk path, or package + "#" + inner path).
        virtual std::wstring GetFullPath(const PolyPath& path) = 0;
        // The disk path, or the path inside the package.
        virtual std::wstring GetInnerPath(const PolyPath& path) = 0;
        // The empty path gives this folder itself. With create, missing folders are made.
        virtual ImplPtr OpenDirectory(const PolyPath& path, bool create) = 0;
        // A folder an enumeration of this folder has just given, by the name it gave: folders
        // that can be named without a look (disk folders) are not looked at again, and one
        // gone meanwhile then reads as empty. Others open it as OpenDirectory does.
        virtual ImplPtr OpenListedDirectory(const std::wstring& name);
        virtual void Mount(const std::wstring& name, const ImplPtr& context) = 0;
        virtual void Unmount(const std::wstring& name) = 0;
        // File overrides; only virtual folders keep them, other folders ignore them.
        virtual void RegisterFiles(const std::vector<std::wstring>& paths);
        virtual void LoadFileList(const std::wstring& path);
        virtual bool IsRegisteredFile(const PolyPath& path);
        virtual void RegisterFile(const std::wstring& name, const ImplPtr& context);
        virtual bool IsFile(const PolyPath& path) = 0;
        virtual bool IsDirectory(const PolyPath& path) = 0;
        // mode is the mode word of PolyStreamDefs (open mode | share mode).
        virtual BufferPtr OpenBuffer(const PolyPath& path, unsigned mode) = 0;
        // The buffer of the file when IsFile would say it is there, else null: a file that
        // is not there costs no exception (and, in a disk folder, no look before the open).
        // A file that is there but cannot be opened fails as OpenBuffer does.
        virtual BufferPtr OpenBufferIfFile(const PolyPath& path, unsigned mode);
        virtual PolyStream::ImplPtr OpenStream(const PolyPath& path, unsigned mode) = 0;
        // A replacement of the file, created or overwritten; folders that cannot take new
        // files (packages) fail with common::unsupported_error.
        virtual ReplacementPtr OpenReplacement(const PolyPath& path) = 0;
        // A C runtime file, or an empty handle where the folder has none (packages).
        virtual FileHandle OpenFile(const PolyPath& path, unsigned mode) = 0;
        virtual void ReadBytes(const PolyPath& path, std::vector<std::uint8_t>& bytes) = 0;
        virtual std::string ReadString(const PolyPath& path) = 0;
        // Producers: hand every entry of the folder to the sink, named prefix + entry name.
        // They run on a coroutine's 64 KB stack (CoRoutine.h) and are suspended inside the
        // sink, so the value may live in the producer's frame; an abandoned enumeration
        // unwinds them from there. Keep deep walks off the stack (a list of pending folders
        // rather than one nested call per level).
        virtual void Enumerate(const EnumSink& sink, const std::wstring& prefix) = 0;
        // The same, each folder followed at once by its contents (pre-order, depth first).
        virtual void EnumerateRecursive(const EnumSink& sink, const std::wstring& prefix) = 0;
        virtual void RemoveFile(const PolyPath& path) = 0;
        virtual void RemoveDirectory(const PolyPath& path) = 0;
        // CRC-32 of the file's contents (zip's), 0 when it cannot be read.
        virtual std::uint32_t GetFileCrc(const PolyPath& path) = 0;
    };
    using ImplPtr = Impl::ImplPtr;

    PolyContext() = default;
    PolyContext(ImplPtr impl);

    explicit operator bool() const { return impl_ != nullptr; }
    const ImplPtr& GetImpl() const { return impl_; }

    std::wstring GetFullPath(const PolyPath& path) const;
    std::wstring GetInnerPath(const PolyPath& path) const;
    PolyContext OpenDirectory(const PolyPath& path, bool create) const;
    PolyContext OpenListedDirectory(const std::wstring& name) const;
    void Mount(const std::wstring& name, const PolyContext& context) const;
    void Unmount(const std::wstring& name) const;
    // Opens the package at packagePath and mounts it under name in this folder.
    PolyContext MountPackage(const std::wstring& name, const std::wstring& packagePath) const;
    void RegisterFiles(const std::vector<std::wstring>& paths) const;
    void LoadFileList(const std::wstring& path) const;
    bool IsRegisteredFile(const PolyPath& path) const;
    void RegisterFile(const std::wstring& name, const PolyContext& context) const;
    bool IsFile(const PolyPath& path) const;
    bool IsDirectory(const PolyPath& path) const;
    BufferPtr OpenBuffer(const PolyPath& path, unsigned mode) const;
    BufferPtr OpenBufferIfFile(const PolyPath& path, unsigned mode) const;
    PolyStream OpenStream(const PolyPath& path, unsigned mode) const;
    ReplacementPtr OpenReplacement(const PolyPath& path) const;
    FileHandle OpenFile(const PolyPath& path, unsigned mode) const;
    void ReadBytes(const PolyPath& path, std::vector<std::uint8_t>& bytes) const;
    std::string ReadString(const PolyPath& path) const;
    void RemoveFile(const PolyPath& path) const;
    void RemoveDirectory(const PolyPath& path) const;
    std::uint32_t GetFileCrc(const PolyPath& path) const;

    // Pull iterators over the folder's entries; the first entry is already read. An error
    // raised while producing an entry is thrown from here or from the advance.
    EnumIterator Enumerate() const;
    EnumIterator EnumerateRecursive() const;
    // The one end iterator every enumeration compares with.
    static EnumIterator EnumEnd();

    // Removes every file of the folder and, with sub-folders, every sub-folder with its
    // contents. Removal errors are ignored (what cannot go stays); an error opening a
    // sub-folder passes to the caller.
    void ClearDirectory(Depth depth) const;

private:
    ImplPtr impl_;
};

} // namespace poly
