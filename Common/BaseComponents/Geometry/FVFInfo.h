#pragma once
#include <cstdint>

namespace geometry {

// Bits of a flexible vertex format word (FVF), the vertex layout code of the renderer.
namespace fvf {
inline constexpr std::uint32_t PositionMask = 0x400E;
inline constexpr std::uint32_t Xyz = 0x002;
inline constexpr std::uint32_t XyzRhw = 0x004;
inline constexpr std::uint32_t XyzB1 = 0x006;
inline constexpr std::uint32_t XyzB2 = 0x008;
inline constexpr std::uint32_t XyzB3 = 0x00A;
inline constexpr std::uint32_t XyzB4 = 0x00C;
inline constexpr std::uint32_t XyzB5 = 0x00E;
inline constexpr std::uint32_t XyzW = 0x4002;
inline constexpr std::uint32_t Normal = 0x010;
inline constexpr std::uint32_t PointSize = 0x020;
inline constexpr std::uint32_t Diffuse = 0x040;
inline constexpr std::uint32_t Specular = 0x080;
inline constexpr std::uint32_t TexCountShift = 8;
inline constexpr std::uint32_t TexCountMask = 0xF00;
inline constexpr std::uint32_t LastBetaUByte4 = 0x1000;
inline constexpr std::uint32_t LastBetaD3DColor = 0x8000;

// The texture-set count bits for n sets.
constexpr std::uint32_t TexCount(std::uint32_t n) {
    return n << TexCountShift;
}
// The size bits of texture set `set`: 0 two floats, 1 three, 2 four, 3 one.
constexpr std::uint32_t TexCoordSize(std::uint32_t set, std::uint32_t sizeCode) {
    return sizeCode << (16 + 2 * set);
}
} // namespace fvf

// One vertex format decoded: each element's number of 4-byte components (0 when absent), in
// the fixed order of a vertex. Only the stride is read by other code.
struct FVFInfo {
    static constexpr int MaxTexCoordSets = 8;

    std::uint32_t FVF = 0;
    std::uint32_t Stride = 0;
    std::uint32_t TexCoordSetCount = 0;
    std::uint32_t Position = 0;
    std::uint32_t BlendWeights = 0;
    std::uint32_t BlendIndices = 0;
    std::uint32_t Normal = 0;
    std::uint32_t PointSize = 0;
    std::uint32_t Diffuse = 0;
    std::uint32_t Specular = 0;
    std::uint32_t TexCoords[MaxTexCoordSets] = {};
};

// The decoded format, decoded on the first request and kept for the life of the process. A
// word whose position bits name no position layout decodes without a position (and is refused
// by the vertex buffer). After the cache was destroyed at exit: std::logic_error "Dead
// Reference Detected".
const FVFInfo& GetFVFInfo(std::uint32_t fvf);

// The decoding itself, uncached.
FVFInfo DecodeFVF(std::uint32_t fvf);

} // namespace geometry
