#pragma once
#include <map>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/BaseComponents/Zip/ZipFile.h"

namespace poly {

// A folder inside a zip package: the package's root (empty prefix) or one of its
// folders (prefix "Models/", "Docs/b/"). Read-only. The contexts of every folder stored
// in the package are made when it opens; each holds the package mapped while it lives.
class PolyContext_Impl_Pack : public PolyContext::Impl {
public:
    PolyContext_Impl_Pack(boost::intrusive_ptr<zip::ZipFile> package, std::wstring prefix);

    const boost::intrusive_ptr<zip::ZipFile>& GetPackage() const { return package_; }
    const std::wstring& GetPrefix() const { return prefix_; }

    std::wstring GetFullPath(const PolyPath& path) override;
    std::wstring GetInnerPath(const PolyPath& path) override;
    ImplPtr OpenDirectory(const PolyPath& path, bool create) override;
    void Mount(const std::wstring& name, const ImplPtr& context) override;
    void Unmount(const std::wstring& name) override;
    bool IsFile(const PolyPath& path) override;
    bool IsDirectory(const PolyPath& path) override;
    // Reading only: a write mode (1-3) fails with common::unsupported_error, as nothing
    // written could ever reach the package.
    PolyContext::BufferPtr OpenBuffer(const PolyPath& path, unsigned mode) override;
    PolyStream::ImplPtr OpenStream(const PolyPath& path, unsigned mode) override;
    PolyContext::ReplacementPtr OpenReplacement(const PolyPath& path) override;
    FileHandle OpenFile(const PolyPath& path, unsigned mode) override;
    void ReadBytes(const PolyPath& path, std::vector<std::uint8_t>& bytes) override;
    std::string ReadString(const PolyPath& path) override;
    void Enumerate(const PolyContext::EnumSink& sink, const std::wstring& prefix) override;
    void EnumerateRecursive(const PolyContext::EnumSink& sink, const std::wstring& prefix) override;
    void RemoveFile(const PolyPath& path) override;
    void RemoveDirectory(const PolyPath& path) override;
    std::uint32_t GetFileCrc(const PolyPath& path) override;

    // The whole-file buffer of an entry: a string buffer over a copy of its bytes.
    class PackBuffer_Impl;

private:
    std::wstring MakeInnerPath(const PolyPath& path) const;
    std::wstring MakePackageName(const PolyPath& path) const;
    // The file entry of the path; throws the given error kind naming the package name
    // when there is none (or it is a folder).
    template <class Error>
    zip::ZipEntry FindFile(const PolyPath& path) const;
    std::string ReadFile(const PolyPath& path, unsigned mode) const;
    void ProduceEntries(const PolyContext::EnumSink& sink, const std::wstring& prefix,
                        PolyContext::Depth depth);

    std::map<std::wstring, boost::intrusive_ptr<PolyContext_Impl_Pack>> folders_;
    boost::intrusive_ptr<zip::ZipFile> package_;
    std::wstring prefix_;
};

} // namespace poly
