#pragma once

#include "Common/BaseComponents/FileSystem/PolyContext.h"

#include <map>
#include <string>
#include <vector>

namespace poly {

// A virtual folder: named mounts of other contexts, and file overrides that redirect
// every open of a file name to another context. The root of the file system is one.
class PolyContext_Impl_VFS : public PolyContext::Impl {
public:
    std::wstring GetFullPath(const PolyPath& path) override;
    std::wstring GetInnerPath(const PolyPath& path) override;
    ImplPtr OpenDirectory(const PolyPath& path, bool create) override;
    // Mounts under the name's first component ("Textures/Map/" mounts "Textures"),
    // replacing an earlier mount of it.
    void Mount(const std::wstring& name, const ImplPtr& context) override;
    void Unmount(const std::wstring& name) override;
    void RegisterFiles(const std::vector<std::wstring>& paths) override;
    void LoadFileList(const std::wstring& path) override;
    bool IsRegisteredFile(const PolyPath& path) override;
    void RegisterFile(const std::wstring& name, const ImplPtr& context) override;
    bool IsFile(const PolyPath& path) override;
    bool IsDirectory(const PolyPath& path) override;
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

private:
    // The context mounted under the path's first component; fails with
    // common::path_not_found_error for an empty path or an unmounted name.
    ImplPtr Resolve(const PolyPath& path) const;
    // The override context for the path's file name, or null.
    ImplPtr FindOverride(const PolyPath& path) const;

    // Keys compare by code unit, case-sensitively.
    std::map<std::wstring, ImplPtr> mounts_;
    std::map<std::wstring, ImplPtr> files_;
};

} // namespace poly
