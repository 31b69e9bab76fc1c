#include "Common/BaseComponents/Archives/PolyArchives.h"

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/FileSystem/PolyStreamDefs.h"

#include <cstddef>
#include <exception>
#include <iostream>
#include <string>
#include <type_traits>
#include <utility>

namespace poly {

template <class Archive>
PathInputArchive<Archive>::PathInputArchive(PolyContext context, const std::wstring& path)
    : PathInputArchive(OpenBuffer(context, PolyPath(path), PolyStreamDefs::OpenRead)) {}

template <class Archive>
PathInputArchive<Archive>::PathInputArchive(PolyContext::BufferPtr buffer)
    : buffer_(std::move(buffer)) {
    // A disk file is read in order (the XML form reads its end first, by position); a file
    // the buffer holds whole is read in place; others through a stream.
    const char* data = nullptr;
    std::size_t size = 0;
    if (buffer_->GetSequentialSize(size)) {
        PolyContext::BufferImpl* const file = buffer_.get();
        auto read = [file](char* into, std::size_t count) { return file->ReadNext(into, count); };
        if constexpr (std::is_same_v<Archive, XmlIArchive>) {
            archive_ = std::make_unique<Archive>(
                size, read, [file](std::size_t position, char* into, std::size_t count) {
                    return file->ReadAt(position, into, count);
                });
        } else {
            archive_ = std::make_unique<Archive>(size, read);
        }
        return;
    }
    if (buffer_->GetHeldBytes(data, size)) {
        archive_ = std::make_unique<Archive>(data, size);
    } else {
        stream_ = std::make_unique<std::iostream>(buffer_->GetStreamBuf());
        archive_ = std::make_unique<Archive>(*stream_);
    }
}

template <class Archive>
PathInputArchive<Archive>::~PathInputArchive() {
    archive_.reset();
    stream_.reset();
    buffer_.reset();
}

template <class Archive>
PathOutputArchive<Archive>::PathOutputArchive(PolyContext context, const std::wstring& path)
    : file_(OpenReplacement(context, PolyPath(path))),
      stream_(std::make_unique<std::ostream>(file_->GetStreamBuf())),
      archive_(std::make_unique<Archive>(*stream_)), uncaughtAtStart_(std::uncaught_exceptions()) {}

template <class Archive>
PathOutputArchive<Archive>::~PathOutputArchive() {
    if (!file_) return;
    const bool unwinding = std::uncaught_exceptions() > uncaughtAtStart_;
    try {
        Finish(unwinding ? Ending::Discard : Ending::Commit);
    } catch (...) {
        // A destructor cannot report; callers that need to know call Close.
    }
}

template <class Archive>
void PathOutputArchive<Archive>::Close() {
    if (file_) Finish(Ending::Commit);
}

template <class Archive>
void PathOutputArchive<Archive>::Finish(Ending ending) {
    // The archive's destructor writes what ends the file (the XML form's closing tag; a
    // failing write there is reported by the commit), then the file is written out and put
    // in place.
    archive_.reset();
    stream_.reset();
    const PolyContext::ReplacementPtr file = std::move(file_);
    if (ending == Ending::Discard)
        file->Discard();
    else
        file->Commit();
}

template class PathInputArchive<XmlIArchive>;
template class PathInputArchive<BinaryIArchive>;
template class PathOutputArchive<XmlOArchive>;
template class PathOutputArchive<BinaryOArchive>;

} // namespace poly
