#pragma once
#include <cstdint>

#include "Platform/Direct3D9/D3D9Types.h"

namespace render {
namespace d3dRender {

// The Direct3D format of an engine texture format code; D3DFMT_UNKNOWN for codes without one.
platform::D3DFORMAT ToD3DFormat(std::int32_t format);
// The engine code of a Direct3D format; 51 (undefined) for formats without one.
std::int32_t FromD3DFormat(platform::D3DFORMAT format);

} // namespace d3dRender
} // namespace render
