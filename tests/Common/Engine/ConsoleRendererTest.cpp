/*
 * Runs the renderer that needs no display and checks the state it keeps: views, cursors, the
 * camera of the shadow pass, and the textures and effects it makes or loads. Each test builds its
 * own ConsoleRenderer, so ids and registries start afresh. Loaded resources are shared through a
 * registry under their names, while textures made from a description are listed there without one.
 * A resource leaves its registry when its last reference goes, and one that outlives the renderer
 * is detached from it.
 */
#include "Common/Engine/ConsoleRenderer.h"

#include <gtest/gtest.h>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/Engine/ConsoleEffect.h"
#include "Common/Engine/ConsoleTexture.h"
#include "Common/Engine/Light.h"
#include "Common/Engine/RenderErrors.h"
#include "Common/Engine/TextureError.h"
#include "EngineTestSupport.h"

namespace {

render::DisplaySettings Settings(int width, int height) {
    render::DisplaySettings settings;
    settings.Width = width;
    settings.Height = height;
    return settings;
}

TEST(ConsoleRenderer, InitMakesTheMainViewOfTheSettings) {
    render::ConsoleRenderer renderer;
    EXPECT_EQ(nullptr, renderer.GetViewport());
    EXPECT_EQ(render::TLParams(), renderer.GetTLParams()) << "no view, no factors";
    renderer.Init(nullptr, Settings(640, 480));
    EXPECT_TRUE(renderer.IsInitialized());
    EXPECT_EQ(0, renderer.GetMainView());
    EXPECT_EQ(0, renderer.GetSecondView());
    ASSERT_NE(nullptr, renderer.GetViewport());
    EXPECT_EQ(640, renderer.GetViewport()->Width);
    EXPECT_EQ(480, renderer.GetViewport()->Height);
    EXPECT_EQ(0.0f, renderer.GetViewport()->MinZ);
    EXPECT_EQ(1.0f, renderer.GetViewport()->MaxZ);
    // The first two factors are 1 / width and 1 / height, and the other two are 1 minus those: for
    // a width of 640, z is 1 - 1/640 = 639/640.
    const render::TLParams factors = renderer.GetTLParams();
    EXPECT_FLOAT_EQ(1.0f / 640, factors.x);
    EXPECT_FLOAT_EQ(1.0f / 480, factors.y);
    EXPECT_FLOAT_EQ(639.0f / 640, factors.z);
    EXPECT_FLOAT_EQ(479.0f / 480, factors.w);
}

TEST(ConsoleRenderer, ViewIdsAreReusedAndUnknownIdsChangeNothing) {
    render::ConsoleRenderer renderer;
    EXPECT_EQ(0, renderer.CreateView(nullptr, Settings(100, 50)));
    EXPECT_EQ(1, renderer.CreateView(nullptr, Settings(200, 100)));
    // Freeing id 0 makes it the next one given out, ahead of 2, and a screenshot view draws on the
    // same ids as the other views.
    renderer.DestroyView(0);
    EXPECT_EQ(0, renderer.CreateScreenShotView(nullptr, Settings(300, 150)));
    EXPECT_EQ(2, renderer.CreateView(nullptr, Settings(1, 1)));

    // SelectView returns the view that was current before the call. For the unknown id 7 it
    // returns 1 and view 1 stays selected.
    EXPECT_EQ(0, renderer.SelectView(1, true));
    EXPECT_EQ(200, renderer.GetViewport()->Width);
    EXPECT_EQ(1, renderer.SelectView(7, true));
    EXPECT_EQ(1, renderer.GetCurrentView());
    EXPECT_EQ(200, renderer.GetViewport()->Width);

    // Resizing the current view shows at once in its viewport and factors: a height of 10 gives w
    // = 1 - 1/10 = 0.9. The unknown id 9 is ignored.
    renderer.ResizeView(1, 20, 10);
    renderer.ResizeView(9, 20, 10);
    EXPECT_EQ(20, renderer.GetViewport()->Width);
    EXPECT_FLOAT_EQ(0.9f, renderer.GetTLParams().w);

    renderer.DestroyView(1);
    EXPECT_EQ(nullptr, renderer.GetViewport()) << "the current view went with its record";
    // Destroying an id that is already gone does nothing.
    renderer.DestroyView(1);
}

TEST(ConsoleRenderer, CursorsAreRegisteredSelectedAndForgotten) {
    render::ConsoleRenderer renderer;
    EXPECT_TRUE(renderer.RegisterCursor(5, render::CursorDesc()));
    // An id that is taken is refused.
    EXPECT_FALSE(renderer.RegisterCursor(5, render::CursorDesc()));
    EXPECT_FALSE(renderer.HasCursor());
    // SetCursor returns the cursor selected before the call, with -1 for none. An unregistered id
    // leaves the selection as it is, so asking for 9 below returns 5 and keeps 5.
    EXPECT_EQ(-1, renderer.SetCursor(5));
    EXPECT_TRUE(renderer.HasCursor());
    EXPECT_EQ(5, renderer.SetCursor(9)) << "9 is not registered";
    EXPECT_EQ(5, renderer.GetCurrentCursor());
    // Unregistering the selected cursor also clears the selection, so no id without a record stays
    // current.
    EXPECT_TRUE(renderer.UnregisterCursor(5));
    EXPECT_EQ(-1, renderer.GetCurrentCursor());
    EXPECT_FALSE(renderer.UnregisterCursor(5));
    // ShowCursor returns the visibility before the call: hidden at first, then shown by this very
    // line.
    EXPECT_FALSE(renderer.ShowCursor(true));
    EXPECT_TRUE(renderer.ShowCursor(false));
}

TEST(ConsoleRenderer, AnswersWhatItCanWithoutADisplay) {
    render::ConsoleRenderer renderer;
    EXPECT_TRUE(renderer.IsWindowed());
    EXPECT_EQ(2, renderer.GetDetailLevel());
    // The detail level is fixed: setting it is accepted and has no effect.
    renderer.SetDetailLevel(0);
    EXPECT_EQ(2, renderer.GetDetailLevel());
    EXPECT_EQ(7, renderer.ToApiBlend(7));
    EXPECT_EQ(0, renderer.ToApiCullMode(3));
    EXPECT_TRUE(renderer.IsTextureFormatSupported(46) && renderer.IsFormatSupportedForUsage(1) &&
                renderer.Reserved45(1) && renderer.Reserved48(1));

    render::TexturePtr texture(new render::Texture());
    // Even a texture without a description reads back as one A8R8G8B8 texel, so callers get valid
    // pixels to look at. The reference count is checked next because the texture is passed by
    // pointer and the call must not keep a reference.
    render::LockedSurface pixel = renderer.LockARGB(texture, nullptr, -1, -1, 2, {});
    EXPECT_EQ(1, texture->GetRefCount());
    EXPECT_EQ(1, pixel.Width);
    EXPECT_EQ(1, pixel.Height);
    EXPECT_EQ(4, pixel.Pitch);
    EXPECT_EQ(render::FormatA8R8G8B8, pixel.Format);
    ASSERT_NE(nullptr, pixel.Pixels);
    // The four bytes are joined with OR, so the result is 0 only if each of them is.
    EXPECT_EQ(0u, pixel.Pixels[0] | pixel.Pixels[1] | pixel.Pixels[2] | pixel.Pixels[3])
        << "the read-back pixel is zeroed";
    // The caller gives the pixels back through FreePixelData, which also clears the pointer in the
    // surface.
    render::FreePixelData(pixel);
    EXPECT_EQ(nullptr, pixel.Pixels);
}

TEST(ConsoleRenderer, TheShadowPassLooksThroughTheLight) {
    render::ConsoleRenderer renderer;
    render::Camera camera;
    render::DirLight sun;
    // An ordinary camera is set on purpose: during the shadow pass it must not be used, so without
    // a light GetCamera gives null and does not fall back on it.
    renderer.SetCamera(&camera);
    renderer.BeginShadowMap({});
    EXPECT_EQ(nullptr, renderer.GetCamera()) << "no light, no camera";
    EXPECT_EQ(unsigned(render::Renderer::ShadowPass), renderer.GetRenderModeFlags());
    renderer.SetLightCamera(&sun);
    renderer.BeginShadowMap({});
    // The cast gives the address of the light's Camera part, which is what GetCamera returns.
    EXPECT_EQ(static_cast<render::Camera*>(&sun), renderer.GetCamera());
    renderer.EndShadowMap();
    EXPECT_EQ(0u, renderer.GetRenderModeFlags());
}

TEST(ConsoleRenderer, TexturesOfAFileAreSharedByTheirFullName) {
    engine_test::DiskFolder folder;
    // The length is given because the text contains a zero byte; without it the string would end
    // after "TGA".
    folder.Write("a.tga", std::string("TGA\0bytes", 9));
    render::ConsoleRenderer renderer;
    const render::TextureDataPtr data(new render::_StaticTextureData(L"a.tga"));
    const render::TextureImplPtr first = renderer.LoadTextureImpl(L"a.tga", data, folder.Context());
    const render::TextureImplPtr second =
        renderer.LoadTextureImpl(L"a.tga", data, folder.Context());
    EXPECT_EQ(first, second);
    // The registry key is the full path and not the name passed in, so Find has to be given the
    // implementation's own name.
    EXPECT_EQ(folder.Context().GetFullPath(poly::PolyPath(L"a.tga")), first->GetName());
    EXPECT_EQ(first.get(), renderer.GetTextureRegistry().Find(first->GetName()));

    const render::TextureDesc desc = first->GetDesc();
    // A loaded file is not decoded. It is described as a single texel of FormatRawFile, and that
    // texel is as wide as the file, so both the texel size and the pitch are 9 for these 9 bytes.
    EXPECT_EQ((render::TextureDesc{1, 0, 1, 1, 1, 1, render::FormatRawFile}), desc);
    const render::LockedSurface bytes = first->Lock(render::LockRead, {});
    EXPECT_EQ(9, bytes.BytesPerTexel);
    EXPECT_EQ(9, bytes.Pitch);
    EXPECT_EQ(std::string("TGA\0bytes", 9),
              std::string(reinterpret_cast<const char*>(bytes.Pixels), 9));
    // Locking a region of such a texture is refused, though the region asked for is the whole 1 x
    // 1 surface.
    EXPECT_THROW(first->LockRegion(render::LockRead, 0, 0, 1, 1, {}), common::failure);
}

TEST(ConsoleRenderer, AFileThatCannotBeReadIsATextureError) {
    engine_test::DiskFolder folder;
    render::ConsoleRenderer renderer;
    try {
        renderer.LoadTextureImpl(L"none.tga", new render::_StaticTextureData(L"none.tga"),
                                 folder.Context());
        FAIL() << "loaded a missing file";
    } catch (const render::TextureError& error) {
        EXPECT_EQ(render::TextureError::GenericReadError, error.ErrorCode);
    }
    // The failed load must leave no entry behind, or a later load of the same name could find it.
    EXPECT_TRUE(renderer.GetTextureRegistry().GetNamed().empty());
}

TEST(ConsoleRenderer, TexturesOfADescriptionByUsage) {
    render::ConsoleRenderer renderer;
    // The description asks for three levels, and the console texture keeps one.
    const render::TextureDesc plain{1, render::UsageStatic, 8, 4, 1, 3, render::FormatR5G6B5};
    const render::TextureImplPtr made = renderer.CreateTextureImpl(plain, nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(1, made->GetDesc().MipLevels) << "one level is kept";
    const render::LockedSurface surface = made->Lock(render::LockWrite, {});
    // A row is 8 texels of 2 bytes each.
    EXPECT_EQ(16, surface.Pitch);
    EXPECT_EQ(2, surface.BytesPerTexel);
    EXPECT_EQ(1u, renderer.GetTextureRegistry().GetUnnamed().size()) << "made, not named";

    render::TextureDesc depth = plain;
    depth.Usage = render::UsageDepthStencil;
    // Depth-stencil usage and the proxy type give a null pointer and not an exception, so callers
    // have to test the result.
    EXPECT_FALSE(renderer.CreateTextureImpl(depth, nullptr));
    render::TextureDesc proxy = plain;
    proxy.Type = render::TextureProxy;
    EXPECT_FALSE(renderer.CreateTextureImpl(proxy, nullptr));

    const render::TextureDesc compressed{1, render::UsageStatic, 8, 8, 1, 1, render::FormatDXT5};
    const render::LockedSurface blocks =
        renderer.CreateTextureImpl(compressed, nullptr)->Lock(render::LockRead, {});
    // Two DXT5 blocks of 16 bytes cover a width of 8.
    EXPECT_EQ(32, blocks.Pitch) << "a row of 4 x 4 blocks";
    EXPECT_NE(nullptr, blocks.Pixels);
}

TEST(ConsoleRenderer, DynamicTexturesLockTheirDataAndGiveTheLocksBack) {
    render::ConsoleRenderer renderer;
    const render::TextureDesc desc{1, render::UsageDynamic, 4, 4, 1, 1, 1};
    const boost::intrusive_ptr<render::_DynamicTextureData> data(
        new render::_DynamicTextureData(desc));
    const render::TextureImplPtr impl = renderer.CreateTextureImpl(desc, data);
    // The second round fails if the first did not give its lock back properly. Both rounds must
    // return the data's own pixel buffer and not a copy.
    for (int round = 0; round < 2; ++round) {
        render::LockedSurface surface = impl->Lock(render::LockWrite, {});
        EXPECT_EQ(data->GetLevels()[0].GetSurfaces()[0].GetPixels(), surface.Pixels);
        impl->Unlock(surface);
    }
    EXPECT_EQ(0, data->GetLevels()[0].GetSurfaces()[0].GetLockCount());
}

TEST(ConsoleRenderer, ResourcesLeaveTheirRegistriesAndOutliveTheRenderer) {
    render::TextureImplPtr survivor;
    {
        // Two lifetimes are covered: the resources of the inner block die while the renderer is
        // alive and must take themselves off its registries, while the survivor is still held when
        // the renderer goes.
        render::ConsoleRenderer renderer;
        {
            const render::TextureImplPtr gone =
                renderer.CreateTextureImpl({1, render::UsageStatic, 2, 2, 1, 1, 1}, nullptr);
            const render::EffectImplPtr effect = renderer.LoadEffectImpl(L"Effects/gone");
        }
        EXPECT_TRUE(renderer.GetTextureRegistry().GetUnnamed().empty());
        EXPECT_TRUE(renderer.GetEffectRegistry().GetNamed().empty());
        survivor = renderer.CreateTextureImpl({1, render::UsageStatic, 2, 2, 1, 1, 1}, nullptr);
    }
    // The renderer has cleared the survivor's link to its registry, so releasing it later does not
    // touch a destroyed object.
    EXPECT_EQ(nullptr, survivor->GetRegistry());
    survivor.reset(); // reaches no registry (the sanitizers see it if it does)
}

TEST(ConsoleRenderer, EffectsAreSharedByNameAndDrawNoPass) {
    render::ConsoleRenderer renderer;
    const render::EffectImplPtr effect = renderer.LoadEffectImpl(L"Effects/Coloring");
    EXPECT_EQ(effect, renderer.LoadEffectImpl(L"Effects/Coloring"));
    EXPECT_NE(effect, renderer.LoadEffectImpl(L"Effects/vertexcolor"));
    EXPECT_EQ(L"Effects/Coloring", effect->GetName());
    // Begin reports 0 passes, so a caller that loops over them draws nothing.
    EXPECT_EQ(0, effect->Begin());
    EXPECT_EQ(0, effect->GetTechniqueByName(L"T"));
    // Lookups by name succeed for any name tried here: techniques give 0, parameters give 1, and
    // HasParameter is true. Code that asks for a parameter can therefore run without a real
    // effect.
    EXPECT_EQ(1, effect->GetParameterByName(L"vColor"));
    EXPECT_TRUE(effect->HasParameter(L"anything"));
    EXPECT_EQ(L"", effect->GetParameterInfo(L"vColor"));
    std::vector<std::wstring> names;
    effect->GetTechniqueNames(names);
    EXPECT_TRUE(names.empty());
    render::TexturePtr texture(new render::Texture());
    effect->SetTexture(1, texture);
    // The count is still 1, so the effect has kept no reference to the texture it was given.
    EXPECT_EQ(1, texture->GetRefCount());
    EXPECT_NO_THROW(effect->SetMatrix(1, math::mat4x4()));
    // Not every call is answered quietly: looking up a pass by name throws NotRealized.
    EXPECT_THROW(effect->GetPassByName(0, L"P"), render::NotRealized);
}

} // namespace
