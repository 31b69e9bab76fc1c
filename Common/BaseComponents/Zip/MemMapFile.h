#pragma once
#include <cstddef>
#include <string>

#include "Common/BaseComponents/Common/Counted.h"

namespace zip {

// A read-only view of a whole file, mapped once and kept until the last reference goes.
class MemMapFile : public common::basic_counted {
public:
    // Throws common::file_open_error naming the path, with errno, when the file cannot be
    // opened or mapped. An empty file has no view: its data is null and its size 0.
    explicit MemMapFile(const std::wstring& path);
    ~MemMapFile() override;

    MemMapFile(const MemMapFile&) = delete;
    MemMapFile& operator=(const MemMapFile&) = delete;

    const std::wstring& GetPath() const { return path_; }
    const unsigned char* GetData() const { return view_; }
    std::size_t GetSize() const { return size_; }

private:
    std::wstring path_;
    const unsigned char* view_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace zip
