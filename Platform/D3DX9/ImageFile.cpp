/*
 * Finds the decoder for a file by trying them in turn, and provides the helpers that describe an
 * image and allocate its surfaces. Decoders answer E_NOINTERFACE_ to pass a file on; another
 * result is final.
 */
#include "Platform/D3DX9/ImageFile.h"

#include "Platform/D3DX9/ImagePixels.h"

namespace platform {
namespace image {

bool MakeSurface(D3DFORMAT format, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                 Surface& surface) {
    // A row of zero bytes marks a format without a layout; the surface is then left as it was.
    const std::uint64_t row = RowBytes(format, width);
    if (row == 0) return false;
    surface.Width = width;
    surface.Height = height;
    surface.Depth = depth;
    surface.RowPitch = static_cast<std::uint32_t>(row);
    surface.SlicePitch = static_cast<std::uint32_t>(row * RowCount(format, height));
    surface.Bytes.assign(static_cast<std::size_t>(surface.SlicePitch) * depth, 0);
    return true;
}

void MakeImage(D3DXIMAGE_FILEFORMAT fileFormat, D3DFORMAT infoFormat, D3DFORMAT texels,
               std::uint32_t width, std::uint32_t height, bool infoOnly, Image& image) {
    image.Info.Width = width;
    image.Info.Height = height;
    image.Info.Depth = 1;
    image.Info.MipLevels = 1;
    image.Info.Format = infoFormat;
    image.Info.ResourceType = D3DRTYPE_TEXTURE;
    image.Info.ImageFileFormat = fileFormat;
    image.Texels = texels;
    image.Faces = 1;
    // Info, Texels and Faces are filled by now, so an infoOnly caller lacks just the surfaces.
    if (infoOnly) return;
    image.Surfaces.resize(1);
    MakeSurface(texels, width, height, 1, image.Surfaces[0]);
}

HRESULT Decode(const std::uint8_t* data, std::size_t size, bool infoOnly, Image& image) {
    if (data == nullptr || size == 0) return D3DERR_INVALIDCALL_;
    // Each decoder refuses a file that is not of its kind at its first bytes; TGA, which has
    // no signature, comes last.
    using Decoder = HRESULT (*)(const std::uint8_t*, std::size_t, bool, Image&);
    static const Decoder decoders[] = {DecodeDds, DecodeBmp, DecodePng, DecodeJpeg};
    for (Decoder decoder : decoders) {
        // Starts each decoder from an empty image, so nothing from a previous attempt remains.
        image = Image();
        const HRESULT result = decoder(data, size, infoOnly, image);
        // A damaged file of a recognised kind stops here with its error and is not tried as TGA.
        if (result != E_NOINTERFACE_) return result;
    }
    image = Image();
    return DecodeTga(data, size, infoOnly, image);
}

} // namespace image
} // namespace platform
