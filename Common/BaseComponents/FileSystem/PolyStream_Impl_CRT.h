#pragma once

#include "Common/BaseComponents/FileSystem/PolyStream.h"

namespace poly {

// A stream on a disk file, over one C runtime file.
class PolyStream_Impl_CRT : public PolyStream::Impl {
public:
    explicit PolyStream_Impl_CRT(FileHandle file);

    std::size_t Read(void* destination, std::size_t count) override;
    std::size_t Write(const void* source, std::size_t count) override;
    // 0 on success, -1 on failure (the C runtime's answer).
    std::int64_t Seek(std::int32_t offset, int origin) override;
    std::int64_t Tell() override;
    // The length of the file, writes still buffered included.
    std::int64_t GetSize() override;
    std::FILE* GetFile() override;
    bool Close() override;

private:
    FileHandle file_;
};

} // namespace poly
