// PNG files through libpng's simplified interface, read and written as BGRA rows (the byte
// order of A8R8G8B8 texels).
#include <png.h>

#include <cstring>

#include "Platform/D3DX9/ImageFile.h"
#include "Platform/D3DX9/ImagePixels.h"

namespace platform {
namespace image {

HRESULT DecodePng(const std::uint8_t* data, std::size_t size, bool infoOnly, Image& image) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Data without the signature is reported as not a PNG; anything wrong after it is
    // D3DXERR_INVALIDDATA_.
    if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) {
        return E_NOINTERFACE_;
    }
    png_image png;
    // libpng needs the structure zeroed and the version set before the first call. If that call
    // fails it releases its own state.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) return D3DXERR_INVALIDDATA_;
    const std::uint64_t texels = static_cast<std::uint64_t>(png.width) * png.height;
    // Bounds the claimed size before MakeImage sees it, at four bytes a texel. From here until the
    // read finishes, every early return has to free what libpng holds.
    if (png.width == 0 || png.height == 0 || png.width > kLargestSide ||
        png.height > kLargestSide || texels * 4 > size * kLargestCompression) {
        png_image_free(&png);
        return D3DXERR_INVALIDDATA_;
    }
    // At this point format describes the file. It must be read before it is overwritten below with
    // the layout wanted.
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    MakeImage(D3DXIFF_PNG, alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8,
              alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, png.width, png.height, infoOnly, image);
    if (infoOnly) {
        png_image_free(&png);
        return D3D_OK_;
    }
    // Asked for even when the file has no alpha; libpng then fills that byte with 255, so rows are
    // four bytes a texel either way.
    png.format = PNG_FORMAT_BGRA;
    Surface& surface = image.Surfaces[0];
    if (!png_image_finish_read(&png, nullptr, surface.Bytes.data(),
                               static_cast<png_int_32>(surface.RowPitch), nullptr)) {
        png_image_free(&png);
        return D3DXERR_INVALIDDATA_;
    }
    // A finished read has already released libpng's state, so no free is needed.
    return D3D_OK_;
}

HRESULT EncodePng(const Image& image, std::vector<std::uint8_t>& file) {
    if (image.Surfaces.empty() || !CanRead(image.Texels)) return D3DERR_INVALIDCALL_;
    const Surface& surface = image.Surfaces[0];
    Rect whole;
    whole.Right = surface.Width;
    whole.Bottom = surface.Height;
    std::vector<std::uint32_t> argb =
        ReadARGB(image.Texels, surface.Bytes.data(), surface.RowPitch, whole);
    const bool alpha = HasAlpha(image.Texels);
    std::vector<std::uint8_t> rows(argb.size() * 4);
    for (std::size_t i = 0; i < argb.size(); ++i) {
        for (int c = 0; c < 4; ++c)
            rows[4 * i + c] = static_cast<std::uint8_t>(argb[i] >> (8 * c));
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = surface.Width;
    png.height = surface.Height;
    png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    if (!alpha) {
        // Three bytes a texel: the alpha bytes go.
        std::size_t out = 0;
        // Packs in place going forward. The write position 3 * i + c never passes the read
        // position 4 * i + c, so no byte is overwritten before it is read: texel 1 moves from
        // bytes 4 to 6 to bytes 3 to 5.
        for (std::size_t i = 0; i < argb.size(); ++i) {
            for (int c = 0; c < 3; ++c)
                rows[out++] = rows[4 * i + c];
        }
        rows.resize(out);
    }
    // Rows follow each other without padding, so the stride is just the texel bytes.
    const auto stride = static_cast<png_int_32>(surface.Width * (alpha ? 4 : 3));
    png_alloc_size_t bytes = 0;
    // With no buffer, this call only works out how many bytes are needed; the second one writes
    // them.
    if (!png_image_write_to_memory(&png, nullptr, &bytes, 0, rows.data(), stride, nullptr)) {
        return E_FAIL_;
    }
    file.resize(bytes);
    if (!png_image_write_to_memory(&png, file.data(), &bytes, 0, rows.data(), stride, nullptr)) {
        return E_FAIL_;
    }
    // The second call sets bytes to the length written, and the file is cut to it.
    file.resize(bytes);
    return D3D_OK_;
}

} // namespace image
} // namespace platform
