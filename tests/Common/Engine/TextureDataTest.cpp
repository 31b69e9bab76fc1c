/*
 * Checks texture data held in memory, from the level chain a description yields to the bytes and
 * locks of each surface. Most tests build a TextureDesc with Desc, construct _DynamicTextureData
 * from it and read the result back through GetLevels, with LevelDims reducing the chain to
 * comparable pairs. The lock tests take and release locks on one object in sequence, so each step
 * relies on the count the previous one left. The remaining tests cover the other data kinds, the
 * format table, pixel comparison and DDS headers, the last on buffers built by hand.
 */
#include "Common/Engine/TextureData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Common/Engine/DDSFile.h"
#include "Common/Engine/TextureError.h"
#include "Common/Engine/TextureFormats.h"
#include "EngineTestSupport.h"

namespace {

using render::TextureDesc;
using Dims = std::vector<std::pair<int, int>>;

// Depth comes last here but goes before the level count in TextureDesc, so the arguments are
// reordered. A level count of 0 asks for the full chain, and the default format 1 takes 4 bytes a
// texel, which the expected pitches rely on.
TextureDesc Desc(int type, int width, int height, int levels, int format = 1, int depth = 1) {
    return TextureDesc{type, render::UsageDynamic, width, height, depth, levels, format};
}

// Keeps width and height only. A volume whose depth is still shrinking therefore shows the same
// pair more than once.
Dims LevelDims(const render::_DynamicTextureData& data) {
    Dims dims;
    for (const auto& level : data.GetLevels()) {
        dims.emplace_back(level.GetWidth(), level.GetHeight());
    }
    return dims;
}

TEST(TextureLevels, APlainTextureHalvesDownToOneByOne) {
    const render::_DynamicTextureData data(Desc(render::TexturePlain, 256, 64, 0));
    // Each side halves on its own and stays at 1 once there: the height gets to 1 at 4 x 1 while
    // the width still has two steps to go, which makes nine levels.
    EXPECT_EQ(
        (Dims{{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}}),
        LevelDims(data));
    EXPECT_EQ(9, data.GetDesc().MipLevels);
    const auto& top = data.GetLevels()[0];
    // The pitch is 256 texels of 4 bytes, 1024, and 64 such rows give the 65536 bytes of the
    // surface.
    EXPECT_EQ(1024, top.GetPitch());
    EXPECT_EQ(4, top.GetBytesPerTexel());
    ASSERT_EQ(1u, top.GetSurfaces().size());
    EXPECT_EQ(65536, top.GetSurfaces()[0].GetSize());
    const std::uint8_t* pixels = top.GetSurfaces()[0].GetPixels();
    EXPECT_EQ(std::vector<std::uint8_t>(65536, 0),
              std::vector<std::uint8_t>(pixels, pixels + 65536))
        << "made zero-filled";
}

TEST(TextureLevels, TheRequestedCountEndsTheChain) {
    const render::_DynamicTextureData three(Desc(render::TexturePlain, 256, 64, 3));
    EXPECT_EQ((Dims{{256, 64}, {128, 32}, {64, 16}}), LevelDims(three));
    EXPECT_EQ(3, three.GetDesc().MipLevels);
    // Twenty levels are asked for but 4 x 2 reaches 1 x 1 after three, and the description then
    // reports the levels made, not the number requested.
    const render::_DynamicTextureData many(Desc(render::TexturePlain, 4, 2, 20));
    EXPECT_EQ((Dims{{4, 2}, {2, 1}, {1, 1}}), LevelDims(many)) << "never past 1 x 1";
    EXPECT_EQ(3, many.GetDesc().MipLevels);
}

TEST(TextureLevels, ACubeMapIsSquareWithSixFacesALevel) {
    // The height of 32 is overridden by the width, and the stored description is changed to match,
    // so 64 comes back from GetDesc.
    const render::_DynamicTextureData data(Desc(render::TextureCube, 64, 32, 0));
    EXPECT_EQ((Dims{{64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}),
              LevelDims(data));
    EXPECT_EQ(64, data.GetDesc().Height);
    EXPECT_EQ(7, data.GetDesc().MipLevels);
    for (const auto& level : data.GetLevels()) {
        ASSERT_EQ(6u, level.GetSurfaces().size());
        EXPECT_EQ(level.GetWidth() * level.GetWidth() * 4, level.GetSurfaces()[5].GetSize());
    }
}

TEST(TextureLevels, AVolumeHasASurfacePerSliceAndHalvesItsDepthToo) {
    // The depth of 8 needs four levels to reach 1, one more than the 4 x 2 slices need, so 1 x 1
    // appears twice and the chain ends only when all three sizes are 1.
    const render::_DynamicTextureData data(Desc(render::TextureVolume, 4, 2, 0, 1, 8));
    EXPECT_EQ((Dims{{4, 2}, {2, 1}, {1, 1}, {1, 1}}), LevelDims(data));
    std::vector<std::size_t> slices;
    for (const auto& level : data.GetLevels()) {
        slices.push_back(level.GetSurfaces().size());
    }
    EXPECT_EQ((std::vector<std::size_t>{8, 4, 2, 1}), slices);
}

TEST(TextureLevels, ProxiesAndEmptySizesHaveNoLevels) {
    // Type 7 is treated like a proxy, and one zero side is enough to stop the chain before its
    // first level. The level count stays 0 instead of becoming 1.
    for (const TextureDesc& desc : {Desc(render::TextureProxy, 8, 8, 0), Desc(7, 8, 8, 0),
                                    Desc(render::TexturePlain, 0, 8, 0)}) {
        const render::_DynamicTextureData data(desc);
        EXPECT_TRUE(data.GetLevels().empty());
        EXPECT_EQ(0, data.GetDesc().MipLevels);
    }
}

TEST(TextureLevels, CompressedLevelsAreLaidOutIn4x4Blocks) {
    struct Case {
        int format, width, height, pitch, size;
    };
    // DXT1 stores a 4 x 4 block in 8 bytes, DXT3 and DXT5 in 16, and partial blocks count as whole
    // ones. So 5 x 9 in DXT3 is 2 blocks across and 3 down: a pitch of 2 * 16 = 32 and a size of
    // 32 * 3 = 96. A 2 x 1 DXT1 level still takes one full block of 8 bytes.
    for (const Case& c :
         {Case{render::FormatDXT1, 8, 8, 16, 32}, Case{render::FormatDXT5, 8, 8, 32, 64},
          Case{render::FormatDXT1, 2, 1, 8, 8}, Case{render::FormatDXT3, 5, 9, 32, 96}}) {
        const render::_DynamicTextureData data(
            Desc(render::TexturePlain, c.width, c.height, 1, c.format));
        const auto& level = data.GetLevels().at(0);
        EXPECT_EQ(c.pitch, level.GetPitch()) << c.format << " " << c.width << "x" << c.height;
        EXPECT_EQ(c.size, level.GetSurfaces()[0].GetSize()) << c.format;
        EXPECT_NE(nullptr, level.GetSurfaces()[0].GetPixels());
    }
}

TEST(TextureLocks, SharedLocksAddUpAndExcludeAWriter) {
    render::_DynamicTextureData data(Desc(render::TexturePlain, 16, 16, 0));
    // A default selector picks the first surface of level 0, the one whose count is read below.
    const render::SurfaceSelector top;
    render::LockedSurface first = data.Lock(render::LockRead, top);
    render::LockedSurface second = data.Lock(render::LockRead, top);
    EXPECT_EQ(2, data.GetLevels()[0].GetSurfaces()[0].GetLockCount());
    try {
        data.Lock(render::LockWrite, top);
        FAIL() << "a writer while readers hold the surface";
    } catch (const render::TextureError& error) {
        EXPECT_EQ(render::TextureError::MultiLockForWrite, error.ErrorCode);
    }
    data.Unlock(first);
    // One reader is still left after the first unlock, which is enough to keep a writer out.
    EXPECT_THROW(data.Lock(render::LockWrite, top), render::TextureError);
    data.Unlock(second);
    // Reading the whole lock word, not just the count, shows that the two refused writers left no
    // trace in it either.
    EXPECT_EQ(0, data.GetLevels()[0].GetSurfaces()[0].GetLockWord());

    render::LockedSurface writer = data.Lock(render::LockWrite, top);
    EXPECT_THROW(data.Lock(render::LockRead, top), render::TextureError);
    // The caller marks its own record; the surface learns of the change only when Unlock receives
    // that record.
    writer.Modified = 1;
    data.Unlock(writer);
    EXPECT_TRUE(data.GetLevels()[0].GetSurfaces()[0].IsModified());
    EXPECT_NO_THROW(data.Unlock(writer)) << "an extra unlock changes nothing";
}

TEST(TextureLocks, ALockRecordDescribesTheSelectedSurface) {
    render::_DynamicTextureData cube(Desc(render::TextureCube, 8, 8, 0));
    // The first selector number is the mip level and the last the face. Level 1 of an 8 x 8 cube
    // is 4 texels wide, hence the pitch of 16.
    const render::LockedSurface face = cube.Lock(render::LockWrite, {1, 0, 5});
    EXPECT_EQ(1, face.MipLevel);
    EXPECT_EQ(5, face.Face);
    EXPECT_EQ(render::LockWrite, face.Mode);
    EXPECT_EQ(4, face.Width);
    EXPECT_EQ(16, face.Pitch);
    EXPECT_EQ(render::FormatA8R8G8B8, face.Format);
    // The record points straight into the surface's own memory, so writes through it need no
    // copying back.
    EXPECT_EQ(cube.GetLevels()[1].GetSurfaces()[5].GetPixels(), face.Pixels);
    EXPECT_EQ(0, cube.GetLevels()[1].GetSurfaces()[4].GetLockCount());
}

TEST(TextureLocks, ARegionLockPointsAtItsFirstTexel) {
    render::_DynamicTextureData data(Desc(render::TexturePlain, 256, 64, 1));
    // The bounds are left, top, right, bottom, with right and bottom exclusive: 24 - 8 = 16 wide
    // and 12 - 4 = 8 high.
    const render::LockedSurface region = data.LockRegion(render::LockWrite, 8, 4, 24, 12, {});
    EXPECT_EQ(16, region.Width);
    EXPECT_EQ(8, region.Height);
    // The pitch stays that of the whole level, because stepping down a row inside the region must
    // still skip the full 256 texels.
    EXPECT_EQ(1024, region.Pitch);
    // The offset is 8 texels of 4 bytes, 32, plus 4 rows of 1024.
    EXPECT_EQ(data.GetLevels()[0].GetSurfaces()[0].GetPixels() + 32 + 4 * 1024, region.Pixels);
    data.Unlock(region);
    EXPECT_EQ(0, data.GetLevels()[0].GetSurfaces()[0].GetLockCount());
}

TEST(TextureLocks, LocksOutsideTheTextureAreRefusedAndHoldNothing) {
    // With two levels, index 2 is the first one out of range; likewise a right edge of 17 is one
    // past the 16 texels.
    render::_DynamicTextureData data(Desc(render::TexturePlain, 16, 16, 2));
    struct Case {
        const char* what;
        std::function<void()> lock;
        std::int32_t code;
    };
    const std::vector<Case> cases = {
        {"level",
         [&] {
             data.Lock(render::LockRead, {2, 0, 0});
         },
         render::TextureError::DeviceLockError},
        {"mode 0", [&] { data.Lock(0, {}); }, render::TextureError::InvalidLockMode},
        {"mode 64", [&] { data.Lock(64, {}); }, render::TextureError::InvalidLockMode},
        {"past the right", [&] { data.LockRegion(render::LockRead, 8, 0, 17, 4, {}); },
         render::TextureError::DeviceLockError},
        {"upside down", [&] { data.LockRegion(render::LockRead, 0, 8, 4, 4, {}); },
         render::TextureError::DeviceLockError},
        {"negative", [&] { data.LockRegion(render::LockRead, -1, 0, 4, 4, {}); },
         render::TextureError::DeviceLockError},
    };
    for (const Case& c : cases) {
        try {
            c.lock();
            // ADD_FAILURE lets the loop go on, so one wrongly granted lock does not hide the
            // remaining cases.
            ADD_FAILURE() << c.what << " was locked";
        } catch (const render::TextureError& error) {
            EXPECT_EQ(c.code, error.ErrorCode) << c.what;
        }
    }
    EXPECT_EQ(0, data.GetLevels()[0].GetSurfaces()[0].GetLockWord());
}

TEST(TextureData, TheKindsAnswerTheirTests) {
    const render::TextureDataPtr null = render::GetNullTextureData();
    EXPECT_EQ(null, render::GetNullTextureData()) << "one shared object";
    EXPECT_FALSE(null->IsStatic() || null->IsDynamic() || null->IsRenderTarget() ||
                 null->IsShadowMap());
    EXPECT_EQ(TextureDesc(), null->GetDesc());
    EXPECT_EQ(51, null->GetDesc().Format);

    // Static data needs only the name: the test writes no such file, and the description keeps its
    // default values.
    const render::_StaticTextureData file(L"Textures/grass.dds");
    EXPECT_TRUE(file.IsStatic());
    EXPECT_EQ(L"Textures/grass.dds", file.GetName());
    EXPECT_EQ(TextureDesc(), file.GetDesc());

    // For a render target the fifth value, a volume's depth elsewhere, holds the depth format,
    // while the seventh stays the colour format.
    const TextureDesc shadow{render::TexturePlain, render::UsageShadowMap, 512, 256, 51, 1, 51};
    const render::_RenderTargetData target(shadow);
    EXPECT_TRUE(target.IsRenderTarget());
    EXPECT_TRUE(target.IsShadowMap());
    EXPECT_EQ(512, target.GetViewport().Width);
    // The factors derive from the size: z is 1 - 1/512 from the width, y is 1/256 from the height.
    EXPECT_FLOAT_EQ(511.0f / 512.0f, target.GetViewport().Factors.z);
    EXPECT_FLOAT_EQ(1.0f / 256.0f, target.GetViewport().Factors.y);
}

TEST(TextureData, DumpsGoToTheDebuggerOutput) {
    // The capture has to exist before the first dump, and the four dumps collect in one text, so
    // their order matters.
    engine_test::DebugOutputCapture output;
    render::GetNullTextureData()->Dump();
    render::_StaticTextureData(L"a.dds").Dump();
    render::_DynamicTextureData(Desc(render::TexturePlain, 2, 2, 1)).Dump();
    render::_RenderTargetData({render::TexturePlain, render::UsageRenderTarget, 8, 4, 42, 1, 33})
        .Dump();
    EXPECT_EQ(L"Basic Texture Data\n"
              L"Static Texture Data\nName=a.dds\n"
              L"Dynamic Texture Data\nName=\n"
              L"=Texture Desc:\nType:Plain (Standard) Texture\nUsage:Dynamic\n"
              L"Width:2\nHeight:2\nDepth:1\nMipLevels:1\nFormat:A8R8G8B8 (32 bits)\n"
              L"=End Texture Desc\n"
              L"RenderTarget Data\n"
              L"=Texture Desc:\nType:Plain (Standard) Texture\nUsage:RenderTarget\n"
              L"Width:8\nHeight:4\nMipLevels:1\nColorFormat:A16B16G16R16 (Floating 32 bits)\n"
              L"DepthFormat:D24(S8)\n=End Texture Desc\n",
              output.Text());
}

TEST(TextureFormats, TheTableGivesNamesSizesAndClasses) {
    EXPECT_EQ(L"A8R8G8B8 (32 bits)", render::GetFormatName(1));
    EXPECT_EQ(L"D32(S8)", render::GetFormatName(44));
    // Number 20 is a gap inside the table and 52 lies past its end; both give an empty name
    // instead of an error.
    EXPECT_EQ(L"", render::GetFormatName(20));
    EXPECT_EQ(L"", render::GetFormatName(52));
    // A 32-bit depth and an 8-bit stencil make 5 bytes.
    EXPECT_EQ(5, render::GetBytesPerTexel(44));
    EXPECT_EQ(16, render::GetBytesPerTexel(36));
    // A -1 is distinct from the 0 that numbers outside the table get.
    EXPECT_EQ(-1, render::GetBytesPerTexel(46));
    EXPECT_EQ(0, render::GetBytesPerTexel(52));
    EXPECT_EQ(0, render::GetBytesPerTexel(-1));
    // The depth formats are probed at both ends, 37 and 45, and just beyond at 46.
    EXPECT_TRUE(render::IsDepthFormat(37) && render::IsDepthFormat(45) &&
                !render::IsDepthFormat(46));
    EXPECT_TRUE(render::IsStencilFormat(41) && !render::IsStencilFormat(40));
    EXPECT_TRUE(render::IsCompressedFormat(50) && !render::IsCompressedFormat(51));
    EXPECT_TRUE(render::IsColorFormat(51) && render::IsColorFormat(21) &&
                !render::IsColorFormat(20) && !render::IsColorFormat(37));
    EXPECT_TRUE(render::IsDepthOrUndefinedFormat(51) && render::IsDepthOrUndefinedFormat(38) &&
                !render::IsDepthOrUndefinedFormat(1));
    EXPECT_EQ(L"Generic read error", render::GetTextureErrorText(1));
    EXPECT_EQ(L"Create device texture failed", render::GetTextureErrorText(9));
    EXPECT_EQ(L"", render::GetTextureErrorText(10));
}

TEST(TextureLock, ComparePixelsStopsAtTheFirstDifferentRow) {
    std::vector<std::uint8_t> a(16 * 4, 7), b = a;
    render::LockedSurface left;
    left.Width = 3;
    left.Height = 4;
    left.BytesPerTexel = 4;
    left.Pitch = 16; // 4 bytes of padding a row, never compared
    left.Pixels = a.data();
    // Copying the record keeps size and pitch equal, so only the pixel pointer differs.
    render::LockedSurface right = left;
    right.Pixels = b.data();
    // Three texels fill bytes 0 to 11 of a row, so byte 13 is padding and the images still count
    // as equal.
    b[13] = 0;
    render::PixelComparison result = render::ComparePixels(left, right);
    EXPECT_TRUE(result.Equal);
    EXPECT_EQ(4, result.RowsCompared);
    // Byte 18 falls in the first texel of the second row. The differing row is included in the
    // count, hence 2.
    b[16 + 2] = 0;
    result = render::ComparePixels(left, right);
    EXPECT_FALSE(result.Equal);
    EXPECT_EQ(2, result.RowsCompared);
    // Unequal pitches are refused before any row is looked at.
    right.Pitch = 12;
    result = render::ComparePixels(left, right);
    EXPECT_FALSE(result.Equal);
    EXPECT_EQ(0, result.RowsCompared);
}

// Builds the 4-byte magic and the 124-byte header of a DDS file, with everything but the given
// fields left zero.
std::string DDSHeader(std::uint32_t flags, std::uint32_t mipCount, std::uint32_t caps2) {
    std::string bytes(128, '\0');
    const auto put = [&](std::size_t offset, std::uint32_t value) {
        // Writes the low byte first whatever the host's byte order: 0x20000 becomes 00 00 02 00.
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<char>(value >> (8 * i));
    };
    std::memcpy(&bytes[0], "DDS ", 4);
    put(4, 124);
    put(8, flags);
    put(28, mipCount);
    put(112, caps2);
    return bytes;
}

TEST(DDSFile, TypeAndMipCountComeFromADDSHeader) {
    // Flag 0x20000 says the mip count field is valid; 0x200 marks a cube map and 0x200000 below a
    // volume.
    const std::string cube = DDSHeader(0x20000, 6, 0x200);
    EXPECT_EQ(render::TextureCube, render::GetDDSTextureType(cube.data(), cube.size()));
    EXPECT_EQ(6, render::GetDDSMipCount(cube.data(), cube.size()));
    const std::string volume = DDSHeader(0, 6, 0x200000);
    EXPECT_EQ(render::TextureVolume, render::GetDDSTextureType(volume.data(), volume.size()));
    EXPECT_EQ(1, render::GetDDSMipCount(volume.data(), volume.size())) << "no mip count flag";
    const std::string plain = DDSHeader(0x20000, 3, 0);
    EXPECT_EQ(render::TexturePlain, render::GetDDSTextureType(plain.data(), plain.size()));

    const std::string notDDS = "BM this is a bitmap";
    EXPECT_EQ(1, render::GetDDSMipCount(notDDS.data(), notDDS.size()));
    EXPECT_EQ(render::TexturePlain, render::GetDDSTextureType(notDDS.data(), notDDS.size()));
    EXPECT_EQ(1, render::GetDDSMipCount(cube.data(), 100)) << "a truncated header is no DDS file";
}

} // namespace
