#pragma once

#include "Common/BaseComponents/FileSystem/PolyContext.h"

#include <string>
#include <vector>

namespace poly {

// A folder of the machine's file system. Its root is the folder's path as given,
// normally ending in '/'; the native path of a relative path is root + the components
// joined with '/'. Names that do not exist as spelled are found ignoring case.
class PolyContext_Impl_CRT : public PolyContext::Impl {
public:
    explicit PolyContext_Impl_CRT(std::wstring root);

    const std::wstring& GetRoot() const { return root_; }
    std::wstring GetNativePath(const PolyPath& path) const;

    std::wstring GetFullPath(const PolyPath& path) override;
    std::wstring GetInnerPath(const PolyPath& path) override;
    ImplPtr OpenDirectory(const PolyPath& path, bool create) override;
    ImplPtr OpenListedDirectory(const std::wstring& name) override;
    void Mount(const std::wstring& name, const ImplPtr& context) override;
    void Unmount(const std::wstring& name) override;
    bool IsFile(const PolyPath& path) override;
    bool IsDirectory(const PolyPath& path) override;
    PolyContext::BufferPtr OpenBuffer(const PolyPath& path, unsigned mode) override;
    PolyContext::BufferPtr OpenBufferIfFile(const PolyPath& path, unsigned mode) override;
    PolyStream::ImplPtr OpenStream(const PolyPath& path, unsigned mode) override;
    // Through a temporary file beside the target (DiskReplacement.h).
    PolyContext::ReplacementPtr OpenReplacement(const PolyPath& path) override;
    FileHandle OpenFile(const PolyPath& path, unsigned mode) override;
    void ReadBytes(const PolyPath& path, std::vector<std::uint8_t>& bytes) override;
    std::string ReadString(const PolyPath& path) override;
    void Enumerate(const PolyContext::EnumSink& sink, const std::wstring& prefix) override;
    void EnumerateRecursive(const PolyContext::EnumSink& sink, const std::wstring& prefix) override;
    void RemoveFile(const PolyPath& path) override;
    void RemoveDirectory(const PolyPath& path) override;
    std::uint32_t GetFileCrc(const PolyPath& path) override;

    // The stream buffer of a disk file opened to write or update: a standard file buffer on
    // the C runtime file that OpenFile gave (one opened to read is held whole in memory).
    class FileBuffer_Impl_CRT;

private:
    void EnumerateTree(const PolyContext::EnumSink& sink, const std::wstring& prefix,
                       PolyContext::Depth depth);
    // The whole file; a failed open gives the code given (-1: errno), a folder folderCode.
    template <class Result>
    Result ReadWhole(const PolyPath& path, int failedCode, int folderCode);

    std::wstring root_;
};

// A disk context of the folder; the disk is not consulted.
PolyContext::ImplPtr CreateDiskContext(const std::wstring& folder);

} // namespace poly
