/*
 * Translates texture format codes between the engine's numbering and Direct3D 9's, both ways
 * through one table. The forward call indexes it and the reverse call searches it, so changing an
 * entry changes both directions together.
 */
#include "Common/Engine/d3dFormats.h"

#include "Common/Engine/TextureFormats.h"

namespace render {
namespace d3dRender {

using namespace platform;

namespace {

// Indexed by engine code; 20 and 44 have no Direct3D format.
const D3DFORMAT kFormats[kFormatCount] = {
    D3DFMT_A16B16G16R16,  D3DFMT_A8R8G8B8,
    D3DFMT_A8B8G8R8,      D3DFMT_X8R8G8B8,
    D3DFMT_X8B8G8R8,      D3DFMT_A2R10G10B10,
    D3DFMT_A2B10G10R10,   D3DFMT_G16R16,
    D3DFMT_R8G8B8,        D3DFMT_A4R4G4B4,
    D3DFMT_X4R4G4B4,      D3DFMT_R5G6B5,
    D3DFMT_X1R5G5B5,      D3DFMT_A1R5G5B5,
    D3DFMT_A8R3G3B2,      D3DFMT_R3G3B2,
    D3DFMT_A8P8,          D3DFMT_A8L8,
    D3DFMT_L16,           D3DFMT_P8,
    D3DFMT_UNKNOWN,       D3DFMT_L8,
    D3DFMT_A4L4,          D3DFMT_Q16W16V16U16,
    D3DFMT_Q8W8V8U8,      D3DFMT_V16U16,
    D3DFMT_X8L8V8U8,      D3DFMT_A2W10V10U10,
    D3DFMT_V8U8,          D3DFMT_L6V5U5,
    D3DFMT_CxV8U8,        D3DFMT_R16F,
    D3DFMT_G16R16F,       D3DFMT_A16B16G16R16F,
    D3DFMT_R32F,          D3DFMT_G32R32F,
    D3DFMT_A32B32G32R32F, D3DFMT_D16,
    D3DFMT_D24X8,         D3DFMT_D32,
    D3DFMT_D32F_LOCKABLE, D3DFMT_D15S1,
    D3DFMT_D24S8,         D3DFMT_D24X4S4,
    D3DFMT_UNKNOWN,       D3DFMT_D24FS8,
    D3DFMT_DXT1,          D3DFMT_DXT2,
    D3DFMT_DXT3,          D3DFMT_DXT4,
    D3DFMT_DXT5,          D3DFMT_UNKNOWN,
};

} // namespace

// The range check comes before the index, so -1 or kFormatCount gives D3DFMT_UNKNOWN instead of
// reading outside the table.
D3DFORMAT ToD3DFormat(std::int32_t format) {
    return format >= 0 && format < kFormatCount ? kFormats[format] : D3DFMT_UNKNOWN;
}

std::int32_t FromD3DFormat(D3DFORMAT format) {
    // The table holds D3DFMT_UNKNOWN in its gaps, so without this test the search would stop at
    // the first gap and answer 20 as if it were a real code.
    if (format == D3DFMT_UNKNOWN) return FormatUndefined;
    for (std::int32_t code = 0; code < kFormatCount; ++code) {
        if (kFormats[code] == format) return code;
    }
    return FormatUndefined;
}

} // namespace d3dRender
} // namespace render
