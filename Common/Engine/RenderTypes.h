#pragma once
// The small records that pass through the renderer's operations.
#include <cstdint>

#include "Common/BaseComponents/Math/Vector.h"

namespace render {

// The host's window record (filled by the host; only a graphics back end reads it).
class RenderWindow;

// Engine texture format codes that the display settings use (the full table is in
// TextureFormats.h).
inline constexpr std::int32_t kUndefinedFormat = 51;

// Presentation settings, copied in and out whole.
struct DisplaySettings {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t BackBufferCount = 1;
    std::int32_t BackBufferFormat = kUndefinedFormat;
    // 0 discard, 1 flip, 2 copy.
    std::int32_t SwapEffect = 0;
    std::int32_t DepthStencilFormat = kUndefinedFormat; // undefined: no depth buffer
    std::int32_t RefreshRate = 60;
    std::uint8_t Windowed = 1;
    std::uint8_t VerticalSync = 0;
    // 0 none, 1 the middle of the supported list, 2 the highest supported.
    std::int32_t MultisampleMode = 0;
};

// The four factors of a screen-space transform: 1/width, 1/height, (width-1)/width,
// (height-1)/height.
using TLParams = math::vec4;

TLParams MakeTLParams(std::int32_t width, std::int32_t height);

// A view's viewport and its screen factors.
struct Viewport {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    float MinZ = 0.0f;
    float MaxZ = 1.0f;
    TLParams Factors;

    // The whole of a width x height target with its factors.
    static Viewport FromSize(std::int32_t width, std::int32_t height);
};

// A screen rectangle: left, top, right, bottom.
struct ClipRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

// Flags of ClearView and Clear.
enum ClearFlags : std::uint32_t {
    ClearTarget = 0x1,
    ClearDepth = 0x2,
    ClearStencil = 0x4,
};

// Image file formats of the save operations.
enum class ImageFileFormat : std::int32_t {
    Bmp = 0,
    Jpg = 1,
    Png = 2,
    Dds = 3,
    Dib = 4,
    Hdr = 5,
    Pfm = 6,
};

// Video memory in bytes: texture total and free, local video total and free, and the
// non-local rest (texture minus local) total and free.
struct VideoMemoryInfo {
    std::int32_t TextureTotal = 0;
    std::int32_t TextureFree = 0;
    std::int32_t LocalTotal = 0;
    std::int32_t LocalFree = 0;
    std::int32_t NonLocalTotal = 0;
    std::int32_t NonLocalFree = 0;
};

// A full-screen gamma ramp: 256 steps per channel.
struct GammaRamp {
    std::uint16_t Red[256] = {};
    std::uint16_t Green[256] = {};
    std::uint16_t Blue[256] = {};
};

// One element of a vertex declaration. Types: 0 float1, 1 float2, 2 float3, 3 float4, 4 32-bit
// colour, 5 four bytes. Usages: 0 position, 1 transformed position, 2 normal, 3 blend weight,
// 4 blend indices, 5 point size, 6 colour, 7 texture coordinate, 8 binormal, 9 tangent.
struct VertexElement {
    std::int32_t Stream = 0;
    std::int32_t Offset = 0;
    std::int32_t Type = 0;
    std::int32_t Usage = 0;
    std::int32_t UsageIndex = 0;
};

// A back end's vertex declaration, made by CreateVertexDeclaration and given back through
// ReleaseVertexDeclaration.
class VertexDeclaration;

} // namespace render
