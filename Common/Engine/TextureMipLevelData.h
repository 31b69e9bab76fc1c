#pragma once
#include <cstdint>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

namespace render {

// One mip level of a texture kept in memory: its shape and its surfaces (one for a plain
// texture, one per slice of a volume texture, six for a cube map).
class TextureMipLevelData {
public:
    class SurfaceData {
    public:
        SurfaceData() = default;
        // size bytes, zero-filled; none when size is 0 or less.
        explicit SurfaceData(std::int32_t size);

        std::uint8_t* GetPixels() { return pixels_.empty() ? nullptr : pixels_.data(); }
        const std::uint8_t* GetPixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }
        std::int32_t GetSize() const { return size_; }

        bool IsModified() const { return modified_ != 0; }
        void SetModified(bool modified) { modified_ = modified ? 1 : 0; }

        // The lock word: bits 0..9 the number of locks, bits 10..15 their mode (0 when
        // unlocked).
        std::uint16_t GetLockWord() const { return lockWord_; }
        std::int32_t GetLockCount() const { return lockWord_ & kCountMask; }
        std::int32_t GetLockMode() const { return lockWord_ >> kModeShift; }
        // False when the surface is held in a mode that excludes this one (a shared lock
        // admits only more shared locks) or no further lock can be counted.
        bool TakeLock(std::int32_t mode);
        // Drops one lock; the last one clears the mode.
        void ReleaseLock();

    private:
        static constexpr std::uint16_t kCountMask = 0x3FF;
        static constexpr int kModeShift = 10;

        friend class boost::serialization::access;
        // "Size", then "Data": the bytes as one binary object.
        template <class Archive>
        void save(Archive& ar, const unsigned int version) const;
        template <class Archive>
        void load(Archive& ar, const unsigned int version);
        BOOST_SERIALIZATION_SPLIT_MEMBER()

        std::uint8_t modified_ = 0;
        std::uint16_t lockWord_ = 0;
        std::vector<std::uint8_t> pixels_;
        std::int32_t size_ = 0;
    };

    TextureMipLevelData() = default;
    // A level of width x height texels in the format, with surfaceCount zero-filled surfaces.
    TextureMipLevelData(std::int32_t width, std::int32_t height, std::int32_t format,
                        std::int32_t surfaceCount);

    std::int32_t GetWidth() const { return width_; }
    std::int32_t GetHeight() const { return height_; }
    std::int32_t GetBytesPerTexel() const { return bytesPerTexel_; }
    std::int32_t GetPitch() const { return pitch_; }
    std::int32_t GetFormat() const { return format_; }
    std::vector<SurfaceData>& GetSurfaces() { return surfaces_; }
    const std::vector<SurfaceData>& GetSurfaces() const { return surfaces_; }

    // Whether the level's numbers agree with its format and size: bytes per texel from the
    // format table, the pitch and every surface's size as the format lays them out.
    bool IsConsistent() const;

private:
    friend class boost::serialization::access;
    // "Width", "Height", "BPP", "Pitch", "Format", "Surfaces".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t bytesPerTexel_ = 0;
    std::int32_t pitch_ = 0;
    std::int32_t format_ = 0;
    std::vector<SurfaceData> surfaces_;
};

} // namespace render
