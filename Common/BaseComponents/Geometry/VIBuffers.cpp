/*
 * Stores vertices as raw bytes under a stride set at run time, and indices as 16-bit numbers.
 * Growth takes two paths: Reserve and the append methods ask for exactly the size needed, while
 * Grow and AddTriangle at least double the capacity, so that adding in small steps seldom copies.
 * When vertex storage is replaced, pointers taken from it earlier become invalid. The accessors do
 * not check vertex numbers, so callers must keep them within the buffer.
 */
#include "Common/BaseComponents/Geometry/VIBuffers.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Geometry/OffsetIndices.h"

namespace geometry {

namespace {

// max(8, capacity) doubled at least once until it holds capacity + n.
std::uint32_t GrownCapacity(std::uint32_t capacity, std::uint32_t n) {
    // Both the sum and the doubling run in 64 bits, so a result too large for 32 bits reaches the
    // check below instead of wrapping. Capacity 0 with n = 3 gives 16; capacity 10 with n = 50
    // needs 60 and goes through 20 and 40 to 80.
    const std::uint64_t needed = std::uint64_t(capacity) + n;
    std::uint64_t grown = std::max<std::uint64_t>(8, capacity);
    do {
        grown *= 2;
    } while (grown < needed);
    if (grown > std::numeric_limits<std::uint32_t>::max()) {
        throw COMMON_FAILURE(L"A buffer of %u elements cannot grow by %u") % capacity % n;
    }
    return static_cast<std::uint32_t>(grown);
}

} // namespace

VertexBuffer::VertexBuffer() : stride_(GetFVFInfo(fvf::Xyz).Stride), fvf_(fvf::Xyz) {}

VertexBuffer::VertexBuffer(std::uint32_t fvf, std::uint32_t capacity) : VertexBuffer() {
    Create(fvf, capacity);
}

VertexBuffer::VertexBuffer(const VertexBuffer& other) : VertexBuffer() {
    Assign(other);
}

VertexBuffer& VertexBuffer::operator=(const VertexBuffer& other) {
    if (this != &other) Assign(other);
    return *this;
}

VertexBuffer::VertexBuffer(VertexBuffer&& other) noexcept : VertexBuffer() {
    // The source is left as an empty position-only buffer that can still be used.
    Swap(other);
}

VertexBuffer& VertexBuffer::operator=(VertexBuffer&& other) noexcept {
    // The old contents pass to the other buffer and live until it is changed or destroyed.
    Swap(other);
    return *this;
}

VertexBuffer::~VertexBuffer() = default;

void VertexBuffer::Create(std::uint32_t fvf, std::uint32_t capacity) {
    const FVFInfo& info = GetFVFInfo(fvf);
    // Every reader of a vertex takes its first three floats as the position.
    if (info.Position == 0) throw COMMON_FAILURE(L"Invalid Vertex FVF (%u)") % fvf;
    // Storage sized for another stride holds another number of vertices: it is replaced too.
    if (capacity_ < capacity || stride_ != info.Stride) {
        // Allocated before any member changes, so a failed allocation leaves the buffer as it was.
        std::unique_ptr<std::uint8_t[]> data;
        if (capacity != 0) data.reset(new std::uint8_t[std::size_t(capacity) * info.Stride]);
        data_ = std::move(data);
        capacity_ = capacity;
    }
    fvf_ = fvf;
    stride_ = info.Stride;
    count_ = 0;
}

void VertexBuffer::Assign(const VertexBuffer& other) {
    if (this == &other) return;
    // The other's own stride: a loaded buffer may differ from its format's.
    std::unique_ptr<std::uint8_t[]> data;
    const std::size_t bytes = std::size_t(other.count_) * other.stride_;
    if (other.count_ != 0) {
        data.reset(new std::uint8_t[bytes]);
        std::memcpy(data.get(), other.data_.get(), bytes);
    }
    // The old storage is released only once the copy is complete.
    data_ = std::move(data);
    capacity_ = other.count_;
    count_ = other.count_;
    stride_ = other.stride_;
    fvf_ = other.fvf_;
}

// keptVertices must not exceed the new capacity or the vertices held now; neither is checked.
// Bytes after the kept vertices stay uninitialized.
void VertexBuffer::Reallocate(std::uint32_t capacity, std::uint32_t keptVertices) {
    std::unique_ptr<std::uint8_t[]> data;
    if (capacity != 0) data.reset(new std::uint8_t[std::size_t(capacity) * stride_]);
    if (keptVertices != 0) {
        std::memcpy(data.get(), data_.get(), std::size_t(keptVertices) * stride_);
    }
    data_ = std::move(data);
    capacity_ = capacity;
}

void VertexBuffer::Reserve(std::uint32_t n) {
    if (capacity_ < n) Reallocate(n, count_);
}

std::uint32_t VertexBuffer::AppendVertices(const void* source, std::uint32_t first,
                                           std::uint32_t n) {
    const std::uint32_t start = count_;
    if (n == 0) return start;
    if (std::uint64_t(count_) + n > std::numeric_limits<std::uint32_t>::max()) {
        throw COMMON_FAILURE(L"A buffer of %u vertices cannot take %u more") % count_ % n;
    }
    const auto* from = static_cast<const std::uint8_t*>(source) + std::size_t(first) * stride_;
    const std::size_t bytes = std::size_t(n) * stride_;
    // Vertices of this very buffer must be copied out before the storage moves.
    const std::uint8_t* begin = data_.get();
    // The test covers the whole capacity, not just the vertices in use. std::less orders pointers
    // into unrelated blocks, which the built-in comparison does not guarantee.
    const std::uint8_t* end = begin + std::size_t(capacity_) * stride_;
    std::vector<std::uint8_t> copy;
    if (begin != nullptr && !std::less<const std::uint8_t*>()(from, begin) &&
        std::less<const std::uint8_t*>()(from, end)) {
        copy.assign(from, from + bytes);
        from = copy.data();
    }
    Reserve(count_ + n);
    // count_ still holds the old count here, so this is the first free slot.
    std::memcpy(GetVertex(count_), from, bytes);
    count_ += n;
    return start;
}

std::uint32_t VertexBuffer::Grow(std::uint32_t n) {
    const std::uint32_t start = count_;
    // NextCapacity counts from the capacity, so only the shortfall is passed: with 6 of 8 in use
    // and n = 5 it gets 3 and returns 16. The shortfall is at most n, so it comes out right even
    // where count_ + n wraps in 32 bits; NextCapacity then throws before count_ changes.
    if (std::uint64_t(count_) + n > capacity_) Reserve(NextCapacity(count_ + n - capacity_));
    count_ += n;
    return start;
}

std::uint32_t VertexBuffer::NextCapacity(std::uint32_t n) const {
    return GrownCapacity(capacity_, n);
}

void VertexBuffer::ShrinkToFit() {
    if (count_ == 0) {
        data_.reset();
        capacity_ = 0;
    } else if (count_ < capacity_) {
        Reallocate(count_, count_);
    }
}

void VertexBuffer::Clear() {
    data_.reset();
    capacity_ = 0;
    count_ = 0;
}

void VertexBuffer::Swap(VertexBuffer& other) noexcept {
    data_.swap(other.data_);
    std::swap(capacity_, other.capacity_);
    std::swap(count_, other.count_);
    std::swap(stride_, other.stride_);
    std::swap(fvf_, other.fvf_);
}

math::vec3 VertexBuffer::GetPosition(std::uint32_t i) const {
    float position[3];
    // Copied as bytes, because an arbitrary stride need not keep the floats aligned.
    std::memcpy(position, GetVertex(i), sizeof(position));
    return math::vec3(position[0], position[1], position[2]);
}

void VertexBuffer::SetPosition(std::uint32_t i, const math::vec3& position) {
    const float values[3] = {position.x, position.y, position.z};
    std::memcpy(GetVertex(i), values, sizeof(values));
}

void IndexBuffer::Reserve(std::uint32_t n) {
    if (indices_.capacity() < n) indices_.reserve(n);
}

void IndexBuffer::Reset(std::uint32_t n) {
    if (indices_.capacity() < n) {
        // Reserving in a fresh vector avoids copying indices that are about to be dropped.
        std::vector<std::uint16_t> fresh;
        fresh.reserve(n);
        indices_.swap(fresh);
    }
    indices_.clear();
}

std::uint32_t IndexBuffer::NextCapacity(std::uint32_t n) const {
    return GrownCapacity(GetCapacity(), n);
}

void IndexBuffer::AddTriangle(std::uint16_t i0, std::uint16_t i1, std::uint16_t i2) {
    // A buffer without storage asks for 16 indices, room for five triangles; with one slot left,
    // the sixth asks for 32.
    if (indices_.capacity() - indices_.size() < 3) Reserve(NextCapacity(3));
    indices_.push_back(i0);
    indices_.push_back(i1);
    indices_.push_back(i2);
}

void IndexBuffer::Append(const std::uint16_t* indices, std::uint32_t count, std::uint16_t base) {
    if (count == 0) return;
    const std::size_t start = indices_.size();
    // The source may be this buffer's own storage, which the growth below moves: only then is
    // it copied out first.
    std::vector<std::uint16_t> copy;
    const std::uint16_t* own = indices_.data();
    if (own != nullptr && std::less_equal<const std::uint16_t*>()(own, indices) &&
        std::less<const std::uint16_t*>()(indices, own + indices_.capacity())) {
        copy.assign(indices, indices + count);
        indices = copy.data();
    }
    // Reserved first, because resize on its own may allocate more than the exact size.
    Reserve(static_cast<std::uint32_t>(start + count));
    indices_.resize(start + count);
    OffsetIndices(indices_.data() + start, indices, base, count);
}

void IndexBuffer::ShrinkToFit() {
    if (indices_.empty()) {
        std::vector<std::uint16_t>().swap(indices_);
    } else {
        indices_.shrink_to_fit();
    }
}

void IndexBuffer::Clear() {
    // clear() would keep the capacity; the swap hands the storage to a temporary that frees it.
    std::vector<std::uint16_t>().swap(indices_);
}

} // namespace geometry
