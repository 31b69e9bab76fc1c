/*
 * Builds, locks, checks and archives the pixel memory of one mip level. The constructor derives
 * pitch and surface size from the format and gives each surface its own zeroed buffer. Loading
 * takes the same numbers from the archive as they stand, so IsConsistent is what tells whether
 * they agree with the format. The lock word and the modified flag are not archived.
 */
#include "Common/Engine/TextureMipLevelData.h"

#include <cstdint>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/throw_exception.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/Engine/TextureError.h"
#include "Common/Engine/TextureFormats.h"
#include "Common/Engine/TextureLock.h"

namespace render {

using Surface = TextureMipLevelData::SurfaceData;

Surface::SurfaceData(std::int32_t size) : size_(size > 0 ? size : 0) {
    pixels_.assign(static_cast<std::size_t>(size_), 0);
}

bool Surface::TakeLock(std::int32_t mode) {
    const std::int32_t held = GetLockMode();
    // Two locks coexist only when both are LockRead; a held write lock refuses even another write
    // lock.
    if (held != 0 && !(held == LockRead && mode == LockRead)) return false;
    // A full count would spill into the mode bits.
    if (GetLockCount() == kCountMask) return false;
    const std::uint16_t modeBits = static_cast<std::uint16_t>((mode & 0x3F) << kModeShift);
    // A second read lock turns 0x0401 into 0x0402: mode 1 shifted by 10 gives 0x0400, and the
    // count goes from 1 to 2. The mask keeps the mode within its six bits.
    lockWord_ = static_cast<std::uint16_t>(modeBits | (GetLockCount() + 1));
    return true;
}

void Surface::ReleaseLock() {
    const std::int32_t count = GetLockCount();
    // Without this return a count of 0 would become -1 below and set every bit of the word.
    if (count == 0) return;
    if (count == 1) {
        // The mode has to go with the last lock, because TakeLock recognises a free surface by
        // mode 0.
        lockWord_ = 0;
    } else {
        lockWord_ = static_cast<std::uint16_t>((lockWord_ & ~kCountMask) | (count - 1));
    }
}

template <class Archive>
void Surface::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << make_nvp("Size", size_);
    ar << make_nvp("Data", boost::serialization::make_binary_object(
                               const_cast<std::uint8_t*>(pixels_.data()), pixels_.size()));
}

template <class Archive>
void Surface::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    std::int32_t size = 0;
    ar >> make_nvp("Size", size);
    if (size < 0) {
        boost::serialization::throw_exception(boost::archive::archive_exception(
            boost::archive::archive_exception::input_stream_error, "negative surface size"));
    }
    // The size comes from the input, so this call stands before the allocation that depends on it.
    poly::RequireInput(ar, static_cast<std::size_t>(size));
    // A surface that already has this size keeps its buffer, and the read below overwrites all of
    // it.
    if (size != size_) {
        pixels_.assign(static_cast<std::size_t>(size), 0);
        size_ = size;
    }
    ar >>
        make_nvp("Data", boost::serialization::make_binary_object(pixels_.data(), pixels_.size()));
}

TextureMipLevelData::TextureMipLevelData(std::int32_t width, std::int32_t height,
                                         std::int32_t format, std::int32_t surfaceCount)
    : width_(width), height_(height), bytesPerTexel_(render::GetBytesPerTexel(format)),
      pitch_(static_cast<std::int32_t>(GetRowPitch(format, width))), format_(format) {
    // Computed in 64 bits so that a surface too large for the 32-bit size is noticed before the
    // narrowing cast.
    const std::int64_t bytes = GetSurfaceSize(format, width, height);
    // Sizes are 32-bit in files and lock records.
    if (bytes > INT32_MAX) throw TextureError{TextureError::E_FAIL_, TextureError::CreateFailed};
    const std::int32_t size = static_cast<std::int32_t>(bytes);
    // A negative count cast to size_t would ask for an enormous reservation; it counts as 0, and
    // the loop then adds nothing.
    surfaces_.reserve(static_cast<std::size_t>(surfaceCount > 0 ? surfaceCount : 0));
    for (std::int32_t i = 0; i < surfaceCount; ++i) {
        surfaces_.emplace_back(size);
    }
}

bool TextureMipLevelData::IsConsistent() const {
    if (width_ <= 0 || height_ <= 0) return false;
    if (bytesPerTexel_ != render::GetBytesPerTexel(format_)) return false;
    if (pitch_ != GetRowPitch(format_, width_)) return false;
    const std::int64_t size = GetSurfaceSize(format_, width_, height_);
    // The number of surfaces is not checked here: a level without any passes.
    for (const SurfaceData& surface : surfaces_) {
        if (surface.GetSize() != size) return false;
    }
    return true;
}

template <class Archive>
void TextureMipLevelData::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Width", width_);
    ar& make_nvp("Height", height_);
    ar& make_nvp("BPP", bytesPerTexel_);
    ar& make_nvp("Pitch", pitch_);
    ar& make_nvp("Format", format_);
    ar& make_nvp("Surfaces", surfaces_);
}

} // namespace render

HV3_INSTANTIATE_SAVE_LOAD(render::TextureMipLevelData::SurfaceData)
HV3_INSTANTIATE_SERIALIZE(render::TextureMipLevelData)
