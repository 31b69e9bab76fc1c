// Texture comparison: the result bit each check gives, kind by kind, and the pixel data level
// by level, slice by slice and face by face; block-compressed layers through the back end's
// read-back, or by their bytes on the console back end.
#include "Common/Engine/CompareTextures.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/Engine/ConsoleTexture.h"
#include "Common/Engine/TextureFormats.h"
#include "EngineTestSupport.h"

namespace {

using render::TextureDesc;
using render::TexturePtr;

using engine_test::TextureDescOf;

// Builds a texture from a description and records a failure if the renderer in force gave it no
// implementation. The tests go on to dereference GetImpl(), so this tells a failed creation apart
// from a failed comparison.
TexturePtr MakeTexture(const TextureDesc& desc) {
    TexturePtr texture(new render::Texture(desc));
    EXPECT_TRUE(texture->GetImpl());
    return texture;
}

// Writes a byte into a layer of a texture of the console back end.
void PokeByte(const TexturePtr& texture, const render::SurfaceSelector& layer, std::size_t offset,
              std::uint8_t value) {
    render::TextureImpl& impl = *texture->GetImpl();
    render::LockedSurface surface = impl.Lock(render::LockWrite, layer);
    // The offset counts bytes from the start of the layer, across its rows, so the caller must
    // keep it below the pitch times the number of rows (of block rows for a compressed format).
    surface.Pixels[offset] = value;
    // The change is flagged on the surface itself, and before Unlock, because Unlock is handed
    // this same surface.
    surface.Modified = 1;
    impl.Unlock(surface);
}

// Every check but the file name's.
constexpr std::int32_t kAll = 0x3F;

// The renderer is a member, so it outlives the textures that a test body holds in its locals. The
// folder supplies the context from which File() and the tests open their files.
class TextureComparison : public ::testing::Test {
protected:
    engine_test::ProcessRenderer renderer_;
    engine_test::DiskFolder folder_;

    // Writes a file whose text contains its own name and opens it as a texture, so files of
    // different names also differ in their bytes: "grass.dds" holds the 18 bytes "bytes of
    // grass.dds". The text is no image, which suits only a back end that takes a file's bytes as
    // they are.
    TexturePtr File(const std::string& name) {
        folder_.Write(name, "bytes of " + name);
        TexturePtr texture(new render::Texture(common::FromUtf8(name), folder_.Context()));
        EXPECT_TRUE(texture->GetImpl());
        return texture;
    }
};

// The texture called plain is the reference: cube, wide, chain and otherFormat each depart from it
// in one property, so a wrong bit points at one check. The two volumes differ from each other only
// in depth, and the two targets only in their depth format.
TEST_F(TextureComparison, ResultBitOfEachCheck) {
    using namespace render;
    const TexturePtr plain =
        MakeTexture(TextureDescOf(TexturePlain, UsageDynamic, 4, 4, 0, 1, FormatA8R8G8B8));
    const TexturePtr plainToo =
        MakeTexture(TextureDescOf(TexturePlain, UsageDynamic, 4, 4, 0, 1, FormatA8R8G8B8));
    const TexturePtr cube =
        MakeTexture(TextureDescOf(TextureCube, UsageDynamic, 4, 4, 0, 1, FormatA8R8G8B8));
    const TexturePtr wide =
        MakeTexture(TextureDescOf(TexturePlain, UsageDynamic, 8, 4, 0, 1, FormatA8R8G8B8));
    const TexturePtr volume =
        MakeTexture(TextureDescOf(TextureVolume, UsageDynamic, 4, 4, 2, 1, FormatA8R8G8B8));
    const TexturePtr deep =
        MakeTexture(TextureDescOf(TextureVolume, UsageDynamic, 4, 4, 4, 1, FormatA8R8G8B8));
    const TexturePtr chain =
        MakeTexture(TextureDescOf(TexturePlain, UsageDynamic, 4, 4, 0, 3, FormatA8R8G8B8));
    const TexturePtr otherFormat =
        MakeTexture(TextureDescOf(TexturePlain, UsageDynamic, 4, 4, 0, 1, FormatR5G6B5));
    const TexturePtr empty =
        MakeTexture(TextureDescOf(TexturePlain, UsageStatic, 4, 4, 0, 1, FormatA8R8G8B8));
    // For a render target the fifth argument is the depth format and not a depth. The two targets
    // agree in size and colour format, and 42 against 37 must still come out as DifferentFormat.
    const TexturePtr target =
        MakeTexture(TextureDescOf(TexturePlain, UsageRenderTarget, 4, 4, 42, 1, FormatA8R8G8B8));
    const TexturePtr target16 =
        MakeTexture(TextureDescOf(TexturePlain, UsageRenderTarget, 4, 4, 37, 1, FormatA8R8G8B8));
    const TexturePtr grass = File("grass.dds");
    const TexturePtr grassAgain(new render::Texture(L"grass.dds", folder_.Context()));
    // The same name in capitals: the row that uses it expects 0, so the name check has to ignore
    // case.
    const TexturePtr grassInCapitals(new render::Texture(L"GRASS.DDS", folder_.Context()));
    const TexturePtr stone = File("stone.dds");
    // Offset 5 is the second byte of the second texel, at four bytes a texel. This is the one
    // thing that sets plainToo apart from plain, so only the pixel check can see it.
    PokeByte(plainToo, {0, 0, 0}, 5, 0x7F);

    // A row can expect a bit that its flags did not ask for. A missing texture is reported even
    // with flags 0, a static file against a dynamic texture gives DifferentUsage when only names
    // were asked about, and a volume against a plain texture gives DifferentType when only sizes
    // were. The pixel check likewise reports a differing type, size, level count or usage instead
    // of comparing layers that do not match.
    struct Case {
        const char* what;
        TexturePtr a, b;
        // The expected value is one bit or 0, not a sum of all differences. CompareSkipFileName
        // wins over DifferentFileName when both are set, so grass against stone then gives 0.
        std::int32_t flags, expected;
    } cases[] = {
        {"both none", nullptr, nullptr, kAll, 0},
        {"one none", plain, nullptr, kAll, OneTextureMissing},
        {"the other none", nullptr, plain, 0, OneTextureMissing},
        {"one texture", plain, plain, kAll | DifferentFileName | CompareSkipFileName, 0},
        {"two handles of one file", grass, grassAgain, kAll | DifferentFileName, 0},
        {"file names differ only in case", grass, grassInCapitals, DifferentFileName, 0},
        {"two files", grass, stone, DifferentFileName, DifferentFileName},
        {"file name check switched off", grass, stone, DifferentFileName | CompareSkipFileName, 0},
        {"static against dynamic by name", grass, plain, DifferentFileName, DifferentUsage},
        {"plain against cube, size only", plain, cube, DifferentSize, 0},
        {"plain against cube, type", plain, cube, DifferentType, DifferentType},
        {"usage", empty, plain, DifferentUsage, DifferentUsage},
        {"width", plain, wide, DifferentSize, DifferentSize},
        {"volume depth", volume, deep, DifferentSize, DifferentSize},
        {"volume against plain by size", volume, plain, DifferentSize, DifferentType},
        {"plain against volume by size", plain, volume, DifferentSize, DifferentType},
        {"format", plain, otherFormat, DifferentFormat, DifferentFormat},
        {"render target against static, same format", target, empty, DifferentFormat,
         DifferentUsage},
        {"static against render target", empty, target, DifferentFormat, DifferentUsage},
        {"depth formats of two targets", target, target16, DifferentFormat, DifferentFormat},
        {"mip levels", plain, chain, DifferentMipLevels, DifferentMipLevels},
        {"pixels", plain, plainToo, DifferentPixels, DifferentPixels},
        {"pixels unchecked", plain, plainToo, DifferentType | DifferentSize | DifferentFormat, 0},
        {"pixels of another size", plain, wide, DifferentPixels, DifferentSize},
        {"pixels of another level count", plain, chain, DifferentPixels, DifferentMipLevels},
        {"pixels of another type", plain, cube, DifferentPixels, DifferentType},
        {"targets have no pixels", target, target16, DifferentPixels, 0},
        {"target against dynamic pixels", target, plain, DifferentPixels, DifferentUsage},
        {"the first difference decides", plain, wide,
         DifferentMipLevels | DifferentSize | DifferentFormat, DifferentSize},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, render::CompareTextures(c.a, c.b, c.flags)) << c.what;
    }
}

// Each case runs one cycle on two textures of the same description: alike when new, different
// after one byte of b changes, alike again after the same byte of a changes. The changed layer is
// mostly not the first one, so a comparison that stopped at level 0, slice 0 or face 0 would miss
// it.
TEST_F(TextureComparison, PixelsAreComparedInEveryLayer) {
    using namespace render;
    struct Case {
        const char* what;
        TextureDesc desc;
        // The selector is level, slice, face: {3, 0, 0} is the last of four levels, {0, 1, 0} the
        // second slice and {0, 0, 5} the sixth face.
        SurfaceSelector changed;
    } cases[] = {
        {"plain, last level",
         TextureDescOf(TexturePlain, UsageDynamic, 8, 8, 0, 4, FormatA8R8G8B8),
         {3, 0, 0}},
        {"volume, second slice",
         TextureDescOf(TextureVolume, UsageDynamic, 4, 4, 4, 2, FormatA8R8G8B8),
         {0, 1, 0}},
        {"volume, the one slice of level 2",
         TextureDescOf(TextureVolume, UsageDynamic, 4, 4, 4, 3, FormatA8R8G8B8),
         {2, 0, 0}},
        {"cube, last face of one level",
         TextureDescOf(TextureCube, UsageDynamic, 4, 4, 0, 1, FormatX8R8G8B8),
         {0, 0, 5}},
        {"compressed, second block row",
         TextureDescOf(TexturePlain, UsageDynamic, 8, 8, 0, 1, FormatDXT1),
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const TexturePtr a = MakeTexture(c.desc);
        const TexturePtr b = MakeTexture(c.desc);
        EXPECT_EQ(0, CompareTextures(a, b, kAll)) << c.what << ": zero-filled alike";
        // A byte in the last row (the last block row for a compressed format).
        render::LockedSurface surface = b->GetImpl()->Lock(LockRead, c.changed);
        // The pitch of a compressed surface spans a row of 4 x 4 blocks, so its rows are the
        // height divided by 4, rounded up: 8 texels give (8 + 3) / 4 = 2 block rows. Using the
        // height itself would put the offset past the end of the layer.
        const std::int32_t rows =
            IsCompressedFormat(c.desc.Format) ? (surface.Height + 3) / 4 : surface.Height;
        // This is the first byte of the last row. For the DXT1 case it is 1 * Pitch, the start of
        // the second block row; for a level one texel high it is 0.
        const std::size_t last = static_cast<std::size_t>(rows - 1) * surface.Pitch;
        // The surface was locked only to learn its height and pitch, and is given back before
        // PokeByte locks the same layer again.
        b->GetImpl()->Unlock(surface);
        PokeByte(b, c.changed, last, 1);
        EXPECT_EQ(DifferentPixels, CompareTextures(a, b, DifferentPixels)) << c.what;
        // Giving a the same byte must bring the result back to 0, which shows that this byte alone
        // made the difference.
        PokeByte(a, c.changed, last, 1);
        EXPECT_EQ(0, CompareTextures(a, b, DifferentPixels)) << c.what;
    }
}

TEST_F(TextureComparison, StaticTexturesCompareTheirBytes) {
    const TexturePtr grass = File("grass.dds");
    const TexturePtr copy = File("copy.dds");
    // The longer file begins with all the bytes of grass.dds, so comparing only the common length
    // would wrongly find them equal.
    folder_.Write("longer.dds", "bytes of grass.dds, longer");
    const TexturePtr longer(new render::Texture(L"longer.dds", folder_.Context()));
    // This text has to stay the same as what File() writes for "grass.dds", as the equal result
    // below depends on it.
    folder_.Write("same.dds", "bytes of grass.dds");
    const TexturePtr same(new render::Texture(L"same.dds", folder_.Context()));
    EXPECT_EQ(render::DifferentPixels,
              render::CompareTextures(grass, copy, render::DifferentPixels));
    EXPECT_EQ(render::DifferentPixels,
              render::CompareTextures(grass, longer, render::DifferentPixels));
    EXPECT_EQ(0, render::CompareTextures(grass, same, render::DifferentPixels));
    // The bytes are equal here, so of the two checks asked for only the name can give a bit.
    EXPECT_EQ(
        render::DifferentFileName,
        render::CompareTextures(grass, same, render::DifferentFileName | render::DifferentPixels));
}

// A back end whose block-compressed textures are read back decoded: every DXT1 block decodes
// to the colour of its first byte's low bit, so two encodings can give one image.
class DecodingRenderer : public render::ConsoleRenderer {
public:
    // Stands in for a back end that decodes on read-back: it locks the compressed layer, expands
    // it into a buffer of four bytes a texel and returns that. The clip rectangle and the two
    // sizes are ignored, and the whole layer is decoded.
    render::LockedSurface LockARGB(render::TexturePtr texture, const render::ClipRect*,
                                   std::int32_t, std::int32_t, std::int32_t fitMode,
                                   const render::SurfaceSelector& layer) override {
        EXPECT_EQ(2, fitMode);
        // Counted so that the test can tell a comparison through the read-back from one that went
        // straight to the bytes.
        ++readBacks;
        render::TextureImpl& impl = *texture->GetImpl();
        const render::LockedSurface blocks = impl.Lock(render::LockRead, layer);
        render::LockedSurface decoded;
        decoded.Width = blocks.Width;
        decoded.Height = blocks.Height;
        decoded.BytesPerTexel = 4;
        decoded.Pitch = 4 * blocks.Width;
        decoded.Format = render::FormatA8R8G8B8;
        // The decoded surface owns its buffer, so its pixels stay valid after the blocks are
        // unlocked below.
        decoded.OwnedPixels.reset(new std::uint8_t[std::size_t(decoded.Pitch) * decoded.Height]);
        decoded.Pixels = decoded.OwnedPixels.get();
        for (std::int32_t y = 0; y < blocks.Height; ++y) {
            for (std::int32_t x = 0; x < blocks.Width; ++x) {
                // A DXT1 block takes 8 bytes and covers 4 x 4 texels. Texel (5, 2) lies in block
                // row 0 and block column 1, so it reads byte 8.
                const std::uint8_t first = blocks.Pixels[(y / 4) * blocks.Pitch + (x / 4) * 8];
                // All four channels get the low bit, 0 or 1: a first byte of 0x02 decodes like
                // 0x00, while 0x01 gives another image.
                std::memset(decoded.Pixels + y * decoded.Pitch + 4 * x, first & 1, 4);
            }
        }
        impl.Unlock(blocks);
        return decoded;
    }

    // Dynamic textures of this back end are not console textures.
    render::TextureImplPtr CreateTextureImpl(const TextureDesc& desc,
                                             render::TextureDataPtr data) override;
    int readBacks = 0;
};

// A texture that passes its locks on to the dynamic data but is not a ConsoleTextureImpl, so a
// comparison cannot treat it as a console texture and read its bytes directly. The operations the
// comparison test has no use for do nothing or return an empty surface.
class NonConsoleTexture : public render::TextureImpl {
public:
    explicit NonConsoleTexture(boost::intrusive_ptr<render::_DynamicTextureData> data)
        : data_(std::move(data)) {}
    render::LockedSurface Lock(std::int32_t mode, const render::SurfaceSelector& s) override {
        return data_->Lock(mode, s);
    }
    render::LockedSurface LockRegion(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t, const render::SurfaceSelector&) override {
        return {};
    }
    void Unlock(const render::LockedSurface& surface) override { data_->Unlock(surface); }
    void Create(const TextureDesc&) override {}
    void LoadFromBuffer(const poly::PolyBuf&) override {}
    void Save(const std::wstring&, render::ImageFileFormat, poly::PolyContext) override {}
    void Commit(bool) override {}
    TextureDesc GetDesc() const override { return data_->GetDesc(); }
    render::TextureDataPtr GetData() const override { return data_; }
    std::wstring GetName() const override { return L""; }
    bool HasName() const override { return false; }

private:
    boost::intrusive_ptr<render::_DynamicTextureData> data_;
};

render::TextureImplPtr DecodingRenderer::CreateTextureImpl(const TextureDesc& desc,
                                                           render::TextureDataPtr data) {
    // Only dynamic textures are replaced; the others are made by the base class. The cast below is
    // unchecked and relies on a dynamic description coming with _DynamicTextureData.
    if (desc.Usage != render::UsageDynamic) return ConsoleRenderer::CreateTextureImpl(desc, data);
    return new NonConsoleTexture(boost::static_pointer_cast<render::_DynamicTextureData>(data));
}

TEST(TextureComparisonReadBack, CompressedLayersCompareTheirDecodedPixels) {
    // The pointer is kept beside the holder because the counter belongs to the derived class.
    auto* back = new DecodingRenderer;
    engine_test::ProcessRenderer renderer(back);
    // At 8 x 4 texels a DXT1 layer is two blocks side by side: block 0 at byte 0 and block 1 at
    // byte 8.
    const TextureDesc desc =
        TextureDescOf(render::TexturePlain, render::UsageDynamic, 8, 4, 0, 1, render::FormatDXT1);
    const TexturePtr a = MakeTexture(desc);
    const TexturePtr b = MakeTexture(desc);
    // If this were a console texture its raw bytes would be compared, and the rest of the test
    // would say nothing about the read-back.
    ASSERT_FALSE(dynamic_cast<render::ConsoleTextureImpl*>(a->GetImpl().get()));
    // Block 0 of b is encoded differently (bit 1 of its first byte) but decodes alike.
    PokeByte(b, {0, 0, 0}, 0, 0x02);
    // Byte 3 of block 1 is not looked at by the decoder, so this changes the encoding and not the
    // image.
    PokeByte(b, {0, 0, 0}, 8 + 3, 0x55);
    EXPECT_EQ(0, render::CompareTextures(a, b, render::DifferentPixels));
    // One read-back for each texture, as each has a single layer.
    EXPECT_EQ(2, back->readBacks);
    // This sets the low bit of block 1's first byte, so its texels now decode to 1 in b and to 0
    // in a.
    PokeByte(b, {0, 0, 0}, 8, 0x01);
    EXPECT_EQ(render::DifferentPixels, render::CompareTextures(a, b, render::DifferentPixels));
}

} // namespace
