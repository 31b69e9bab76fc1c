#pragma once
// The D3DX image functions: image files (DDS, BMP, TGA, PNG, JPG) read into textures and
// surfaces, surfaces converted and scaled into one another, surfaces and textures written to
// image files in memory. Every call is written to the library's journal (FakeD3DX9.h).
#include <cstdint>

#include "Platform/D3DX9/D3DX9Effect.h"
#include "Platform/Direct3D9/D3D9.h"

namespace platform {

constexpr HRESULT D3DXERR_INVALIDDATA_ = static_cast<HRESULT>(0x88760B59u);

// Sizes, level counts and filters: the library's own choice.
constexpr std::uint32_t D3DX_DEFAULT_ = 0xFFFFFFFFu;
// Level count: as many as the file holds.
constexpr std::uint32_t D3DX_FROM_FILE_ = 0xFFFFFFFDu;

constexpr std::uint32_t D3DX_FILTER_POINT_ = 0x2;
constexpr std::uint32_t D3DX_FILTER_LINEAR_ = 0x3;
constexpr std::uint32_t D3DX_FILTER_TRIANGLE_ = 0x4;
constexpr std::uint32_t D3DX_FILTER_BOX_ = 0x5;
constexpr std::uint32_t D3DX_FILTER_DITHER_ = 0x80000;

enum D3DXIMAGE_FILEFORMAT : std::uint32_t {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_HDR = 7,
    D3DXIFF_PFM = 8,
};

struct D3DXIMAGE_INFO {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t Depth = 0;
    std::uint32_t MipLevels = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE ResourceType = D3DRTYPE_TEXTURE;
    D3DXIMAGE_FILEFORMAT ImageFileFormat = D3DXIFF_BMP;
};

struct PALETTEENTRY {
    std::uint8_t peRed = 0;
    std::uint8_t peGreen = 0;
    std::uint8_t peBlue = 0;
    std::uint8_t peFlags = 0;
};

// What an image file holds, read from its header; a file that cannot be read whole (sizes,
// level counts or pitches that do not fit its bytes) is refused here already.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, std::uint32_t bytes,
                                         D3DXIMAGE_INFO* info);

// A texture from an image file. Width and height 0 or D3DX_DEFAULT_ take the image's own;
// levels 0 or D3DX_DEFAULT_ a full chain, D3DX_FROM_FILE_ the file's; D3DFMT_UNKNOWN the
// file's format (24-bit images become X8R8G8B8). Levels the file lacks are made from the one
// above with the mip filter, or left empty with D3DX_FILTER_NONE_.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data,
                                            std::uint32_t bytes, std::uint32_t width,
                                            std::uint32_t height, std::uint32_t mipLevels,
                                            std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                            std::uint32_t filter, std::uint32_t mipFilter,
                                            D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
                                            PALETTEENTRY* palette, IDirect3DTexture9** texture);
HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(
    IDirect3DDevice9* device, const void* data, std::uint32_t bytes, std::uint32_t width,
    std::uint32_t height, std::uint32_t depth, std::uint32_t mipLevels, std::uint32_t usage,
    D3DFORMAT format, D3DPOOL pool, std::uint32_t filter, std::uint32_t mipFilter,
    D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo, PALETTEENTRY* palette,
    IDirect3DVolumeTexture9** texture);
// Only a cube-map file (six faces) makes a cube texture.
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(
    IDirect3DDevice9* device, const void* data, std::uint32_t bytes, std::uint32_t size,
    std::uint32_t mipLevels, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
    std::uint32_t filter, std::uint32_t mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
    PALETTEENTRY* palette, IDirect3DCubeTexture9** texture);

// Decodes an image in memory (its first surface) into the surface's rectangle (none: all of
// it). Without a destination surface the call is refused, as the library refuses it.
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* destination, const void* palette,
                                        const RECT* destinationRect, const void* source,
                                        std::uint32_t sourceBytes, const RECT* sourceRect,
                                        std::uint32_t filter, D3DCOLOR colorKey,
                                        D3DXIMAGE_INFO* sourceInfo);
// Converts a rectangle of one surface into a rectangle of another, scaled by the filter
// (D3DX_FILTER_NONE_: not scaled, what lies outside the source is transparent black). Texels
// of the colour key become transparent black.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* destination,
                                   const PALETTEENTRY* destinationPalette,
                                   const RECT* destinationRect, IDirect3DSurface9* source,
                                   const PALETTEENTRY* sourcePalette, const RECT* sourceRect,
                                   std::uint32_t filter, D3DCOLOR colorKey);
// The same from texels in memory of the given format and pitch.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* destination,
                                  const PALETTEENTRY* destinationPalette,
                                  const RECT* destinationRect, const void* source,
                                  D3DFORMAT sourceFormat, std::uint32_t sourcePitch,
                                  const PALETTEENTRY* sourcePalette, const RECT* sourceRect,
                                  std::uint32_t filter, D3DCOLOR colorKey);
HRESULT D3DXLoadVolumeFromVolume(IDirect3DVolume9* destination,
                                 const PALETTEENTRY* destinationPalette,
                                 const D3DBOX* destinationBox, IDirect3DVolume9* source,
                                 const PALETTEENTRY* sourcePalette, const D3DBOX* sourceBox,
                                 std::uint32_t filter, D3DCOLOR colorKey);

// An image file of the surface's rectangle (none: all of it) or of the texture. BMP and DIB,
// PNG and JPG hold level 0 (face 0, slice 0); DDS the whole texture in its own format. TGA,
// PPM, HDR and PFM cannot be written here: D3DERR_NOTAVAILABLE_.
HRESULT D3DXSaveSurfaceToFileInMemory(ID3DXBuffer** buffer, D3DXIMAGE_FILEFORMAT format,
                                      IDirect3DSurface9* surface, const PALETTEENTRY* palette,
                                      const RECT* sourceRect);
HRESULT D3DXSaveTextureToFileInMemory(ID3DXBuffer** buffer, D3DXIMAGE_FILEFORMAT format,
                                      IDirect3DBaseTexture9* texture, const PALETTEENTRY* palette);

} // namespace platform
