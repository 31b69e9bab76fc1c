#pragma once
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/FileSystem/PolyStream.h"
#include "Common/BaseComponents/Zip/ZipFile.h"

namespace poly {

// A read-only stream over one package entry, extracted whole when it opens. It keeps
// the package alive. Writes write nothing.
class PolyStream_Impl_Pack : public PolyStream::Impl {
public:
    // Throws common::read_write_error naming the entry when the entry is damaged.
    PolyStream_Impl_Pack(boost::intrusive_ptr<zip::ZipFile> package, const zip::ZipEntry& entry);

    std::size_t Read(void* destination, std::size_t count) override;
    std::size_t Write(const void* source, std::size_t count) override;
    // Origin 2 counts the offset back from the end (offset 0 is the end). The position is
    // kept within the entry; the new position is returned.
    std::int64_t Seek(std::int32_t offset, int origin) override;
    std::int64_t Tell() override;
    std::int64_t GetSize() override;
    std::FILE* GetFile() override;

private:
    boost::intrusive_ptr<zip::ZipFile> package_;
    std::string bytes_;
    std::size_t position_ = 0;
};

} // namespace poly
