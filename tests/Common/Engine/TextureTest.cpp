/*
 * Checks how a Texture pairs its data with the implementation a renderer makes for it. A texture
 * starts from a name, a file in a DiskFolder or a description, and its constructor already asks
 * the renderer for an implementation. A ProcessRenderer therefore has to be alive before the
 * texture is built, except where the test is about its absence; Recreate repeats the request
 * later.
 */
#include "Common/Engine/Texture.h"

#include <gtest/gtest.h>

#include "Common/Engine/ConsoleTexture.h"
#include "Common/Engine/TextureError.h"
#include "EngineTestSupport.h"

namespace {

using render::TextureDesc;

TEST(Texture, AnEmptyNameGivesTheNullDataAndNoImplementation) {
    engine_test::ProcessRenderer renderer;
    for (const render::TexturePtr& texture : {render::TexturePtr(new render::Texture()),
                                              render::TexturePtr(new render::Texture(L""))}) {
        EXPECT_EQ(render::GetNullTextureData(), texture->GetData());
        EXPECT_FALSE(texture->GetImpl());
        EXPECT_EQ(TextureDesc(), texture->GetDescription());
        EXPECT_EQ(51, texture->GetDescription().Format);
        texture->Recreate();
        EXPECT_FALSE(texture->GetImpl()) << "the null data never gets an implementation";
    }
}

TEST(Texture, AFileOfTheFolderIsLoadedThroughTheRenderer) {
    engine_test::ProcessRenderer renderer;
    engine_test::DiskFolder folder;
    folder.Write("grass.dds", "DDS bytes");
    const render::TexturePtr texture(new render::Texture(L"grass.dds", folder.Context()));
    ASSERT_TRUE(texture->GetImpl());
    EXPECT_EQ(render::FormatRawFile, texture->GetDescription().Format);
    EXPECT_EQ(L"grass.dds", texture->GetData()->GetName());
    // The texture and its implementation hold the same data object, so a pointer comparison is
    // enough.
    EXPECT_EQ(texture->GetData(), texture->GetImpl()->GetData()) << "the implementation's data";

    // A second handle on the same file gets the existing implementation rather than a new one.
    const render::TexturePtr again(new render::Texture(L"grass.dds", folder.Context()));
    EXPECT_EQ(texture->GetImpl(), again->GetImpl()) << "one implementation per file";
}

TEST(Texture, AMissingFileOrAFailedCreationLeavesNoImplementation) {
    engine_test::ProcessRenderer renderer;
    engine_test::DiskFolder folder;
    const render::TexturePtr missing(new render::Texture(L"none.dds", folder.Context()));
    EXPECT_FALSE(missing->GetImpl());
    EXPECT_TRUE(missing->GetData()->IsStatic()) << "the data stays to try again";

    folder.Write("grass.dds", "DDS bytes");
    // Unlike the default creation mode above, Fail also drops the data, so nothing is left to
    // recreate from.
    const render::TexturePtr failed(
        new render::Texture(L"grass.dds", folder.Context(), render::TextureCreation::Fail));
    EXPECT_FALSE(failed->GetImpl());
    EXPECT_FALSE(failed->GetData());
}

TEST(Texture, ADescriptionMakesTheDataOfItsUsage) {
    engine_test::ProcessRenderer renderer;
    struct Case {
        std::int32_t type, usage;
        bool data, impl;
        const char* kind;
    };
    // The two flags differ only for the proxy: it gets data but no implementation. Depth stencil
    // usage gets neither.
    for (const Case& c : {Case{1, render::UsageStatic, true, true, "static"},
                          Case{1, render::UsageDynamic, true, true, "dynamic"},
                          Case{1, render::UsageRenderTarget, true, true, "render target"},
                          Case{1, render::UsageShadowMap, true, true, "shadow map"},
                          Case{1, render::UsageDepthStencil, false, false, "depth stencil"},
                          Case{0, render::UsageDynamic, true, false, "proxy"}}) {
        const render::TexturePtr texture(
            new render::Texture(TextureDesc{c.type, c.usage, 16, 8, 1, 0, 1}));
        EXPECT_EQ(c.data, bool(texture->GetData())) << c.kind;
        EXPECT_EQ(c.impl, bool(texture->GetImpl())) << c.kind;
    }
    const render::TexturePtr target(
        new render::Texture(TextureDesc{1, render::UsageShadowMap, 16, 8, 51, 1, 51}));
    EXPECT_TRUE(target->GetData()->IsShadowMap());
    EXPECT_EQ(L"", target->GetImpl()->GetName()) << "render targets have no name";
}

TEST(Texture, WithoutARendererTheDataWaitsForOne) {
    // Built before any renderer exists, on purpose: the data is kept, and Recreate can use it once
    // a renderer is there.
    const render::TexturePtr texture(
        new render::Texture(TextureDesc{1, render::UsageDynamic, 4, 4, 1, 1, 1}));
    EXPECT_FALSE(texture->GetImpl());
    engine_test::ProcessRenderer renderer;
    texture->Recreate();
    EXPECT_TRUE(texture->GetImpl());
}

TEST(Texture, ATextureTooLargeToHoldIsLeftWithoutData) {
    engine_test::ProcessRenderer renderer;
    // Format 36 takes 16 bytes a texel, so 65536 * 65536 * 16 is 64 GiB. The constructor does not
    // let the failure out; it leaves the data empty, and without data there is no implementation.
    const render::TexturePtr texture(
        new render::Texture(TextureDesc{1, render::UsageDynamic, 65536, 65536, 1, 1, 36}));
    EXPECT_FALSE(texture->GetData());
    EXPECT_FALSE(texture->GetImpl());
}

} // namespace
