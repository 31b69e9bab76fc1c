#pragma once
#include <cstddef>
#include <cstdint>

namespace render {

// What the texture loaders read of a file before handing it to the back end: the texture type
// (plain unless the buffer holds a DDS file of a cube map or a volume) and the mip level count
// (1 unless a DDS file gives one).
std::int32_t GetDDSTextureType(const void* data, std::size_t size);
std::int32_t GetDDSMipCount(const void* data, std::size_t size);

} // namespace render
