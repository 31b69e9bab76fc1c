// Image files read into textures and surfaces, converted, scaled and written back, and the
// damaged headers every reader refuses before it allocates.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/D3DX9/D3DX9Tex.h"
#include "Platform/D3DX9/FakeD3DX9.h"
#include "tests/Platform/Direct3D9/FakeD3DTestSupport.h"

namespace {

using namespace platform;
using Bytes = std::vector<std::uint8_t>;

// Writes the value low byte first and grows the vector with zeros when the offset lies past its
// end, so callers may fill fields in any order or append by passing the current size. Written at
// offset 0, 0x20534444 becomes the bytes 44 44 53 20, which read "DDS " in the file.
void PutWord(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    if (bytes.size() < offset + 4) bytes.resize(offset + 4, 0);
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A DDS header as the layout gives it; the texels follow.
struct DdsHeader {
    // The defaults describe a plausible 2 x 2 file with one level of 32-bit texels. Tests change
    // single fields, and a flag has to be set along with its field: 0x20000 goes with MipCount and
    // 0x8 with Pitch.
    std::uint32_t Flags = 0x1007;
    std::uint32_t Width = 2;
    std::uint32_t Height = 2;
    std::uint32_t Pitch = 0;
    std::uint32_t Depth = 0;
    std::uint32_t MipCount = 0;
    std::uint32_t PixelFlags = 0x41; // RGB with alpha
    std::uint32_t FourCC = 0;
    std::uint32_t Bits = 32;
    std::uint32_t Masks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    std::uint32_t Caps2 = 0;
};

// Offsets count from the start of the file, so they are four higher than those within the header,
// which follows the four magic bytes. Nothing is checked against the texels, which is what lets
// the damaged cases state sizes that the data does not have.
Bytes Dds(const DdsHeader& h, const Bytes& texels) {
    Bytes bytes(128, 0);
    PutWord(bytes, 0, 0x20534444);
    PutWord(bytes, 4, 124);
    PutWord(bytes, 8, h.Flags);
    // Height comes before width in this layout, the reverse of the struct's own order.
    PutWord(bytes, 12, h.Height);
    PutWord(bytes, 16, h.Width);
    PutWord(bytes, 20, h.Pitch);
    PutWord(bytes, 24, h.Depth);
    PutWord(bytes, 28, h.MipCount);
    PutWord(bytes, 76, 32);
    PutWord(bytes, 80, h.PixelFlags);
    PutWord(bytes, 84, h.FourCC);
    PutWord(bytes, 88, h.Bits);
    for (int i = 0; i < 4; ++i)
        PutWord(bytes, 92 + 4 * i, h.Masks[i]);
    PutWord(bytes, 108, 0x1000);
    PutWord(bytes, 112, h.Caps2);
    bytes.insert(bytes.end(), texels.begin(), texels.end());
    return bytes;
}

// Each word is appended because the offset passed is the current size. A word 0xAARRGGBB therefore
// lies in the file as blue, green, red, alpha, the byte order of A8R8G8B8 texels.
Bytes Words(std::initializer_list<std::uint32_t> words) {
    Bytes bytes;
    for (std::uint32_t word : words)
        PutWord(bytes, bytes.size(), word);
    return bytes;
}

// A 2 x 2 A8R8G8B8 DDS with a second level of one texel.
Bytes TwoLevelDds() {
    DdsHeader header;
    header.Flags |= 0x20000;
    header.MipCount = 2;
    // The first four words are level 0 and the fifth is level 1, with no gap between them: 16 + 4
    // bytes after the 128 of the header, 148 in all.
    return Dds(header, Words({0xFF102030, 0xFF405060, 0x80708090, 0x00A0B0C0, 0xFFABCDEF}));
}

// A BMP of 2 x 2 texels, 24 bits, bottom-up: rows padded to 8 bytes.
Bytes Bmp24() {
    // The 54 bytes are a 14-byte file header and a 40-byte information header, and the offset
    // stored at byte 10 points just past them. A row has 2 * 3 = 6 bytes of colour and is padded
    // to the next multiple of four.
    Bytes bytes(54, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutWord(bytes, 2, 54 + 16);
    PutWord(bytes, 10, 54);
    PutWord(bytes, 14, 40);
    PutWord(bytes, 18, 2);
    PutWord(bytes, 22, 2);
    // Planes and bit count are 16-bit fields. Writing the low byte is enough, since the high byte
    // is already zero.
    bytes[26] = 1;
    bytes[28] = 24;
    // Bottom row first: blue, green texels, then the top row: red, white.
    const std::uint8_t rows[16] = {0xFF, 0, 0,    0,    0xFF, 0,    0, 0,
                                   0,    0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    bytes.insert(bytes.end(), rows, rows + 16);
    return bytes;
}

class ImageFileTest : public fake_d3d_test::FakeD3DTest {
protected:
    void SetUp() override {
        // The base class must run first: it resets the fakes and then counts the live objects, so
        // the adapter and device made below come after that baseline.
        FakeD3DTest::SetUp();
        window_.Name = L"Images";
        D3DPRESENT_PARAMETERS parameters = fake_d3d_test::WindowedParameters(&window_);
        direct3D_ = Direct3DCreate9(D3D_SDK_VERSION_);
        ASSERT_EQ(D3D_OK_, direct3D_->CreateDevice(0, D3DDEVTYPE_HAL, &window_, 0x42, &parameters,
                                                   &device_));
    }
    void TearDown() override {
        // Both objects go before the base class compares live counts, otherwise they would be
        // reported as left alive.
        device_->Release();
        direct3D_->Release();
        FakeD3DTest::TearDown();
    }

    // Size, level count and format are all left to the file. The caller owns the returned texture
    // and must release it. The pointer starts as null, so a refused file can be told by the null
    // that comes back. A wrong result code is recorded without stopping the test, which is why
    // callers assert on the pointer themselves.
    IDirect3DTexture9* Load(const Bytes& file, HRESULT expected = D3D_OK_) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(expected, D3DXCreateTextureFromFileInMemoryEx(
                                device_, file.data(), static_cast<std::uint32_t>(file.size()), 0, 0,
                                D3DX_FROM_FILE_, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT_,
                                D3DX_FILTER_NONE_, 0, nullptr, nullptr, &texture));
        return texture;
    }
    // Returns one level row by row from the top. It reads four bytes per texel whatever the
    // format, so it fits only 32-bit formats; the block-compressed test converts to a surface
    // first instead.
    static std::vector<std::uint32_t> Texels(IDirect3DTexture9* texture, std::uint32_t level = 0) {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(D3D_OK_, texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY_));
        std::vector<std::uint32_t> texels;
        for (std::uint32_t y = 0; y < desc.Height; ++y) {
            for (std::uint32_t x = 0; x < desc.Width; ++x) {
                std::uint32_t texel;
                // Rows are stepped by the locked pitch, which may be larger than 4 * Width.
                // Copying the bytes avoids reading them through a cast pointer.
                std::memcpy(&texel,
                            static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, 4);
                texels.push_back(texel);
            }
        }
        texture->UnlockRect(level);
        return texels;
    }
    // The surface belongs to the caller, who must release it before the fixture's teardown counts
    // objects.
    IDirect3DSurface9* Surface(std::uint32_t width, std::uint32_t height, D3DFORMAT format) {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(D3D_OK_, device_->CreateOffscreenPlainSurface(
                               width, height, format, D3DPOOL_SCRATCH, &surface, nullptr));
        return surface;
    }

    // The device is given this member's address, so the record must outlive it. It does, as
    // teardown releases the device before the fixture is destroyed.
    WindowRecord window_;
    IDirect3D9* direct3D_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
};

TEST_F(ImageFileTest, DdsKeepsItsSizeFormatAndEveryLevel) {
    const Bytes file = TwoLevelDds();
    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3D_OK_, D3DXGetImageInfoFromFileInMemory(
                           file.data(), static_cast<std::uint32_t>(file.size()), &info));
    EXPECT_EQ(2u, info.Width);
    EXPECT_EQ(2u, info.Height);
    EXPECT_EQ(2u, info.MipLevels);
    EXPECT_EQ(D3DFMT_A8R8G8B8, info.Format);
    EXPECT_EQ(D3DXIFF_DDS, info.ImageFileFormat);

    IDirect3DTexture9* texture = Load(file);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(2u, texture->GetLevelCount());
    EXPECT_EQ((std::vector<std::uint32_t>{0xFF102030, 0xFF405060, 0x80708090, 0x00A0B0C0}),
              Texels(texture));
    EXPECT_EQ(std::vector<std::uint32_t>{0xFFABCDEF}, Texels(texture, 1));
    texture->Release();
    // This check has to stop the test, because calling back() on an empty list is undefined. The
    // text sought ends in 21, the numeric value of D3DFMT_A8R8G8B8.
    ASSERT_FALSE(GetFakeD3DX().ImageCalls.empty());
    EXPECT_NE(std::string::npos, GetFakeD3DX().ImageCalls.back().find("-> 2x2x1 mips 2 format 21"))
        << GetFakeD3DX().ImageCalls.back();
}

TEST_F(ImageFileTest, BitmapsAndTargasReadTopRowFirst) {
    IDirect3DTexture9* bmp = Load(Bmp24());
    ASSERT_NE(nullptr, bmp);
    D3DSURFACE_DESC desc;
    bmp->GetLevelDesc(0, &desc);
    EXPECT_EQ(D3DFMT_X8R8G8B8, desc.Format) << "24-bit texels are widened";
    // The file's second row comes out first. Its bytes 0, 0, 0xFF are blue, green, red, so they
    // read as 0xFFFF0000, with the alpha filled in as opaque.
    EXPECT_EQ((std::vector<std::uint32_t>{0xFFFF0000, 0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00}),
              Texels(bmp));
    bmp->Release();

    // 8-bit palette: two entries, indices 1 0 / 0 1 (bottom-up).
    Bytes palette(54, 0);
    palette[0] = 'B';
    palette[1] = 'M';
    // The texels start after the two headers and two palette entries of four bytes each: 54 + 8 =
    // 62.
    PutWord(palette, 10, 54 + 8);
    PutWord(palette, 14, 40);
    PutWord(palette, 18, 2);
    PutWord(palette, 22, 2);
    palette[26] = 1;
    palette[28] = 8;
    // The stored colour count of 2 keeps the palette at two entries; zero here would mean the full
    // 256 of an 8-bit bitmap.
    PutWord(palette, 46, 2);
    // An entry lies as blue, green, red and a spare byte. The spare byte is zero here, yet the
    // texel is expected opaque, so it must not be taken for alpha.
    PutWord(palette, 54, 0x00112233);
    PutWord(palette, 58, 0x00445566);
    // Each row is two indices and two bytes of padding. The second row, 0 1, is the top one, so
    // the texels begin with entry 0, 0xFF112233.
    const std::uint8_t rows[8] = {1, 0, 0, 0, 0, 1, 0, 0};
    palette.insert(palette.end(), rows, rows + 8);
    IDirect3DTexture9* indexed = Load(palette);
    ASSERT_NE(nullptr, indexed);
    EXPECT_EQ((std::vector<std::uint32_t>{0xFF112233, 0xFF445566, 0xFF445566, 0xFF112233}),
              Texels(indexed));
    indexed->Release();

    // TGA, 32 bits, run-length encoded, top-down: a run of three and one plain texel.
    Bytes tga(18, 0);
    // Type 10 is run-length encoded true colour. The descriptor bit 0x20 below puts the first row
    // at the top, so no flip is expected here.
    tga[2] = 10;
    tga[12] = 2;
    tga[14] = 2;
    tga[16] = 32;
    tga[17] = 0x20;
    // In 0x82 the high bit marks a run and the low seven bits hold the length less one: 2 + 1 = 3
    // texels of the bytes 1 2 3 4, or 0x04030201. The 0x00 announces one literal texel. With rows
    // of two texels the run crosses from the first row into the second, so the decoder must not
    // stop it at the row's end.
    const std::uint8_t packets[] = {0x82, 1, 2, 3, 4, 0x00, 5, 6, 7, 8};
    tga.insert(tga.end(), packets, packets + sizeof packets);
    IDirect3DTexture9* targa = Load(tga);
    ASSERT_NE(nullptr, targa);
    EXPECT_EQ((std::vector<std::uint32_t>{0x04030201, 0x04030201, 0x04030201, 0x08070605}),
              Texels(targa));
    targa->Release();
}

TEST_F(ImageFileTest, BlockCompressedTexelsAreDecoded) {
    // One DXT1 block: colour 0 pure red, colour 1 pure blue, the first row 0 1 2 3.
    DdsHeader header;
    header.Width = 4;
    header.Height = 4;
    // This flag makes the FourCC name the format in place of the bit count and masks, which keep
    // their defaults.
    header.PixelFlags = 0x4;
    header.FourCC = D3DFMT_DXT1;
    // The end colours are 16-bit 5-6-5 values, low byte first: 0xF800 and 0x001F. As the first is
    // larger, the block has four opaque colours. 0xE4 is 11 10 01 00 in binary and is read from
    // the low bits, giving the indices 0 1 2 3.
    const Bytes file = Dds(header, {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0});
    IDirect3DTexture9* texture = Load(file);
    ASSERT_NE(nullptr, texture);
    IDirect3DSurface9* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    // A compressed level has no separate texels to read, so it is copied to a 32-bit surface of
    // equal size, where the load does the decoding.
    IDirect3DSurface9* argb = Surface(4, 4, D3DFMT_A8R8G8B8);
    ASSERT_EQ(D3D_OK_, D3DXLoadSurfaceFromSurface(argb, nullptr, nullptr, level, nullptr, nullptr,
                                                  D3DX_FILTER_NONE_, 0));
    D3DLOCKED_RECT locked;
    ASSERT_EQ(D3D_OK_, argb->LockRect(&locked, nullptr, D3DLOCK_READONLY_));
    std::uint32_t row[4];
    std::memcpy(row, locked.pBits, sizeof row);
    argb->UnlockRect();
    EXPECT_EQ(0xFFFF0000u, row[0]);
    EXPECT_EQ(0xFF0000FFu, row[1]);
    // Index 2 is (2 * 255 + 0) / 3 = 170 = 0xAA of red and 255 / 3 = 85 = 0x55 of blue. Index 3
    // swaps the weights.
    EXPECT_EQ(0xFFAA0055u, row[2]) << "two thirds red, one third blue";
    EXPECT_EQ(0xFF5500AAu, row[3]);
    argb->Release();
    level->Release();
    texture->Release();
}

TEST_F(ImageFileTest, PointAndBoxScalingOfARectangle) {
    IDirect3DSurface9* source = Surface(4, 2, D3DFMT_A8R8G8B8);
    D3DLOCKED_RECT locked;
    source->LockRect(&locked, nullptr, 0);
    // The grey levels rise by 4 from texel to texel, so every position has its own value and a
    // result shows which texels it came from.
    const std::uint32_t texels[8] = {0xFF000000, 0xFF040404, 0xFF080808, 0xFF0C0C0C,
                                     0xFF101010, 0xFF141414, 0xFF181818, 0xFF1C1C1C};
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, texels + 4 * y,
                    16);
    source->UnlockRect();
    IDirect3DSurface9* target = Surface(2, 1, D3DFMT_A8R8G8B8);
    // Reads the target's two texels afresh at each call, so the same surface can serve all three
    // loads below.
    auto first = [&] {
        D3DLOCKED_RECT out;
        target->LockRect(&out, nullptr, D3DLOCK_READONLY_);
        std::uint32_t pair[2];
        std::memcpy(pair, out.pBits, sizeof pair);
        target->UnlockRect();
        return std::vector<std::uint32_t>(pair, pair + 2);
    };
    ASSERT_EQ(D3D_OK_, D3DXLoadSurfaceFromSurface(target, nullptr, nullptr, source, nullptr,
                                                  nullptr, D3DX_FILTER_POINT_, 0));
    // Halving in both directions takes columns 0 and 2 of the top row.
    EXPECT_EQ((std::vector<std::uint32_t>{0xFF000000, 0xFF080808}), first());
    ASSERT_EQ(D3D_OK_, D3DXLoadSurfaceFromSurface(target, nullptr, nullptr, source, nullptr,
                                                  nullptr, D3DX_FILTER_BOX_, 0));
    // The left block is (0x00 + 0x04 + 0x10 + 0x14) / 4 = 0x0A and the right one (0x08 + 0x0C +
    // 0x18 + 0x1C) / 4 = 0x12.
    EXPECT_EQ((std::vector<std::uint32_t>{0xFF0A0A0A, 0xFF121212}), first()) << "means of 2 x 2";
    // Right and bottom are exclusive, so this is 2 x 1 texels, the target's own size, and the copy
    // needs no scaling.
    const RECT right{2, 0, 4, 1};
    ASSERT_EQ(D3D_OK_, D3DXLoadSurfaceFromSurface(target, nullptr, nullptr, source, nullptr, &right,
                                                  D3DX_FILTER_NONE_, 0));
    EXPECT_EQ((std::vector<std::uint32_t>{0xFF080808, 0xFF0C0C0C}), first());
    // The right edge of 5 passes the source's width of 4 by one texel; the call is expected to
    // fail, not to clip.
    const RECT outside{2, 0, 5, 1};
    EXPECT_EQ(D3DERR_INVALIDCALL_,
              D3DXLoadSurfaceFromSurface(target, nullptr, nullptr, source, nullptr, &outside,
                                         D3DX_FILTER_NONE_, 0));
    target->Release();
    source->Release();
}

TEST_F(ImageFileTest, SavedFilesReadBackTheSameTexels) {
    IDirect3DTexture9* texture = Load(TwoLevelDds());
    ASSERT_NE(nullptr, texture);
    const std::vector<std::uint32_t> original = Texels(texture);
    struct Case {
        D3DXIMAGE_FILEFORMAT Format;
        bool Alpha; // whether the file keeps alpha
    };
    for (const Case& c : {Case{D3DXIFF_BMP, false}, Case{D3DXIFF_DDS, true},
                          Case{D3DXIFF_PNG, true}, Case{D3DXIFF_DIB, false}}) {
        SCOPED_TRACE(c.Format);
        ID3DXBuffer* buffer = nullptr;
        ASSERT_EQ(D3D_OK_, D3DXSaveTextureToFileInMemory(&buffer, c.Format, texture, nullptr));
        const auto* data = static_cast<const std::uint8_t*>(buffer->GetBufferPointer());
        // The bytes are copied into a vector of their own, since the data pointer is valid only
        // while the buffer lives.
        IDirect3DTexture9* again = Load(Bytes(data, data + buffer->GetBufferSize()));
        buffer->Release();
        ASSERT_NE(nullptr, again);
        std::vector<std::uint32_t> expected = original;
        // A bitmap's 32-bit texels are read without alpha, as opaque ones.
        if (!c.Alpha) {
            // The third texel, for instance, goes in as 0x80708090 and is expected back as
            // 0xFF708090.
            for (std::uint32_t& texel : expected)
                texel |= 0xFF000000u;
        }
        // Compares level 0 alone; for DDS the level count is checked as well.
        EXPECT_EQ(expected, Texels(again));
        if (c.Format == D3DXIFF_DDS) {
            EXPECT_EQ(2u, again->GetLevelCount()) << "DDS keeps the levels";
        }
        again->Release();
    }
    // JPEG loses a little and keeps no alpha: the colours come back close.
    ID3DXBuffer* jpeg = nullptr;
    ASSERT_EQ(D3D_OK_, D3DXSaveTextureToFileInMemory(&jpeg, D3DXIFF_JPG, texture, nullptr));
    const auto* data = static_cast<const std::uint8_t*>(jpeg->GetBufferPointer());
    IDirect3DTexture9* decoded = Load(Bytes(data, data + jpeg->GetBufferSize()));
    jpeg->Release();
    ASSERT_NE(nullptr, decoded);
    // Exact colours cannot be compared after lossy coding, so only the texel count and the opaque
    // alpha of the first texel are checked.
    EXPECT_EQ(4u, Texels(decoded).size());
    EXPECT_EQ(0xFF000000u, Texels(decoded)[0] & 0xFF000000u);
    decoded->Release();
    for (D3DXIMAGE_FILEFORMAT refused : {D3DXIFF_HDR, D3DXIFF_PFM, D3DXIFF_TGA}) {
        ID3DXBuffer* buffer = nullptr;
        EXPECT_EQ(D3DERR_NOTAVAILABLE_,
                  D3DXSaveTextureToFileInMemory(&buffer, refused, texture, nullptr));
        // A refused format must leave the pointer null, so there is nothing to release here.
        EXPECT_EQ(nullptr, buffer);
    }
    texture->Release();
}

// Damaged headers: each refused by the information call and by texture creation alike.
TEST_F(ImageFileTest, LyingFilesAreRefusedBeforeAnythingIsMade) {
    // Builds a valid 2 x 2 file of 16 texel bytes, lets the caller spoil the header and then drops
    // the last cut bytes. Each case thus differs from a good file in one respect.
    auto dds = [](auto change, std::size_t cut = 0) {
        DdsHeader header;
        change(header);
        Bytes bytes = Dds(header, Words({1, 2, 3, 4}));
        bytes.resize(bytes.size() - cut);
        return bytes;
    };
    Bytes hugeBmp = Bmp24();
    PutWord(hugeBmp, 18, 0x7FFFFFFF);
    Bytes shortBmp = Bmp24();
    // The full file has 54 + 16 = 70 bytes; 60 leaves the headers and the six colour bytes of one
    // row.
    shortBmp.resize(60);
    Bytes offsetBmp = Bmp24();
    // The offset is chosen near the 32-bit limit: adding the 16 bytes of rows to 0xFFFFFFF0 wraps
    // to 0, so a range check done in 32 bits would let it through.
    PutWord(offsetBmp, 10, 0xFFFFFFF0);
    Bytes headerOnly = TwoLevelDds();
    headerOnly.resize(128);
    // The header promises 64 * 64 * 3 = 12288 bytes of texels and none follow.
    Bytes shortTga(18, 0);
    shortTga[2] = 2;
    shortTga[12] = 64;
    shortTga[14] = 64;
    shortTga[16] = 24;
    // Some sizes are picked to overflow: height 0x40000000 at 8 bytes a row makes 2^33, which is 0
    // in 32 bits. The PNG and JPEG cases stop after announcing a block of 13 or 16 bytes.
    const struct {
        const char* Name;
        Bytes File;
    } cases[] = {
        {"dds truncated", dds([](DdsHeader&) {}, 1)},
        {"dds header only", headerOnly},
        {"dds zero width", dds([](DdsHeader& h) { h.Width = 0; })},
        {"dds huge height", dds([](DdsHeader& h) { h.Height = 0x40000000; })},
        {"dds lying pitch", dds([](DdsHeader& h) {
             // Two 32-bit texels take 8 bytes a row, so a stated pitch of 12 contradicts the
             // width.
             h.Flags |= 0x8;
             h.Pitch = 12;
         })},
        {"dds lying mip count", dds([](DdsHeader& h) {
             // A 2 x 2 image halves to 1 x 1 and ends there, so it has two levels at most, not 40.
             h.Flags |= 0x20000;
             h.MipCount = 40;
         })},
        {"dds levels beyond the bytes", dds([](DdsHeader& h) {
             // Two levels are possible for this size but need 20 bytes, and the file holds 16.
             h.Flags |= 0x20000;
             h.MipCount = 2;
         })},
        {"dds cube without faces", dds([](DdsHeader& h) { h.Caps2 = 0x200; })},
        {"dds volume without depth", dds([](DdsHeader& h) { h.Caps2 = 0x200000; })},
        {"dds unknown format", dds([](DdsHeader& h) { h.Bits = 7; })},
        {"bmp huge width", hugeBmp},
        {"bmp truncated rows", shortBmp},
        {"bmp offset past the end", offsetBmp},
        {"tga truncated", shortTga},
        {"png truncated", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}},
        {"jpeg truncated", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        D3DXIMAGE_INFO info;
        EXPECT_EQ(D3DXERR_INVALIDDATA_,
                  D3DXGetImageInfoFromFileInMemory(
                      c.File.data(), static_cast<std::uint32_t>(c.File.size()), &info));
        // Load checks the result code and the null shows that no texture was handed out. The live
        // count at teardown would reveal one made and forgotten.
        EXPECT_EQ(nullptr, Load(c.File, D3DXERR_INVALIDDATA_));
    }
}

} // namespace
