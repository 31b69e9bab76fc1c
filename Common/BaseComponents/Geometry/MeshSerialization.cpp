// Archive forms of the CPU meshes. Vertex and index data are binary objects: raw bytes in
// binary archives, base64 in XML.
#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Geometry/VIBuffers.h"

#include <limits>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace geometry {

using boost::serialization::make_binary_object;
using boost::serialization::make_nvp;

namespace {

// Reports bad mesh data with Boost's own exception type, so a loader catches it together with the
// archive's other stream errors.
[[noreturn]] void RefuseMesh(const char* detail) {
    throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error,
                                            detail);
}

// The smallest vertex: its position.
constexpr std::int32_t kMinimumStride = 12;

} // namespace

// Loading reads into locals and replaces the members only after the last read, so an exception on
// the way leaves this buffer as it was. Saving writes the same four items in the same order, which
// loading relies on.
template <class Archive>
void VertexBuffer::serialize(Archive& ar, unsigned int) {
    std::uint32_t fvf = fvf_;
    std::int32_t size = static_cast<std::int32_t>(count_);
    std::int32_t stride = static_cast<std::int32_t>(stride_);
    ar& make_nvp("FVF", fvf);
    ar& make_nvp("Size", size);
    ar& make_nvp("Stride", stride);
    if constexpr (Archive::is_loading::value) {
        if (stride < kMinimumStride) RefuseMesh("vertex stride below the size of a position");
        if (size < 0) RefuseMesh("negative vertex count");
        // Both factors are non-negative and below 2^31, so widening them first keeps the product
        // below 2^62: 100000 vertices of 50000 bytes make 5000000000, too large for 32 bits.
        const std::size_t bytes = std::size_t(size) * std::size_t(stride);
        // Comes before the allocation, so a size refused here costs no memory.
        poly::RequireInput(ar, bytes);
        std::unique_ptr<std::uint8_t[]> data;
        if (bytes != 0) data.reset(new std::uint8_t[bytes]);
        ar& make_nvp("Vertices", make_binary_object(data.get(), bytes));
        data_ = std::move(data);
        // The new block is exactly as long as its contents, so a loaded buffer has no spare
        // capacity.
        capacity_ = count_ = static_cast<std::uint32_t>(size);
        stride_ = static_cast<std::uint32_t>(stride);
        fvf_ = fvf;
    } else {
        ar& make_nvp("Vertices", make_binary_object(data_.get(), std::size_t(count_) * stride_));
    }
}

template <class Archive>
void IndexBuffer::serialize(Archive& ar, unsigned int) {
    std::int32_t size = static_cast<std::int32_t>(indices_.size());
    ar& make_nvp("Size", size);
    if constexpr (Archive::is_loading::value) {
        // Has to precede the cast to size_t, which would turn -1 into a huge length.
        if (size < 0) RefuseMesh("negative index count");
        const std::size_t bytes = std::size_t(size) * sizeof(std::uint16_t);
        poly::RequireInput(ar, bytes);
        std::vector<std::uint16_t> indices(static_cast<std::size_t>(size));
        ar& make_nvp("Indices", make_binary_object(indices.data(), bytes));
        // Swapped in only once the read has succeeded; the old indices are freed with the local
        // vector.
        indices_.swap(indices);
    } else {
        ar& make_nvp("Indices",
                     make_binary_object(indices_.data(), indices_.size() * sizeof(std::uint16_t)));
    }
}

template <class Archive>
void MeshSubset::serialize(Archive& ar, unsigned int) {
    ar& make_nvp("Type", Type);
    ar& make_nvp("StartIndex", StartIndex);
    ar& make_nvp("PrimitiveCount", PrimitiveCount);
    ar& make_nvp("StartVertex", StartVertex);
    ar& make_nvp("VertexCount", VertexCount);
}

template <class Archive>
void Mesh::serialize(Archive& ar, unsigned int) {
    ar& make_nvp("Type", type_);
    ar& make_nvp("Vertices", vertices_);
    ar& make_nvp("Indices", indices_);
    // Must follow all three reads, since the counts come from the type and both buffer sizes.
    if constexpr (Archive::is_loading::value) UpdateSubset();
}

} // namespace geometry

// The template bodies are defined in this source file, so their instantiations have to be made
// here for other sources to link.
HV3_INSTANTIATE_SERIALIZE(geometry::VertexBuffer)
HV3_INSTANTIATE_SERIALIZE(geometry::IndexBuffer)
HV3_INSTANTIATE_SERIALIZE(geometry::MeshSubset)
HV3_INSTANTIATE_SERIALIZE(geometry::Mesh)
