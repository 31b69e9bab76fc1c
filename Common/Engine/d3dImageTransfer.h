#pragma once
#include <string>
#include <vector>

#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/Engine/RenderTypes.h"
#include "Common/Engine/Texture.h"
#include "Platform/D3DX9/D3DX9Tex.h"
#include "Platform/Direct3D9/D3D9.h"

namespace render {
namespace d3dRender {

class d3dRenderer;

// The image file format of an engine code: BMP, PNG, DDS, DIB, HDR, PFM, any other JPG.
platform::D3DXIMAGE_FILEFORMAT ToD3DXImageFormat(ImageFileFormat format);

// Writes the surface or texture to the file through the folder, whole or not at all. Failures
// go to the debugger output and the log; nothing is thrown.
void SaveSurfaceToFile(platform::IDirect3DSurface9* surface, const std::wstring& fileName,
                       ImageFileFormat format, poly::PolyContext folder);
void SaveTextureToFile(platform::IDirect3DBaseTexture9* texture, const std::wstring& fileName,
                       ImageFileFormat format, poly::PolyContext folder);

// A texture of the description whose parts (the surfaces of its first level: one, a volume's
// slices, a cube's faces) are the listed textures' first levels, converted and scaled to its
// size. A texture without implementation leaves its part empty; textures beyond the parts
// are not used.
TexturePtr AssembleTexture(d3dRenderer& renderer, const std::vector<TexturePtr>& textures,
                           const TextureDesc& desc);

} // namespace d3dRender
} // namespace render
