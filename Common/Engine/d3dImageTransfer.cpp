/*
 * Saves Direct3D images to files and builds textures out of other textures. Both save functions
 * let D3DX encode the image into a memory buffer and pass it to WriteImage, which releases it and
 * reports encoding and I/O errors. AssembleTexture converts each source through one scratch
 * surface of the target size, then copies the pixels into a slice or face of a new texture.
 */
#include "Common/Engine/d3dImageTransfer.h"

#include <algorithm>

#include <boost/format.hpp>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/DebugTrace.h"
#include "Common/Engine/TextureError.h"
#include "Common/Engine/TextureFormats.h"
#include "Common/Engine/d3dRenderer.h"
#include "Common/Engine/d3dTexture.h"

namespace render {
namespace d3dRender {

using namespace platform;

namespace {

// The texts of one kind of saving.
struct SaveTexts {
    const wchar_t* Failed;      // debugger output, with the result
    const wchar_t* FailedLine;  // log
    const wchar_t* WriteFailed; // debugger output, with the file error's text
};

const SaveTexts kSurfaceTexts{L"Saving Surface Failed (ErrorCode=%X)\n", L"Saving Surface Failed",
                              L"Saving surface failed (%s)\n"};
const SaveTexts kTextureTexts{L"Saving Texture Failed (ErrorCode=%X)\n", L"Saving Texture Failed",
                              L"Saving Texture failed (%s)\n"};

// Takes over the buffer and releases it after a failed encoding as well as after writing, so
// callers must not use it afterwards.
void WriteImage(HRESULT result, ID3DXBuffer* buffer, const SaveTexts& texts,
                const std::wstring& fileName, const poly::PolyContext& folder) {
    if (FAILED_(result) || buffer == nullptr) {
        DebugTrace(texts.Failed) % static_cast<std::uint32_t>(result);
        debug::LogLine(texts.FailedLine);
        if (buffer != nullptr) buffer->Release();
        return;
    }
    try {
        // A replacement: the old file stays until the new one is written whole.
        poly::PolyContext::ReplacementPtr file =
            poly::OpenReplacement(folder, poly::PolyPath(fileName));
        const auto size = static_cast<std::streamsize>(buffer->GetBufferSize());
        // sputn returns how many bytes it took, so a count below size means a partial image;
        // throwing here skips Commit.
        if (file->GetStreamBuf()->sputn(static_cast<const char*>(buffer->GetBufferPointer()),
                                        size) != size) {
            throw common::read_write_error(fileName, 0);
        }
        file->Commit();
    } catch (const common::io_error& error) {
        DebugTrace(texts.WriteFailed) % error.GetText();
        debug::LogLine(error.GetText());
    }
    buffer->Release();
}

} // namespace

// Codes outside the listed cases fall to JPG, so a new ImageFileFormat value needs its own case or
// its images are encoded as JPG.
D3DXIMAGE_FILEFORMAT ToD3DXImageFormat(ImageFileFormat format) {
    switch (format) {
        case ImageFileFormat::Bmp:
            return D3DXIFF_BMP;
        case ImageFileFormat::Png:
            return D3DXIFF_PNG;
        case ImageFileFormat::Dds:
            return D3DXIFF_DDS;
        case ImageFileFormat::Dib:
            return D3DXIFF_DIB;
        case ImageFileFormat::Hdr:
            return D3DXIFF_HDR;
        case ImageFileFormat::Pfm:
            return D3DXIFF_PFM;
        default:
            return D3DXIFF_JPG;
    }
}

void SaveSurfaceToFile(IDirect3DSurface9* surface, const std::wstring& fileName,
                       ImageFileFormat format, poly::PolyContext folder) {
    ID3DXBuffer* buffer = nullptr;
    const HRESULT result = D3DXSaveSurfaceToFileInMemory(&buffer, ToD3DXImageFormat(format),
                                                         surface, nullptr, nullptr);
    WriteImage(result, buffer, kSurfaceTexts, fileName, folder);
}

void SaveTextureToFile(IDirect3DBaseTexture9* texture, const std::wstring& fileName,
                       ImageFileFormat format, poly::PolyContext folder) {
    ID3DXBuffer* buffer = nullptr;
    const HRESULT result =
        D3DXSaveTextureToFileInMemory(&buffer, ToD3DXImageFormat(format), texture, nullptr);
    WriteImage(result, buffer, kTextureTexts, fileName, folder);
}

// Failures leave gaps instead of stopping the work, and every return hands back the texture
// object, so a non-null result does not show that its parts were filled.
TexturePtr AssembleTexture(d3dRenderer& renderer, const std::vector<TexturePtr>& textures,
                           const TextureDesc& desc) {
    TexturePtr assembled(new Texture(desc));
    TextureImplPtr impl = assembled->GetImpl();
    if (!impl || desc.Width <= 0 || desc.Height <= 0) return assembled;
    // The parts: the surfaces of the first level.
    std::size_t parts = 1;
    // A volume has one part per slice and at least one: Depth 4 gives 4 parts, Depth 0 gives 1.
    // For a cube's 6 parts, a list of 8 textures leaves the last 2 unused.
    if (desc.Type == TextureVolume) parts = static_cast<std::size_t>(std::max(desc.Depth, 1));
    if (desc.Type == TextureCube) parts = 6;
    // One scratch surface serves all parts. It can be locked by the CPU, and its fixed 32-bit
    // format spares the copy below from handling each source's format.
    IDirect3DSurface9* scratch = nullptr;
    if (FAILED_(renderer.GetDevice()->CreateOffscreenPlainSurface(
            static_cast<std::uint32_t>(desc.Width), static_cast<std::uint32_t>(desc.Height),
            D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &scratch, nullptr))) {
        return assembled;
    }
    for (std::size_t i = 0; i < textures.size() && i < parts; ++i) {
        auto* source =
            textures[i] ? dynamic_cast<d3dBaseTextureImpl*>(textures[i]->GetImpl().get()) : nullptr;
        if (source == nullptr) continue; // its part stays empty
        IDirect3DSurface9* level = source->GetSurface(SurfaceSelector());
        if (level == nullptr) continue;
        // Null rectangles cover both surfaces whole, so a 512x512 source is squeezed into a
        // 256x128 target without keeping its proportions.
        const HRESULT loaded =
            D3DXLoadSurfaceFromSurface(scratch, nullptr, nullptr, level, nullptr, nullptr,
                                       D3DX_FILTER_TRIANGLE_ | D3DX_FILTER_DITHER_, 0);
        level->Release();
        if (FAILED_(loaded)) continue;
        D3DLOCKED_RECT pixels;
        if (FAILED_(scratch->LockRect(&pixels, nullptr, D3DLOCK_READONLY_))) continue;
        // Describes the locked scratch pixels for CopyLockedPixels. Pitch comes from the lock
        // because rows may be padded beyond Width * 4 bytes.
        LockedSurface from;
        from.Width = desc.Width;
        from.Height = desc.Height;
        from.BytesPerTexel = 4;
        from.Pitch = pixels.Pitch;
        from.Format = FormatA8R8G8B8;
        from.Pixels = static_cast<std::uint8_t*>(pixels.pBits);
        SurfaceSelector part;
        if (desc.Type == TextureVolume) part.Slice = static_cast<std::int32_t>(i);
        if (desc.Type == TextureCube) part.Face = static_cast<std::int32_t>(i);
        try {
            LockedSurface to = impl->Lock(LockWrite, part);
            CopyLockedPixels(to, from);
            to.Modified = 1;
            impl->Unlock(to);
        } catch (const TextureError&) {
            // A part that cannot be written stays as it is.
        }
        // Runs after the handler, so the scratch surface is unlocked even when the part could not
        // be written, and the next turn can load into it.
        scratch->UnlockRect();
    }
    scratch->Release();
    return assembled;
}

} // namespace d3dRender
} // namespace render
