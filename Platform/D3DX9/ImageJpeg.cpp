// JPEG files through libjpeg, decoded into and encoded from BGRA/BGRX rows. libjpeg reports
// errors by a jump out of its calls: the functions that call it hold nothing that needs a
// destructor, so the jump skips none.
// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "Platform/D3DX9/ImageFile.h"
#include "Platform/D3DX9/ImagePixels.h"

namespace platform {
namespace image {
namespace {

// Manager has to stay the first member: libjpeg only knows the jpeg_error_mgr pointer, and
// JpegFail casts that pointer back to JpegErrors to reach Jump.
struct JpegErrors {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

// Installed as error_exit, which libjpeg expects never to return. The jump makes the setjmp in
// ReadJpeg or WriteJpeg return 1, so their cleanup branch runs.
void JpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->Jump, 1);
}

// Receives libjpeg's warnings and trace messages. Dropping them lets a decode go on after damage
// that libjpeg can work around.
void JpegQuiet(j_common_ptr, int) {}
void JpegNoText(j_common_ptr) {}

// libjpeg's error manager set to jump back to the caller's setjmp and print nothing.
jpeg_error_mgr* QuietJpegErrors(JpegErrors& errors) {
    // jpeg_std_error fills in every handler, so it has to run before the three replacements below.
    jpeg_std_error(&errors.Manager);
    errors.Manager.error_exit = JpegFail;
    errors.Manager.emit_message = JpegQuiet;
    errors.Manager.output_message = JpegNoText;
    return &errors.Manager;
}

HRESULT ReadJpeg(const std::uint8_t* data, std::size_t size, bool infoOnly, Image& image) {
    jpeg_decompress_struct jpeg;
    JpegErrors errors;
    jpeg.err = QuietJpegErrors(errors);
    // Returns 0 when first passed and 1 after JpegFail. It must be armed before the first libjpeg
    // call, since creating the decompressor can already report an error.
    if (setjmp(errors.Jump)) {
        jpeg_destroy_decompress(&jpeg);
        return D3DXERR_INVALIDDATA_;
    }
    jpeg_create_decompress(&jpeg);
    jpeg_mem_src(&jpeg, data, static_cast<unsigned long>(size));
    jpeg_read_header(&jpeg, TRUE);
    const std::uint64_t texels = static_cast<std::uint64_t>(jpeg.image_width) * jpeg.image_height;
    // The header's size is checked before MakeImage sees it, so a few bytes can't claim a huge
    // picture. At three bytes a texel, 1000 x 1000 counts as 3,000,000 bytes, which must not
    // exceed size * kLargestCompression.
    if (jpeg.image_width == 0 || jpeg.image_height == 0 || jpeg.image_width > kLargestSide ||
        jpeg.image_height > kLargestSide || texels * 3 > size * kLargestCompression) {
        jpeg_destroy_decompress(&jpeg);
        return D3DXERR_INVALIDDATA_;
    }
    MakeImage(D3DXIFF_JPG, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, jpeg.image_width, jpeg.image_height,
              infoOnly, image);
    if (!infoOnly) {
        // Has to come after jpeg_read_header, which sets a default output colour space, and before
        // jpeg_start_decompress, which fixes it. Each texel then takes four bytes, as the X8R8G8B8
        // surface needs.
        jpeg.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&jpeg);
        Surface& surface = image.Surfaces[0];
        // jpeg_read_scanlines advances output_scanline itself, so the row address is worked out
        // again on each pass.
        while (jpeg.output_scanline < jpeg.output_height) {
            JSAMPROW row = surface.Bytes.data() +
                           static_cast<std::size_t>(jpeg.output_scanline) * surface.RowPitch;
            jpeg_read_scanlines(&jpeg, &row, 1);
        }
        jpeg_finish_decompress(&jpeg);
    }
    jpeg_destroy_decompress(&jpeg);
    return D3D_OK_;
}

// The file in *bytes (malloc'd by libjpeg), or a failure.
HRESULT WriteJpeg(const std::uint8_t* rows, std::uint32_t width, std::uint32_t height,
                  unsigned char** bytes, unsigned long* size) {
    jpeg_compress_struct jpeg;
    JpegErrors errors;
    jpeg.err = QuietJpegErrors(errors);
    if (setjmp(errors.Jump)) {
        jpeg_destroy_compress(&jpeg);
        return E_FAIL_;
    }
    jpeg_create_compress(&jpeg);
    jpeg_mem_dest(&jpeg, bytes, size);
    jpeg.image_width = width;
    jpeg.image_height = height;
    jpeg.input_components = 4;
    // jpeg_set_defaults picks the file's colour space from in_color_space, so this comes first;
    // the quality follows because the defaults would overwrite it.
    jpeg.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 90, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    while (jpeg.next_scanline < height) {
        // libjpeg's row type is not const, though compression only reads the samples. Rows are
        // packed at width * 4 bytes with no padding.
        auto row =
            const_cast<JSAMPROW>(rows + static_cast<std::size_t>(jpeg.next_scanline) * width * 4);
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    return D3D_OK_;
}

} // namespace

HRESULT DecodeJpeg(const std::uint8_t* data, std::size_t size, bool infoOnly, Image& image) {
    // E_NOINTERFACE_ says the data is not a JPEG at all, while ReadJpeg reports a broken one as
    // D3DXERR_INVALIDDATA_.
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return E_NOINTERFACE_;
    return ReadJpeg(data, size, infoOnly, image);
}

// The vectors live here and WriteJpeg gets plain pointers, so a jump inside it passes over no
// destructor.
HRESULT EncodeJpeg(const Image& image, std::vector<std::uint8_t>& file) {
    if (image.Surfaces.empty() || !CanRead(image.Texels)) return D3DERR_INVALIDCALL_;
    const Surface& surface = image.Surfaces[0];
    Rect whole;
    whole.Right = surface.Width;
    whole.Bottom = surface.Height;
    const std::vector<std::uint32_t> argb =
        ReadARGB(image.Texels, surface.Bytes.data(), surface.RowPitch, whole);
    std::vector<std::uint8_t> rows(argb.size() * 4);
    for (std::size_t i = 0; i < argb.size(); ++i) {
        // Lowest byte first gives B, G, R, A on any host: 0x80FF4020 becomes 20 40 FF 80.
        // WriteJpeg's BGRX input ignores the fourth byte, so alpha is lost.
        for (int c = 0; c < 4; ++c)
            rows[4 * i + c] = static_cast<std::uint8_t>(argb[i] >> (8 * c));
    }
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    const HRESULT result = WriteJpeg(rows.data(), surface.Width, surface.Height, &bytes, &size);
    if (SUCCEEDED_(result)) file.assign(bytes, bytes + size);
    std::free(bytes);
    return result;
}

} // namespace image
} // namespace platform
