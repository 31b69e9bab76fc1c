// The sea's effects: the water textures in their order, the per-frame values at each detail
// and with deferred lighting, the generated bump map and the surf instances' merging.
#include <cstring>
#include <string>
#include <vector>

#include "Common/Engine/Light.h"
#include "Common/Engine/StandardEffectSupport.h"
#include "Common/Engine/SurfEffect.h"
#include "Common/Engine/WaterEffect.h"
#include "Common/Engine/d3dEffect.h"
#include "D3DTextureTestSupport.h"
#include "Platform/D3DX9/FakeD3DX9.h"
#include "SeaEffectFiles.h"

namespace {

using namespace platform;
using namespace render;
using d3d_test::DdsFile;
using d3d_test::PutWord;

// A BMP of width x height 24-bit texels whose blue bytes are the heights, row by row from the
// top.
std::string HeightImage(std::int32_t width, const std::vector<std::uint8_t>& heights) {
    // The height follows from the number of heights, so width has to divide it evenly.
    const auto height = static_cast<std::int32_t>(heights.size()) / width;
    // BMP rows are padded to a multiple of 4 bytes: 2 texels take 6 bytes and are stored as 8, 3
    // take 9 and are stored as 12.
    const std::int32_t stride = (width * 3 + 3) / 4 * 4;
    std::string bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The texels start at byte 54, after the 14-byte file header and the 40-byte info header.
    PutWord(bytes, 10, 54);
    PutWord(bytes, 14, 40);
    PutWord(bytes, 18, static_cast<std::uint32_t>(width));
    PutWord(bytes, 22, static_cast<std::uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = 24;
    // A positive BMP height means the bottom row is stored first, so the rows are written in
    // reverse.
    for (std::int32_t row = height - 1; row >= 0; --row) {
        std::string line(static_cast<std::size_t>(stride), '\0');
        for (std::int32_t column = 0; column < width; ++column)
            line[static_cast<std::size_t>(3 * column)] =
                static_cast<char>(heights[row * width + column]);
        bytes += line;
    }
    return bytes;
}

// A renderer whose graphics detail can be the lowest.
class DetailRenderer : public d3dRender::d3dRenderer {
public:
    // The test calls this after its water effect is built and expects the next Begin to follow the
    // new detail.
    void SetLowestDetail() { detailMacroIndex_ = 0; }
};

class WaterEffectTest : public d3d_test::InstalledRendererTest {
protected:
    // The base SetUp goes first; all textures must be on disk and mounted before MakeWater,
    // because creating the effect loads them.
    void SetUp() override {
        InstalledRendererTest::SetUp();
        WriteEffect("Water.fx", engine_test::kWaterEffectFile);
        WriteEffect("surf.fx", engine_test::kSurfEffectFile);
        // 0x200 marks a cube map and 0xFC00 sets the bits of all six faces.
        WriteWater("oceanY.dds", DdsFile(2, 2, 0xFF0000FF, 0x200 | 0xFC00));
        WriteWater("waterbump8.bmp", HeightImage(2, {0, 100, 200, 50}));
        WriteWater("WaterDepthColor3.tga", Targa());
        WriteWater("wasser.dds", DdsFile(4, 4, 0xFF00FF00));
        const poly::MountEntry water{L"WaterTextures/", L"WaterTextures/"};
        poly::MountList(&water, &water + 1, common::FromUtf8(dir_.Path().string()) + L"/");
    }
    void WriteWater(const std::string& name, const std::string& bytes) {
        testing_support::WriteFileBytes(dir_ / ("WaterTextures/" + name), bytes);
    }
    // A Targa file of one 24-bit texel: an 18-byte header, then three bytes of 0x40.
    static std::string Targa() {
        std::string bytes(18, '\0');
        bytes[2] = 2;  // true colour
        bytes[12] = 1; // 1 x 1
        bytes[14] = 1;
        bytes[16] = 24;
        return bytes + std::string(3, '\x40');
    }
    WaterEffectPtr MakeWater(d3dRender::d3dRenderer& renderer) {
        return new WaterEffect(renderer.LoadEffectImpl(L"Effects/Water"));
    }
    // Reaches the fake behind an effect so a test can read the values set on it. The casts are to
    // references, so an implementation of another kind throws instead of giving null.
    static FakeEffect& Fake(const BasicEffect& effect) {
        return dynamic_cast<FakeEffect&>(*GetFakeEffectOf(effect));
    }
    static ID3DXEffect* GetFakeEffectOf(const BasicEffect& effect);
};

ID3DXEffect* WaterEffectTest::GetFakeEffectOf(const BasicEffect& effect) {
    return dynamic_cast<d3dRender::d3dEffect&>(*effect.GetImpl()).GetD3DEffect();
}

TEST_F(WaterEffectTest, TexturesLoadInTheirOrder) {
    d3dRender::d3dRenderer& renderer = Install();
    // Drops what installing the renderer recorded, so the creations listed below belong to the
    // water effect alone.
    InstalledDevice().ClearJournal();
    WaterEffectPtr water = MakeWater(renderer);
    std::vector<std::string> made;
    for (const std::string& line : InstalledDevice().Journal()) {
        if (line.rfind("CreateTexture(", 0) == 0 || line.rfind("CreateCubeTexture(", 0) == 0) {
            made.push_back(line);
        }
    }
    // The cube, the height image, the bump map (V8U8, a dynamic texture), the gradient, the
    // low-detail bump.
    ASSERT_EQ(5u, made.size()) << ::testing::PrintToString(made);
    EXPECT_EQ(0u, made[0].rfind("CreateCubeTexture", 0));
    // Direct3D 9 numbers V8U8 as 60, and the format is looked for in the third creation, after the
    // cube and the height image.
    EXPECT_NE(std::string::npos, made[2].find(", 60, ")) << made[2];
    EXPECT_EQ(TextureCube, water->GetReflection()->GetDescription().Type);
    // Only wasser.dds is 4 texels wide, which tells it from the other textures.
    EXPECT_EQ(4, water->GetLowDetailBump()->GetDescription().Width);
    EXPECT_EQ(FormatV8U8, water->GetBumpMap()->GetDescription().Format);
    EXPECT_TRUE(water->GetGradient()->GetImpl());
}

TEST_F(WaterEffectTest, FrameValuesFollowTheDetailAndDeferredLighting) {
    DetailRenderer& renderer = Install<DetailRenderer>();
    WaterEffectPtr water = MakeWater(renderer);
    DirLight light;
    light.Dir = math::vec3(0.0f, -1.0f, 0.0f);
    light.Diffuse = math::color4(0.5f, 0.25f, 1.0f, 1.0f);
    // The renderer is handed the address of a local, so the last line of the test sets it back to
    // null before light goes out of scope.
    renderer.SetLightCamera(&light);
    FakeEffect& fake = Fake(*water);

    water->Begin();
    water->End();
    EXPECT_EQ((std::vector<float>{0.03f, -0.01f, -0.025f, -0.005f}), fake.Floats("vBumpSpeed"));
    EXPECT_EQ((std::vector<float>{0.0f, 0.01f, 0.01f, 0.0f}), fake.Floats("vParams"));
    EXPECT_EQ((std::vector<float>{0.0f, -1.0f, 0.0f, 0.001f}), fake.Floats("vLightDir"));
    // The colour's alpha is not passed on: only three floats arrive.
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f, 1.0f}), fake.Floats("cLightDiffuse"));
    EXPECT_EQ(renderer.ResolveTexture(water->GetReflection()), fake.Texture("tCubeEnvMap"));
    EXPECT_EQ(renderer.ResolveTexture(water->GetBumpMap()), fake.Texture("tBumpTex"));

    // The lowest detail: the low-detail bump, no reflection and no speeds.
    DetailRenderer* low = &renderer;
    low->SetLowestDetail();
    // The check for absent names below reads the journal, so the first frame's calls have to go
    // first.
    fake.ClearJournal();
    water->Begin();
    water->End();
    EXPECT_EQ(renderer.ResolveTexture(water->GetLowDetailBump()), fake.Texture("tBumpTex"));
    for (const std::string& line : fake.Journal()) {
        EXPECT_EQ(std::string::npos, line.find("tCubeEnvMap")) << line;
        EXPECT_EQ(std::string::npos, line.find("vBumpSpeed")) << line;
    }

    // Deferred lighting: the technique and the camera only.
    renderer.SetRenderModeFlags(Renderer::DeferredLighting);
    fake.ClearJournal();
    water->Begin();
    water->End();
    std::vector<std::string> set;
    for (const std::string& line : fake.Journal()) {
        // Keeps only the setters, since Begin and End put other calls in the journal too.
        if (line.rfind("Set", 0) == 0) set.push_back(line);
    }
    ASSERT_EQ(2u, set.size()) << ::testing::PrintToString(fake.Journal());
    EXPECT_EQ(0u, set[0].rfind("SetTechnique"));
    EXPECT_NE(std::string::npos, set[1].find("matViewProj"));
    renderer.SetLightCamera(nullptr);
}

TEST_F(WaterEffectTest, BumpMapOfHalvedWrappedDifferences) {
    Install();
    // Reads a bump map back as signed bytes, two for each texel, hence Width * 2. Rows are reached
    // by Pitch, which may exceed that, and the bytes are copied out before the unlock.
    auto bytes = [](const TexturePtr& bump) {
        LockedSurface texels = bump->GetImpl()->Lock(LockRead, SurfaceSelector());
        std::vector<std::int8_t> out;
        for (std::int32_t y = 0; y < texels.Height; ++y) {
            for (std::int32_t x = 0; x < texels.Width * 2; ++x)
                out.push_back(static_cast<std::int8_t>(texels.Pixels[y * texels.Pitch + x]));
        }
        bump->GetImpl()->Unlock(texels);
        return out;
    };
    // 2 x 2: both neighbours of every texel are the same texel.
    EXPECT_EQ(std::vector<std::int8_t>(8, 0),
              bytes(CreateBumpMap(L"WaterTextures/waterbump8.bmp")));
    // 3 x 2, not square: 10 20 40 / 80 160 250.
    WriteWater("wide.bmp", HeightImage(3, {10, 20, 40, 80, 160, 250}));
    const TexturePtr wide = CreateBumpMap(L"WaterTextures/wide.bmp");
    EXPECT_EQ(3, wide->GetDescription().Width);
    EXPECT_EQ(2, wide->GetDescription().Height);
    // Each texel has two bytes: half of left minus right, then half the vertical difference, with
    // neighbours wrapping at the edges. The first texel's left neighbour is 40 and its right one
    // 20, giving 10. With only two rows the neighbours above and below are the same, so every
    // second byte is 0. Halving keeps even a difference of 255 inside a signed byte.
    const std::vector<std::int8_t> expected = {
        (40 - 20) / 2,  (80 - 80) / 2,   (10 - 40) / 2,   (160 - 160) / 2,
        (20 - 10) / 2,  (250 - 250) / 2, (250 - 160) / 2, (10 - 10) / 2,
        (80 - 250) / 2, (20 - 20) / 2,   (160 - 80) / 2,  (40 - 40) / 2,
    };
    EXPECT_EQ(expected, bytes(wide));
    // A missing image: one line naming it and a flat 1 x 1 map.
    d3d_test::LogCapture log;
    // The capture starts before this call, so the log holds just what the missing image causes.
    // The result is still a usable texture, not null.
    const TexturePtr flat = CreateBumpMap(L"WaterTextures/missing.bmp");
    EXPECT_EQ(1, flat->GetDescription().Width);
    EXPECT_EQ(std::vector<std::int8_t>(2, 0), bytes(flat));
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("WaterTextures/missing.bmp"));
}

TEST_F(WaterEffectTest, SurfInstancesMergeBySharedCreationData) {
    d3dRender::d3dRenderer& renderer = Install();
    SurfEffectPtr surf(new SurfEffect(renderer.LoadEffectImpl(L"Effects/surf")));
    SurfEffectInstance a(surf);
    SurfEffectInstance b(surf);
    // Two separate handles are made for one file, because Equals is meant to look past the handle
    // to the shared data.
    a.Texture = new Texture(L"WaterTextures/wasser.dds");
    b.Texture = new Texture(L"WaterTextures/wasser.dds");
    ASSERT_NE(a.Texture, b.Texture);
    EXPECT_TRUE(a.Equals(0, b)) << "two handles of one file share their data";
    EXPECT_TRUE(a.Equals(3, b));
    b.Texture = new Texture(L"WaterTextures/oceanY.dds");
    EXPECT_FALSE(a.Equals(0, b));
    // One missing texture makes the instances unequal and must not be dereferenced.
    b.Texture = nullptr;
    EXPECT_FALSE(a.Equals(0, b));
    // Only pass 0 is asked to merge; pass 1 keeps its items apart although Equals may hold.
    EXPECT_EQ(kMergedInstances, a.PassType(0));
    EXPECT_EQ(kSeparateDrawItems, a.PassType(1));
    // The time has to be set before Begin, which hands both numbers to the effect as one vTime
    // value.
    surf->SetTime(1.5f, 2.0f);
    surf->Begin();
    surf->End();
    EXPECT_EQ((std::vector<float>{1.5f, 2.0f}), Fake(*surf).Floats("vTime"));
    WaterEffectInstance water(MakeWater(renderer));
    // The water instance answers true even for a surf instance, but its pass 0 is drawn as
    // separate items.
    EXPECT_TRUE(water.Equals(2, a));
    EXPECT_EQ(kSeparateDrawItems, water.PassType(0));
}

} // namespace
