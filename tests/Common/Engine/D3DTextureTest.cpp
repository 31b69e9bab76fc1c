// The Direct3D textures: creation by usage and type, files and their reloads, locks, dynamic
// uploads, device loss, render targets and shadow maps, read-back and image files.
#include <cstring>
#include <string>
#include <vector>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/PolyContext_Impl_CRT.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/TextureError.h"
#include "Common/Engine/d3dFormats.h"
#include "Common/Engine/d3dRenderTarget.h"
#include "Common/Engine/d3dTexture.h"
#include "D3DTextureTestSupport.h"
#include "EngineTestSupport.h"
#include "Platform/D3DX9/FakeD3DX9.h"
#include "Platform/Win32/DebugOutput.h"

namespace {

using namespace platform;
using namespace render;
using namespace render::d3dRender;

using d3d_test::DdsFile;
using d3d_test::FirstTexel;
using d3d_test::PutWord;
using engine_test::TextureDescOf;
using D3DTextureTest = d3d_test::InstalledRendererTest;

// Walks codes 0 to 51 and asks that each code with a Direct3D format comes back from it unchanged.
// Codes 20, 44 and 51 have none, so the round trip is skipped for them: D3DFMT_UNKNOWN could not
// say which code it came from.
TEST_F(D3DTextureTest, FormatCodesTranslateBothWays) {
    for (std::int32_t code = 0; code < 52; ++code) {
        const D3DFORMAT format = ToD3DFormat(code);
        if (code == 20 || code == 44 || code == 51) {
            EXPECT_EQ(D3DFMT_UNKNOWN, format) << code;
            continue;
        }
        EXPECT_NE(D3DFMT_UNKNOWN, format) << code;
        EXPECT_EQ(code, FromD3DFormat(format)) << code;
    }
    EXPECT_EQ(D3DFMT_V8U8, ToD3DFormat(28));
    EXPECT_EQ(D3DFMT_D24S8, ToD3DFormat(42));
    // This pair runs one way only: A8 comes back as 51, while 51 gives D3DFMT_UNKNOWN in the loop,
    // so the loop cannot cover it.
    EXPECT_EQ(51, FromD3DFormat(D3DFMT_A8));
    EXPECT_EQ(D3DFMT_UNKNOWN, ToD3DFormat(52));
}

// Makes a texture handle for each description and checks which kind of Direct3D object stands
// behind it. A description nobody implements gives a handle without implementation, not an
// exception.
TEST_F(D3DTextureTest, ImplementationsByUsageAndType) {
    d3dRenderer& renderer = Install();
    struct Case {
        TextureDesc Desc;
        D3DRESOURCETYPE Expected; // 0: no implementation
    };
    const Case cases[] = {
        {TextureDescOf(TexturePlain, UsageStatic, 8, 4, 1, 1, FormatA8R8G8B8), D3DRTYPE_TEXTURE},
        {TextureDescOf(TextureVolume, UsageStatic, 4, 4, 2, 1, FormatA8R8G8B8),
         D3DRTYPE_VOLUMETEXTURE},
        {TextureDescOf(TextureCube, UsageDynamic, 4, 4, 1, 1, FormatA8R8G8B8),
         D3DRTYPE_CUBETEXTURE},
        {TextureDescOf(TexturePlain, UsageDepthStencil, 8, 8, 1, 1, FormatD16), D3DRESOURCETYPE(0)},
        {TextureDescOf(TextureProxy, UsageStatic, 8, 8, 1, 1, FormatA8R8G8B8), D3DRESOURCETYPE(0)},
    };
    for (const Case& c : cases) {
        // Packs type and usage into one number, so a failure inside the loop names its case.
        SCOPED_TRACE(c.Desc.Type * 10 + c.Desc.Usage);
        TexturePtr texture(new Texture(c.Desc));
        if (c.Expected == 0) {
            EXPECT_FALSE(texture->GetImpl());
            continue;
        }
        ASSERT_TRUE(texture->GetImpl());
        EXPECT_EQ(c.Expected, Impl(texture).GetD3DTexture()->GetType());
        EXPECT_EQ(c.Desc.Width, texture->GetDescription().Width);
        // Direct3D 9 demands that default-pool resources be released before a device reset, so
        // this answer decides whether a texture can live through a device loss.
        EXPECT_FALSE(Impl(texture).IsDefaultPool());
    }
    // A volume target stays in the managed pool, where Direct3D refuses it.
    _StaticTextureData* staticData =
        new _StaticTextureData(TextureDescOf(TextureVolume, 0, 4, 4, 2, 1, 1));
    // Holds the raw data object from here on, and is what the implementation below is given.
    TextureDataPtr keep(staticData);
    d3dStaticTextureImpl<_VolumeAllocator> volume(renderer, keep, poly::PolyContext());
    try {
        // Create is called directly because a handle would turn the failure into an empty
        // implementation, and the error code could not be checked.
        volume.Create(TextureDescOf(TextureVolume, UsageRenderTarget, 4, 4, 2, 1, 1));
        ADD_FAILURE() << "a volume render target was made";
    } catch (const TextureError& error) { EXPECT_EQ(TextureError::CreateFailed, error.ErrorCode); }
}

TEST_F(D3DTextureTest, FilesLoadOnceAtTheirOwnSizeAndType) {
    Install();
    WriteTexture("plain.dds", DdsFile(6, 3, 0xFF112233));
    // Sets the cube bits and the volume bit of caps2 together. DdsFile writes six faces as soon as
    // 0x200 is set, here 2 * 2 * 1 * 6 = 24 texels, so the file is complete when it is read as a
    // cube.
    WriteTexture("both.dds", DdsFile(2, 2, 0xFF445566, 0x200 | 0xFC00 | 0x200000));
    WriteTexture("volume.dds", DdsFile(2, 2, 0xFF778899, 0x200000, 2));
    TexturePtr plain = FromFile(L"plain.dds");
    ASSERT_TRUE(plain->GetImpl());
    EXPECT_EQ(6, plain->GetDescription().Width) << "the exact size, not a power of two";
    EXPECT_EQ(3, plain->GetDescription().Height);
    // Compares implementation pointers: a second handle for the same name must share the object,
    // not merely load equal pixels.
    EXPECT_EQ(plain->GetImpl(), FromFile(L"plain.dds")->GetImpl()) << "one implementation a file";
    EXPECT_EQ(TextureCube, FromFile(L"both.dds")->GetDescription().Type) << "cube wins";
    TexturePtr volume = FromFile(L"volume.dds");
    EXPECT_EQ(TextureVolume, volume->GetDescription().Type);
    EXPECT_EQ(2, volume->GetDescription().Depth);
    // The selector's three numbers are level, slice and face, so this reads the second of the two
    // slices.
    LockedSurface texel = volume->GetImpl()->Lock(LockRead, SurfaceSelector{0, 1, 0});
    EXPECT_EQ(0xFF778899u, FirstTexel(texel));
    volume->GetImpl()->Unlock(texel);
}

// Takes one texture through a sequence of locks in which each step depends on the one before
// having left the layer in the right state: shared reads, a refused write, a region, a refusal by
// the device and a missing level.
TEST_F(D3DTextureTest, LocksShareReadsAndRefuseAWriteDuringThem) {
    Install();
    WriteTexture("t.dds", DdsFile(4, 4, 0xFF010203));
    TexturePtr texture = FromFile(L"t.dds");
    TextureImpl& impl = *texture->GetImpl();
    const LockedSurface first = impl.Lock(LockRead, SurfaceSelector());
    const LockedSurface second = impl.Lock(LockRead, SurfaceSelector());
    EXPECT_EQ(0xFF010203u, FirstTexel(second));
    EXPECT_EQ(4, first.BytesPerTexel);
    EXPECT_EQ(FormatA8R8G8B8, first.Format);
    try {
        // Two reads are outstanding here. The refusal must leave their count alone, since both are
        // still unlocked below.
        impl.Lock(LockWrite, SurfaceSelector());
        ADD_FAILURE() << "a write during reads";
    } catch (const TextureError& error) {
        EXPECT_EQ(TextureError::MultiLockForWrite, error.ErrorCode);
    }
    // Each read lock needs its own unlock; the region below is locked for writing and would be
    // refused while one of them remained.
    impl.Unlock(first);
    impl.Unlock(second);
    // The four numbers are edges, not a size: left 1, top 2, right 4, bottom 3. That gives a width
    // of 4 - 1 = 3 and a height of 3 - 2 = 1.
    const LockedSurface region = impl.LockRegion(LockWrite, 1, 2, 4, 3, SurfaceSelector());
    EXPECT_EQ(3, region.Width);
    EXPECT_EQ(1, region.Height);
    impl.Unlock(region);
    // A lock the device refuses: reason 4, and the layer is free again afterwards.
    GetFakeD3D().Failures.Fail("IDirect3DSurface9::LockRect", E_FAIL_);
    try {
        impl.Lock(LockWrite, SurfaceSelector());
        ADD_FAILURE() << "the refused lock succeeded";
    } catch (const TextureError& error) {
        EXPECT_EQ(TextureError::DeviceLockError, error.ErrorCode);
    }
    // Passes only if the injected failure was used up by the call before it and that call did not
    // leave the layer marked as locked.
    impl.Unlock(impl.Lock(LockWrite, SurfaceSelector()));
    try {
        // A full chain of a 4 x 4 texture has sizes 4, 2 and 1, levels 0 to 2, so level 3 cannot
        // exist however many levels were made.
        impl.Lock(LockRead, SurfaceSelector{3, 0, 0});
        ADD_FAILURE() << "a level the texture lacks";
    } catch (const TextureError& error) {
        EXPECT_EQ(TextureError::DeviceLockError, error.ErrorCode);
    }
}

// Writes to a dynamic texture go to a copy in memory and reach the device texture at a commit. The
// test writes two levels, reports only one as changed and compares the device's pixels after each
// step.
TEST_F(D3DTextureTest, DynamicWritesReachTheDeviceAtCommit) {
    Install();
    TexturePtr texture(
        new Texture(TextureDescOf(TexturePlain, UsageDynamic, 4, 4, 1, 2, FormatA8R8G8B8)));
    auto& impl = dynamic_cast<d3dDynamicTextureImpl<_PlainAllocator>&>(*texture->GetImpl());
    // Fetched through the allocator because GetD3DTexture commits pending writes, which would
    // spoil the check that nothing has been uploaded yet.
    auto* device = static_cast<FakeTexture9*>(impl.GetAllocator().GetTexture());
    auto deviceTexel = [&](std::uint32_t level) {
        std::uint32_t texel;
        std::memcpy(&texel, device->Level(level)->Pixels().data(), 4);
        return texel;
    };
    for (std::int32_t level : {0, 1}) {
        LockedSurface written = impl.Lock(LockWrite, SurfaceSelector{level, 0, 0});
        const std::uint32_t value = 0xAB000000u + static_cast<std::uint32_t>(level);
        std::memcpy(written.Pixels, &value, 4);
        // The caller reports a change through Modified, and must set it before handing the surface
        // back to Unlock.
        written.Modified = level == 0 ? 1 : 0; // level 1 changed without saying so
        impl.Unlock(written);
    }
    EXPECT_EQ(0u, deviceTexel(0)) << "nothing before the commit";
    // Called for its side effect: asking for the Direct3D texture uploads the levels reported as
    // changed.
    impl.GetD3DTexture();
    EXPECT_EQ(0xAB000000u, deviceTexel(0));
    EXPECT_EQ(0u, deviceTexel(1)) << "clean levels are not uploaded";
    // The value written to level 1 is still in the copy in memory, so a forced commit can upload
    // it although it was never reported.
    impl.Commit(true);
    EXPECT_EQ(0xAB000001u, deviceTexel(1)) << "forced: every level";
}

// Reloads the same file name twice: first with a new size, which is taken, then with a new type,
// which is refused with a log line while the handle keeps its pixels.
TEST_F(D3DTextureTest, ReloadTakesAChangedFileAndKeepsTheOldOnAnotherType) {
    d3dRenderer& renderer = Install();
    WriteTexture("r.dds", DdsFile(2, 2, 0xFF000001));
    TexturePtr texture = FromFile(L"r.dds");
    // Goes through the handle on each call, so it reads whichever implementation the last reload
    // left there.
    auto read = [&] {
        LockedSurface texel = texture->GetImpl()->Lock(LockRead, SurfaceSelector());
        const std::uint32_t value = FirstTexel(texel);
        texture->GetImpl()->Unlock(texel);
        return value;
    };
    WriteTexture("r.dds", DdsFile(4, 4, 0xFF000002));
    renderer.ReloadTexture(texture);
    EXPECT_EQ(0xFF000002u, read());
    EXPECT_EQ(4, texture->GetDescription().Width);
    d3d_test::LogCapture log;
    // The same name now holds a volume of two slices, while the handle was loaded as a plain
    // texture.
    WriteTexture("r.dds", DdsFile(2, 2, 0xFF000003, 0x200000, 2));
    renderer.ReloadTextures();
    EXPECT_EQ(0xFF000002u, read()) << "the old texture stays";
    const std::vector<std::string> lines = log.Lines();
    // Stops the test here if nothing was logged, as back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::string::npos, lines.back().find("Error reloading texture r.dds"));
}

// Notes the addresses of several device objects, loses and resets the device, then compares.
// Managed textures must keep their object; the shadow map and the fallback texture must have new
// ones.
TEST_F(D3DTextureTest, DeviceLossReleasesTargetsAndKeepsManagedTextures) {
    d3dRenderer& renderer = Install();
    WriteTexture("m.dds", DdsFile(2, 2, 0xFF0000FF));
    TexturePtr managed = FromFile(L"m.dds");
    IDirect3DBaseTexture9* managedObject = Impl(managed).GetD3DTexture();
    // For a render target the description's depth field carries the format of the depth buffer,
    // here FormatD24S8, instead of a number of slices.
    TexturePtr target(new Texture(
        TextureDescOf(TexturePlain, UsageRenderTarget, 8, 8, FormatD24S8, 1, FormatA8R8G8B8)));
    ASSERT_TRUE(target->GetImpl());
    // A copy of the target keeps its pixels in its creation data.
    IDirect3DSurface9* drawn = Impl(target).GetSurface(SurfaceSelector());
    const std::uint32_t marked = 0x12345678;
    // Writes into the fake surface's memory in place of drawing, because a render target refuses
    // Lock.
    std::memcpy(static_cast<FakeSurface9*>(drawn)->Pixels().data(), &marked, 4);
    // GetSurface hands out a reference of its own. Kept, it would hold the target's surface across
    // the reset.
    drawn->Release();
    // Must come before the loss: the target is made again afterwards, but only the copy is
    // expected to bring the marked texel through.
    TexturePtr copy = renderer.CopyTexture(target);
    ASSERT_TRUE(copy && copy->GetImpl());
    IDirect3DBaseTexture9* fallback = renderer.GetFallbackTexture();
    ASSERT_NE(nullptr, fallback);
    IDirect3DBaseTexture9* shadow = Impl(renderer.GetShadowState().ShadowMap).GetD3DTexture();

    InstalledDevice().LoseDevice();
    // Direct3D 9 refuses to reset a device while default-pool resources are still held, so every
    // one of them has to be let go before this can succeed.
    ASSERT_TRUE(renderer.TryResetDevice());
    EXPECT_EQ(managedObject, Impl(managed).GetD3DTexture()) << "managed textures stay";
    EXPECT_NE(nullptr, Impl(target).GetD3DTexture()) << "made again";
    EXPECT_NE(shadow, Impl(renderer.GetShadowState().ShadowMap).GetD3DTexture());
    EXPECT_NE(nullptr, renderer.GetFallbackTexture());
    EXPECT_NE(fallback, renderer.GetFallbackTexture()) << "the fallback is published again";
    LockedSurface kept = copy->GetImpl()->Lock(LockRead, SurfaceSelector());
    EXPECT_EQ(0x12345678u, FirstTexel(kept));
    copy->GetImpl()->Unlock(kept);
    EXPECT_EQ(0, GetFakeD3D().Objects.OverReleases());
}

// The depth buffer of a target is a texture if the adapter allows it, else a plain surface. If it
// allows neither, creation fails, which is a different outcome from a target that asked for no
// depth at all.
TEST_F(D3DTextureTest, RenderTargetDepthAsTextureSurfaceOrNone) {
    Install();
    // D24S8 is a texture here; D16 only a surface; D32 neither.
    GetFakeD3D().SetFormatSupported(D3DUSAGE_DEPTHSTENCIL_, D3DRTYPE_TEXTURE, D3DFMT_D16, false);
    GetFakeD3D().SetFormatSupported(D3DUSAGE_DEPTHSTENCIL_, D3DRTYPE_TEXTURE, D3DFMT_D32, false);
    GetFakeD3D().SetFormatSupported(D3DUSAGE_DEPTHSTENCIL_, D3DRTYPE_SURFACE, D3DFMT_D32, false);
    auto target = [](std::int32_t depth) {
        return TexturePtr(new Texture(
            TextureDescOf(TexturePlain, UsageRenderTarget, 16, 8, depth, 1, FormatA8R8G8B8)));
    };
    TexturePtr asTexture = target(FormatD24S8);
    auto& texture = dynamic_cast<d3dRenderTargetImpl<_PlainAllocator>&>(*asTexture->GetImpl());
    EXPECT_TRUE(texture.HasDepth());
    EXPECT_FALSE(texture.IsDepthSurface());
    TexturePtr asSurface = target(FormatD16);
    auto& surface = dynamic_cast<d3dRenderTargetImpl<_PlainAllocator>&>(*asSurface->GetImpl());
    EXPECT_TRUE(surface.IsDepthSurface());
    TexturePtr none = target(FormatUndefined);
    EXPECT_FALSE(dynamic_cast<d3dRenderTargetImpl<_PlainAllocator>&>(*none->GetImpl()).HasDepth());
    EXPECT_FALSE(target(FormatD32)->GetImpl()) << "unsupported depth: no implementation";
    try {
        // Asks the renderer directly for the same unsupported depth format. The handle above only
        // ended up empty; here the exception with its code comes out.
        installed_->CreateTextureImpl(
            TextureDescOf(TexturePlain, UsageRenderTarget, 4, 4, FormatD32, 1, 1),
            new _RenderTargetData(
                TextureDescOf(TexturePlain, UsageRenderTarget, 4, 4, FormatD32, 1, 1)));
        ADD_FAILURE() << "made without a depth buffer it asked for";
    } catch (const TextureError& error) { EXPECT_EQ(TextureError::NotSupported, error.ErrorCode); }
    try {
        // Uses the target without depth, so the refusal comes from its being a render target and
        // not from a depth buffer.
        none->GetImpl()->Lock(LockRead, SurfaceSelector());
        ADD_FAILURE() << "a target was locked";
    } catch (const common::failure& error) {
        EXPECT_NE(std::wstring::npos, error.GetText().find(L"Improper layer to lock"));
    }
}

// Pushes two targets and pops them again, checking after each step that the device's colour
// target, depth buffer and viewport belong to the top of the stack, and at the end that no
// reference was left behind.
TEST_F(D3DTextureTest, TargetStackRestoresTargetsViewportsAndCounts) {
    d3dRenderer& renderer = Install();
    FakeDevice9& device = InstalledDevice();
    // These pointers are only compared later; the test takes no reference and releases none.
    IDirect3DSurface9* backBuffer = device.State().RenderTarget;
    IDirect3DSurface9* depth = device.State().DepthStencil;
    TexturePtr first(new Texture(
        TextureDescOf(TexturePlain, UsageRenderTarget, 32, 16, FormatD24S8, 1, FormatA8R8G8B8)));
    TexturePtr second(new Texture(
        TextureDescOf(TexturePlain, UsageRenderTarget, 8, 8, FormatUndefined, 1, FormatA8R8G8B8)));
    // Counted after both targets exist, so a difference at the end can come only from setting and
    // restoring them.
    const int live = GetFakeD3D().Objects.Live();
    const std::uint32_t backReferences = static_cast<FakeSurface9*>(backBuffer)->References();

    renderer.SetRenderTarget(first, SurfaceSelector());
    EXPECT_NE(backBuffer, device.State().RenderTarget);
    EXPECT_NE(depth, device.State().DepthStencil);
    EXPECT_EQ(32, renderer.GetViewport()->Width);
    IDirect3DSurface9* firstDepth = device.State().DepthStencil;
    renderer.SetRenderTarget(second, SurfaceSelector());
    // Direct3D 9 needs a depth buffer at least as large as the colour target; the 32 x 16 one left
    // in place covers this 8 x 8 target.
    EXPECT_EQ(firstDepth, device.State().DepthStencil) << "no depth buffer: the depth stays";
    EXPECT_EQ(8, renderer.GetViewport()->Width);
    EXPECT_EQ(2u, renderer.GetRenderTargetDepth());
    renderer.RestoreRenderTarget();
    EXPECT_EQ(32, renderer.GetViewport()->Width);
    renderer.RestoreRenderTarget();
    EXPECT_EQ(backBuffer, device.State().RenderTarget);
    EXPECT_EQ(depth, device.State().DepthStencil);
    EXPECT_EQ(640, renderer.GetViewport()->Width);
    renderer.RestoreRenderTarget(); // an empty stack: nothing
    // Checks both counts, since a surface reference kept by the stack would not show in the number
    // of live objects as long as the back buffer lives anyway.
    EXPECT_EQ(live, GetFakeD3D().Objects.Live());
    EXPECT_EQ(backReferences, static_cast<FakeSurface9*>(backBuffer)->References());
    EXPECT_EQ(0, GetFakeD3D().Objects.OverReleases());

    WriteTexture("s.dds", DdsFile(2, 2, 0));
    renderer.SetRenderTarget(FromFile(L"s.dds"), SurfaceSelector());
    EXPECT_EQ(0u, renderer.GetRenderTargetDepth()) << "a static texture pushes nothing";
}

// The order of preference is a D24S8 depth texture, then a D16 one, then an R32F colour target,
// then no shadows. Each case takes away one more format and expects the next choice.
TEST_F(D3DTextureTest, ShadowTechniqueFollowsTheAdapter) {
    struct Case {
        bool D24S8;
        bool D16;
        bool R32F;
        const wchar_t* Macro;
        std::int32_t Depth; // of an NV map; 0 for a float map, -1 for none
    };
    const Case cases[] = {
        {true, true, true, L"NVSHADOWS", FormatD24S8},
        {false, true, true, L"NVSHADOWS", FormatD16},
        {false, false, true, L"FLOATSHADOWS", 0},
        {false, false, false, L"NOSHADOWS", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Macro);
        // R32F is refused only after Install, so the tables must be put back before the next
        // renderer starts up on them.
        GetFakeD3D().ResetTables();
        GetFakeD3D().SetFormatSupported(D3DUSAGE_DEPTHSTENCIL_, D3DRTYPE_TEXTURE, D3DFMT_D24S8,
                                        c.D24S8);
        GetFakeD3D().SetFormatSupported(D3DUSAGE_DEPTHSTENCIL_, D3DRTYPE_TEXTURE, D3DFMT_D16,
                                        c.D16);
        d3dRenderer& renderer = Install();
        // The capability check wants R32F targets; the shadow choice is asked afterwards.
        GetFakeD3D().SetFormatSupported(D3DUSAGE_RENDERTARGET_, D3DRTYPE_TEXTURE, D3DFMT_R32F,
                                        c.R32F);
        // Install has already chosen a technique while R32F was available. Asking again must
        // replace that choice: in the last case the macro of the float map has to go when
        // NOSHADOWS comes.
        renderer.CreateShadowMap();
        const auto& macros = renderer.GetEffectMacros();
        for (const wchar_t* macro : {L"NVSHADOWS", L"FLOATSHADOWS", L"NOSHADOWS"}) {
            // Both sides are compared as truth values, so the expected macro must be defined and
            // the other two must be absent.
            EXPECT_EQ(std::wstring(macro) == c.Macro,
                      renderer.FindEffectMacro(macro) != macros.end())
                << common::ToUtf8(macro);
        }
        TextureImplPtr impl = renderer.GetShadowState().ShadowMap->GetImpl();
        // Bit 0 of the flags says that a shadow map exists. It is set for a depth texture and for
        // a float map (Depth 0), and clear only for -1.
        EXPECT_EQ(c.Depth >= 0, (renderer.GetShadowState().Flags & 1) != 0);
        if (c.Depth > 0) {
            EXPECT_EQ(c.Depth, dynamic_cast<d3dNVShadowMapImpl&>(*impl).GetDepthFormat());
        } else if (c.Depth == 0) {
            EXPECT_TRUE(dynamic_cast<d3dFloatShadowMapImpl*>(impl.get()));
            EXPECT_EQ(FormatR32F, impl->GetDesc().Format);
        } else {
            EXPECT_FALSE(impl);
        }
        // The local reference and the folder are let go before the renderer is deleted, so that
        // neither outlives it. TearDown keeps the same order for the folder.
        impl.reset();
        folder_ = poly::PolyContext();
        DeleteRenderer();
    }
}

// A shadow pass pushes the map as render target, sets a mode flag and stops colour writes, as only
// depth matters to it. Ending the pass must undo all three.
TEST_F(D3DTextureTest, ShadowPassTurnsColourWritesOffAndOnAgain) {
    d3dRenderer& renderer = Install();
    ASSERT_TRUE(renderer.GetShadowState().ShadowMap->GetImpl());
    EXPECT_EQ(2048, renderer.GetShadowState().ShadowMap->GetDescription().Width);
    renderer.BeginShadowMap(SurfaceSelector());
    EXPECT_EQ(Renderer::ShadowPass, renderer.GetRenderModeFlags() & Renderer::ShadowPass);
    EXPECT_EQ(0u, InstalledDevice().State().RenderStates[D3DRS_COLORWRITEENABLE]);
    EXPECT_EQ(2048, renderer.GetViewport()->Width);
    renderer.EndShadowMap();
    // 15 is 1 + 2 + 4 + 8, the write bits of red, green, blue and alpha.
    EXPECT_EQ(15u, InstalledDevice().State().RenderStates[D3DRS_COLORWRITEENABLE]);
    EXPECT_EQ(0u, renderer.GetRenderModeFlags() & Renderer::ShadowPass);
    EXPECT_EQ(0u, renderer.GetRenderTargetDepth());
}

// LockARGB returns a 32-bit copy of a rectangle of a texture, scaled to the size asked for. A null
// rectangle means the whole level, and -1 for width and height keeps the size of the source.
TEST_F(D3DTextureTest, LockARGBFitsClampsAndScales) {
    d3dRenderer& renderer = Install();
    // 4 x 2 texels: column x, row y holds 0xFF0000yx.
    TexturePtr texture(
        new Texture(TextureDescOf(TexturePlain, UsageDynamic, 4, 2, 1, 1, FormatA8R8G8B8)));
    LockedSurface texels = texture->GetImpl()->Lock(LockWrite, SurfaceSelector());
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            // Gives every texel a value that tells its position: x = 3, y = 1 becomes 0xFF000013,
            // the texel looked up in the whole copy below.
            const std::uint32_t value = 0xFF000000u | y << 4 | x;
            std::memcpy(texels.Pixels + y * texels.Pitch + 4 * x, &value, 4);
        }
    }
    texels.Modified = 1;
    texture->GetImpl()->Unlock(texels);
    auto texel = [](const LockedSurface& s, int x, int y) {
        std::uint32_t value;
        std::memcpy(&value, s.Pixels + y * s.Pitch + 4 * x, 4);
        return value;
    };
    LockedSurface whole = renderer.LockARGB(texture, nullptr, -1, -1, 2, SurfaceSelector());
    EXPECT_EQ(4, whole.Width);
    EXPECT_EQ(2, whole.Height);
    // The copy's rows are packed: 4 texels of 4 bytes make 16, whatever the pitch of the texture.
    EXPECT_EQ(16, whole.Pitch);
    EXPECT_EQ(0xFF000013u, texel(whole, 3, 1));
    // The pixels belong to the caller, who has to free each result this way; there is no Unlock
    // for it.
    FreePixelData(whole);
    // Reaches past the left, top and right edges. Clamped to the 4 x 2 source it becomes 0, 0, 4,
    // 1, hence 4 x 1 texels.
    const ClipRect beyond{-5, -5, 9, 1};
    LockedSurface clamped = renderer.LockARGB(texture, &beyond, -1, -1, 2, SurfaceSelector());
    EXPECT_EQ(4, clamped.Width);
    EXPECT_EQ(1, clamped.Height);
    FreePixelData(clamped);
    // Fit 0: a 1 x 1 destination takes a square of the source from its left.
    LockedSurface square = renderer.LockARGB(texture, nullptr, 1, 1, 0, SurfaceSelector());
    EXPECT_EQ(1, square.Width);
    FreePixelData(square);
    // Fit 1: the destination takes the source's 2:1 shape.
    LockedSurface shaped = renderer.LockARGB(texture, nullptr, 4, 4, 1, SurfaceSelector());
    // Asked for 4 x 4, the result keeps the width and takes 4 / 2 = 2 rows. That equals the
    // source's size, so the texel at 2, 1 keeps its exact value.
    EXPECT_EQ(4, shaped.Width);
    EXPECT_EQ(2, shaped.Height);
    EXPECT_EQ(0xFF000012u, texel(shaped, 2, 1));
    FreePixelData(shaped);
    // Zero and -2 are refused, although -1 is accepted above as the source's own size.
    for (const auto& size : {std::pair<int, int>{0, 1}, {-2, 4}, {4, 0}}) {
        try {
            renderer.LockARGB(texture, nullptr, size.first, size.second, 2, SurfaceSelector());
            ADD_FAILURE() << size.first << "x" << size.second;
        } catch (const common::failure& error) {
            EXPECT_NE(std::wstring::npos, error.GetText().find(L"[ARGB8]"));
        }
    }
    // Lies wholly to the right of the 4 texels. Clamping leaves no area, and that is an error, not
    // an empty surface.
    const ClipRect empty{9, 0, 12, 2};
    EXPECT_THROW(renderer.LockARGB(texture, &empty, -1, -1, 2, SurfaceSelector()), common::failure);
    EXPECT_THROW(
        renderer.LockARGB(TexturePtr(new Texture()), nullptr, -1, -1, 2, SurfaceSelector()),
        common::failure);
}

TEST_F(D3DTextureTest, LockARGBReadsAVolumeSliceAndABlockTexture) {
    d3dRenderer& renderer = Install();
    WriteTexture("v.dds", DdsFile(2, 2, 0xFF00AA00, 0x200000, 2));
    TexturePtr volume = FromFile(L"v.dds");
    LockedSurface slice = renderer.LockARGB(volume, nullptr, -1, -1, 2, SurfaceSelector{0, 1, 0});
    EXPECT_EQ(2, slice.Width);
    EXPECT_EQ(0xFF00AA00u, FirstTexel(slice));
    FreePixelData(slice);
    // A DXT1 block of pure green.
    std::string dxt = DdsFile(4, 4, 0);
    // Keeps the 128 bytes of header and drops the 64 bytes of texels, making room for one block of
    // 8 bytes.
    dxt.resize(128);
    // Switches the header from colour masks to a four-character code, which the next line
    // supplies.
    PutWord(dxt, 80, 0x4);
    PutWord(dxt, 84, D3DFMT_DXT1);
    // Both end colours of the block are 0x07E0, in 5:6:5 bits green alone at its full 63. The zero
    // word after it makes all 16 texels pick the first colour, which expands to 0xFF00FF00.
    PutWord(dxt, 128, 0x07E007E0);
    PutWord(dxt, 132, 0);
    WriteTexture("b.dds", dxt);
    LockedSurface block =
        renderer.LockARGB(FromFile(L"b.dds"), nullptr, -1, -1, 2, SurfaceSelector());
    EXPECT_EQ(0xFF00FF00u, FirstTexel(block));
    FreePixelData(block);
}

TEST_F(D3DTextureTest, ImagesSavedReadBackAndAssembled) {
    d3dRenderer& renderer = Install();
    WriteTexture("red.dds", DdsFile(2, 2, 0xFFFF0000));
    WriteTexture("blue.dds", DdsFile(4, 4, 0xFF0000FF));
    TexturePtr red = FromFile(L"red.dds");
    red->GetImpl()->Save(L"saved.bmp", ImageFileFormat::Bmp, folder_);
    TexturePtr again = FromFile(L"saved.bmp");
    ASSERT_TRUE(again->GetImpl());
    LockedSurface texel = again->GetImpl()->Lock(LockRead, SurfaceSelector());
    EXPECT_EQ(0xFFFF0000u, FirstTexel(texel));
    again->GetImpl()->Unlock(texel);
    {
        d3d_test::LogCapture log;
        // A failed save does not throw: it leaves one line in the log and no file.
        red->GetImpl()->Save(L"saved.hdr", ImageFileFormat::Hdr, folder_);
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("Saving Texture Failed"));
        EXPECT_FALSE(std::filesystem::exists(dir_ / "saved.hdr"));
    }
    // Cube faces from three images: the second has no implementation, the last is beyond.
    std::vector<TexturePtr> parts{red, TexturePtr(new Texture()), FromFile(L"blue.dds")};
    // Makes eight parts for six faces. Part n goes to face n, and the parts 6 and 7 have no face
    // to go to.
    for (int i = 0; i < 5; ++i)
        parts.push_back(red);
    TexturePtr cube = renderer.CreateTextureFromData(
        parts, TextureDescOf(TextureCube, UsageDynamic, 2, 2, 1, 1, FormatA8R8G8B8));
    ASSERT_TRUE(cube->GetImpl());
    auto face = [&](std::int32_t index) {
        LockedSurface s = cube->GetImpl()->Lock(LockRead, SurfaceSelector{0, 0, index});
        const std::uint32_t value = FirstTexel(s);
        cube->GetImpl()->Unlock(s);
        return value;
    };
    EXPECT_EQ(0xFFFF0000u, face(0));
    EXPECT_EQ(0u, face(1)) << "the part without implementation stays empty";
    EXPECT_EQ(0xFF0000FFu, face(2)) << "scaled down to the face";
    EXPECT_EQ(0xFFFF0000u, face(5));
    ASSERT_FALSE(GetFakeD3DX().ImageCalls.empty());
}

TEST_F(D3DTextureTest, TraceWritesRowsOrSaysWhyNot) {
    struct Sink : DebugOutputSink {
        void Write(const std::wstring& text) override { Text += text; }
        std::wstring Text;
    } sink;
    // The sink is a local object, so it must be taken out again at the end of the test, before it
    // is destroyed.
    SetDebugOutputSink(&sink);
    d3dRenderer& renderer = Install();
    WriteTexture("t.dds", DdsFile(2, 1, 0x0A0B0C0D));
    renderer.TraceTextureData(FromFile(L"t.dds"));
    EXPECT_NE(std::wstring::npos, sink.Text.find(L"W=2,H=1,Format=")) << common::ToUtf8(sink.Text);
    // The texel 0x0A0B0C0D lies in memory with its lowest byte first, as D C B A in hexadecimal,
    // and the row holds two of them.
    EXPECT_NE(std::wstring::npos, sink.Text.find(L" D C B A D C B A\nEnd_Trace\n"));
    sink.Text.clear();
    TexturePtr target(new Texture(
        TextureDescOf(TexturePlain, UsageRenderTarget, 2, 2, FormatUndefined, 1, FormatA8R8G8B8)));
    // Makes the first attempt to lock the target's surface fail, which sends the trace on to
    // fetching the data another way.
    GetFakeD3D().Failures.Fail("IDirect3DSurface9::LockRect", E_FAIL_);
    renderer.TraceTextureData(target);
    EXPECT_NE(std::wstring::npos, sink.Text.find(L"NonLocable texture, try to get data\n"));
    EXPECT_NE(std::wstring::npos, sink.Text.find(L"Usage=RT,Type=Surface"));
    sink.Text.clear();
    WriteTexture("c.dds", DdsFile(1, 1, 0, 0x200 | 0xFC00));
    renderer.TraceTextureData(FromFile(L"c.dds"));
    // Compares the whole text: for a cube nothing else is written, neither a heading nor rows.
    EXPECT_EQ(L"Can't get texture from shadow map\n", sink.Text);
    SetDebugOutputSink(nullptr);
}

TEST_F(D3DTextureTest, ScreenTextureTakesOnlyARenderTarget) {
    d3dRenderer& renderer = Install();
    TexturePtr screen(new Texture(TextureDescOf(TexturePlain, UsageRenderTarget, 64, 32,
                                                FormatUndefined, 1, FormatA8R8G8B8)));
    TexturePtr dynamic(
        new Texture(TextureDescOf(TexturePlain, UsageDynamic, 2, 2, 1, 1, FormatA8R8G8B8)));
    EXPECT_FALSE(renderer.BeginRenderToScreenTexture(true)) << "no screen texture yet";
    // The return value is the previous screen texture, empty here because there was none; it does
    // not report a failure.
    EXPECT_FALSE(renderer.SetScreenTexture(screen));
    EXPECT_TRUE(renderer.BeginRenderToScreenTexture(true));
    EXPECT_EQ(64, renderer.GetViewport()->Width);
    EXPECT_TRUE(renderer.EndRenderToScreenTexture(true));
    EXPECT_EQ(640, renderer.GetViewport()->Width);
    // With false the call declines, even though a screen texture is set.
    EXPECT_FALSE(renderer.BeginRenderToScreenTexture(false));
    renderer.SaveScreenTexture(true, L"screen.png", ImageFileFormat::Png, folder_);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "screen.png"));
    // A texture that is not a render target is not taken, but the call still removes the current
    // one, as the next check shows.
    EXPECT_EQ(screen, renderer.SetScreenTexture(dynamic)) << "the previous one comes back";
    EXPECT_FALSE(renderer.GetScreenTexture());
    EXPECT_FALSE(renderer.EndRenderToScreenTexture(true));
    // Without a screen texture the view's back buffer is saved.
    renderer.SaveScreenTexture(true, L"view.bmp", ImageFileFormat::Bmp, folder_);
    TexturePtr view = FromFile(L"view.bmp");
    EXPECT_EQ(640, view->GetDescription().Width);
}

TEST_F(D3DTextureTest, FormatSupportAsksTheAdapterByKindOfFormat) {
    d3dRenderer& renderer = Install();
    // Refuses R16F only as a texture and D24S8 only as a surface, so each answer below shows which
    // kind of resource the renderer asked about.
    GetFakeD3D().SetFormatSupported(0, D3DRTYPE_TEXTURE, D3DFMT_R16F, false);
    GetFakeD3D().SetFormatSupported(0, D3DRTYPE_SURFACE, D3DFMT_D24S8, false);
    EXPECT_TRUE(renderer.IsTextureFormatSupported(31)) << "colour codes ask about surfaces";
    EXPECT_FALSE(renderer.IsFormatSupportedForUsage(31)) << "and for a usage about textures";
    EXPECT_FALSE(renderer.IsTextureFormatSupported(42));
    // Depth codes are asked about as surfaces in both calls, unlike the colour code 31.
    EXPECT_FALSE(renderer.IsFormatSupportedForUsage(42));
    EXPECT_FALSE(renderer.IsTextureFormatSupported(20)) << "no format of that code";
    EXPECT_FALSE(renderer.IsFormatSupportedForUsage(44));
    EXPECT_FALSE(renderer.IsTextureFormatSupported(51)) << "undefined: no Direct3D format";
    EXPECT_THROW(renderer.GetRenderTargetData(TexturePtr(), SurfaceSelector()), common::failure);
}

TEST_F(D3DTextureTest, AShadowTechniqueChoiceCompilesEveryEffectAgain) {
    d3dRenderer& renderer = Install();
    renderer.LoadEffectImpl(L"Effects/Coloring");
    const auto effects = static_cast<int>(renderer.GetEffectRegistry().GetNamed().size() +
                                          renderer.GetEffectRegistry().GetUnnamed().size());
    // With no effects loaded the comparison at the end would hold without proving anything.
    ASSERT_GT(effects, 0);
    const int compiles = GetFakeD3DX().Compiles;
    // The adapter's answers are the same as at Install, yet every effect is compiled again: the
    // call does not skip the work when the technique stays as it was.
    renderer.CreateShadowMap();
    EXPECT_EQ(compiles + effects, GetFakeD3DX().Compiles) << "each effect once";
}

TEST_F(D3DTextureTest, ADamagedFileAtReloadIsLoggedAndTheOldKept) {
    d3dRenderer& renderer = Install();
    WriteTexture("d.dds", DdsFile(2, 2, 0xFF0000AA));
    TexturePtr texture = FromFile(L"d.dds");
    std::string cut = DdsFile(2, 2, 0xFF0000BB);
    // The file shrinks from 128 + 16 = 144 bytes to 142 and ends in the middle of its last texel,
    // with the header intact.
    cut.resize(cut.size() - 2);
    WriteTexture("d.dds", cut);
    d3d_test::LogCapture log;
    renderer.ReloadTexture(texture);
    EXPECT_EQ(1u, log.Lines().size());
    LockedSurface texel = texture->GetImpl()->Lock(LockRead, SurfaceSelector());
    EXPECT_EQ(0xFF0000AAu, FirstTexel(texel));
    texture->GetImpl()->Unlock(texel);
    // Loaded anew, the damaged file is refused with reason 5.
    try {
        // The first argument is the name looked up. An implementation is already registered for
        // it, so the cut file on disk is no obstacle.
        renderer.LoadTextureImpl(L"d.dds", new _StaticTextureData(L"e.dds"), folder_);
    } catch (const TextureError&) { ADD_FAILURE() << "served from the registry"; }
    // The same bytes under a name not loaded before, so this time they have to be read.
    WriteTexture("e.dds", cut);
    try {
        renderer.LoadTextureImpl(L"e.dds", new _StaticTextureData(L"e.dds"), folder_);
        ADD_FAILURE() << "a cut file was loaded";
    } catch (const TextureError& error) { EXPECT_EQ(TextureError::LoadingError, error.ErrorCode); }
}

} // namespace
