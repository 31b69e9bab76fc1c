#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Geometry/FVFInfo.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace geometry {

// Raw vertices of one flexible vertex format: count vertices in use out of capacity, each
// stride bytes, the first three floats of every vertex its position.
//
// Archive form: "FVF", "Size" (vertices), "Stride" (bytes), "Vertices" (Size x Stride bytes as
// one binary object). A loaded buffer keeps the stored stride even where it differs from its
// format's; a stride below a position's 12 bytes, or vertex bytes missing from the input, are
// refused with the archive's exception.
class VertexBuffer {
public:
    using PlainArchiveItem = VertexBuffer;

    // Position-only (fvf::Xyz), no storage.
    VertexBuffer();
    VertexBuffer(std::uint32_t fvf, std::uint32_t capacity);
    VertexBuffer(const VertexBuffer& other);
    VertexBuffer& operator=(const VertexBuffer& other);
    VertexBuffer(VertexBuffer&& other) noexcept;
    VertexBuffer& operator=(VertexBuffer&& other) noexcept;
    ~VertexBuffer();

    // Sets the format and empties the buffer; the storage grows to exactly capacity vertices
    // (contents dropped) when it is smaller. A format without a position (0 among them) throws
    // common::failure "Invalid Vertex FVF (<fvf>)" and changes nothing.
    void Create(std::uint32_t fvf, std::uint32_t capacity);
    // A copy of the other's vertices in their format and stride, in storage of exactly their
    // count.
    void Assign(const VertexBuffer& other);
    // Room for n vertices, the ones in use kept.
    void Reserve(std::uint32_t n);
    // Copies n vertices of this buffer's stride from source, starting at vertex number first;
    // the storage grows to exactly the new count. Returns the number of the first one added.
    std::uint32_t AppendVertices(const void* source, std::uint32_t first, std::uint32_t n);
    // Adds n vertices left for the caller to write, growing by NextCapacity when full.
    // Returns the number of the first one.
    std::uint32_t Grow(std::uint32_t n);
    // The capacity to grow to for n more vertices: max(8, capacity) doubled at least once
    // until it exceeds the capacity by n or more.
    std::uint32_t NextCapacity(std::uint32_t n) const;
    void ShrinkToFit();
    // Frees the storage; the format stays.
    void Clear();
    void Swap(VertexBuffer& other) noexcept;

    std::uint32_t GetFVF() const { return fvf_; }
    std::uint32_t GetStride() const { return stride_; }
    std::uint32_t GetSize() const { return count_; }
    std::uint32_t GetCapacity() const { return capacity_; }
    std::uint8_t* GetData() { return data_.get(); }
    const std::uint8_t* GetData() const { return data_.get(); }
    std::uint8_t* GetVertex(std::uint32_t i) { return data_.get() + std::size_t(i) * stride_; }
    const std::uint8_t* GetVertex(std::uint32_t i) const {
        return data_.get() + std::size_t(i) * stride_;
    }
    // The first three floats of vertex i.
    math::vec3 GetPosition(std::uint32_t i) const;
    void SetPosition(std::uint32_t i, const math::vec3& position);

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

    void Reallocate(std::uint32_t capacity, std::uint32_t keptVertices);

    std::unique_ptr<std::uint8_t[]> data_;
    std::uint32_t capacity_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t stride_;
    std::uint32_t fvf_;
};

// 16-bit vertex numbers.
//
// Archive form: "Size" (indices), "Indices" (Size x 2 bytes as one binary object).
class IndexBuffer {
public:
    using PlainArchiveItem = IndexBuffer;

    // Room for n indices, the ones in use kept.
    void Reserve(std::uint32_t n);
    // Empties the buffer; when it has room for fewer than n, new storage of n indices.
    void Reset(std::uint32_t n);
    // As for vertices: max(8, capacity) doubled at least once until it exceeds the capacity
    // by n or more.
    std::uint32_t NextCapacity(std::uint32_t n) const;
    void AddTriangle(std::uint16_t i0, std::uint16_t i1, std::uint16_t i2);
    // Appends count indices, each plus base (OffsetIndices); the storage grows to exactly
    // the new size.
    void Append(const std::uint16_t* indices, std::uint32_t count, std::uint16_t base);
    void ShrinkToFit();
    void Clear();
    void Swap(IndexBuffer& other) noexcept { indices_.swap(other.indices_); }

    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(indices_.size()); }
    std::uint32_t GetCapacity() const { return static_cast<std::uint32_t>(indices_.capacity()); }
    std::uint16_t* GetData() { return indices_.data(); }
    const std::uint16_t* GetData() const { return indices_.data(); }
    std::uint16_t operator[](std::uint32_t i) const { return indices_[i]; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

    std::vector<std::uint16_t> indices_;
};

} // namespace geometry
