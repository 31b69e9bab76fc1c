// Textures of the recording device: volume and cube textures, shared read locks, locks outside
// a level, render-target read-back.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "tests/Platform/Direct3D9/FakeD3DTestSupport.h"

namespace {

using namespace platform;

// Gives each test a fresh device on its own window. The holder keeps the window's address, so
// window_ is declared first and is destroyed last.
class FakeTextureTest : public fake_d3d_test::FakeD3DTest {
protected:
    void SetUp() override {
        FakeD3DTest::SetUp();
        window_.Name = L"Textures";
        device_ = std::make_unique<fake_d3d_test::DeviceHolder>(&window_);
    }
    void TearDown() override {
        // Members outlive TearDown, so without this explicit reset the device would still exist
        // while the base class tears down.
        device_.reset();
        FakeD3DTest::TearDown();
    }

    WindowRecord window_;
    std::unique_ptr<fake_d3d_test::DeviceHolder> device_;
};

TEST_F(FakeTextureTest, VolumeAndCubeLevelsLockByBoxAndFace) {
    // The first star opens the unique_ptr, the second the holder, which gives the fake device
    // itself.
    FakeDevice9& device = **device_;
    IDirect3DVolumeTexture9* volume = nullptr;
    // A level count of 0 asks for the full chain: sizes 4, 2 and 1 make three levels, and depth
    // halves along with width and height, so level 1 is 2 deep.
    ASSERT_EQ(D3D_OK_, device.CreateVolumeTexture(4, 4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                  &volume, nullptr));
    EXPECT_EQ(3u, volume->GetLevelCount()) << "a full chain";
    D3DVOLUME_DESC level;
    volume->GetLevelDesc(1, &level);
    EXPECT_EQ(2u, level.Depth);
    D3DBOX slice;
    slice.Right = 4;
    slice.Bottom = 4;
    // Back is exclusive: 3 to 4 is the last of the four slices, and a Back of 5 further down lies
    // past the depth.
    slice.Front = 3;
    slice.Back = 4;
    D3DLOCKED_BOX locked;
    ASSERT_EQ(D3D_OK_, volume->LockBox(0, &locked, &slice, 0));
    // A row is 4 texels of 4 bytes, 16 in all, and a slice is 4 such rows, 64 bytes.
    EXPECT_EQ(16, locked.RowPitch);
    EXPECT_EQ(64, locked.SlicePitch);
    std::memset(locked.pBits, 0xAB, 4);
    volume->UnlockBox(0);
    // pBits points at the start of the locked box, not of the level, so the bytes written land at
    // slice 3, offset 3 * 64 = 192.
    EXPECT_EQ(0xAB, static_cast<FakeVolumeTexture9*>(volume)->Level(0)->Pixels()[3 * 64]);
    IDirect3DVolumeTexture9* refused = nullptr;
    slice.Back = 5;
    EXPECT_EQ(D3DERR_INVALIDCALL_, volume->LockBox(0, &locked, &slice, 0)) << "past the depth";
    EXPECT_EQ(D3DERR_INVALIDCALL_,
              device.CreateVolumeTexture(4, 4, 4, 1, D3DUSAGE_RENDERTARGET_, D3DFMT_A8R8G8B8,
                                         D3DPOOL_MANAGED, &refused, nullptr))
        << "a volume is never a target";
    EXPECT_EQ(nullptr, refused);
    volume->Release();

    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(D3D_OK_,
              device.CreateCubeTexture(8, 2, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr));
    IDirect3DSurface9* face = nullptr;
    // With an edge of 8, level 1 has an edge of 4. The cube was made with two levels, 0 and 1, so
    // asking for level 2 is refused.
    ASSERT_EQ(D3D_OK_, cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 1, &face));
    D3DSURFACE_DESC desc;
    face->GetDesc(&desc);
    EXPECT_EQ(4u, desc.Width);
    face->Release();
    EXPECT_EQ(D3DERR_INVALIDCALL_, cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 2, &face));
    void* asked = nullptr;
    EXPECT_EQ(E_NOINTERFACE_, cube->QueryInterface(IID_IDirect3DTexture9_, &asked));
    ASSERT_EQ(S_OK_, cube->QueryInterface(IID_IDirect3DCubeTexture9_, &asked));
    // A successful QueryInterface adds a reference, which is given back here apart from the cube's
    // own.
    static_cast<IDirect3DCubeTexture9*>(asked)->Release();
    cube->Release();
}

TEST_F(FakeTextureTest, ReadersShareALevelAndNoLockReachesOutsideIt) {
    FakeDevice9& device = **device_;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK_, device.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                            nullptr));
    D3DLOCKED_RECT first;
    D3DLOCKED_RECT second;
    ASSERT_EQ(D3D_OK_, texture->LockRect(0, &first, nullptr, D3DLOCK_READONLY_));
    ASSERT_EQ(D3D_OK_, texture->LockRect(0, &second, nullptr, D3DLOCK_READONLY_));
    EXPECT_EQ(D3DERR_INVALIDCALL_, texture->LockRect(0, &second, nullptr, 0)) << "a writer waits";
    // Each read lock needs its own unlock: two locks take two calls, and the third finds none
    // open.
    texture->UnlockRect(0);
    texture->UnlockRect(0);
    EXPECT_EQ(D3DERR_INVALIDCALL_, texture->UnlockRect(0)) << "nothing left to unlock";
    // On a 4 by 4 level the first rectangle ends at column 5, the second starts at -1, and the
    // third is empty because left equals right.
    for (const RECT& outside : {RECT{0, 0, 5, 4}, RECT{-1, 0, 2, 2}, RECT{2, 2, 2, 3}}) {
        EXPECT_EQ(D3DERR_INVALIDCALL_, texture->LockRect(0, &first, &outside, 0));
    }
    EXPECT_EQ(D3DERR_INVALIDCALL_, texture->LockRect(1, &first, nullptr, 0)) << "no such level";
    texture->Release();
}

TEST_F(FakeTextureTest, RenderTargetDataCopiesIntoSystemMemoryOfItsShape) {
    FakeDevice9& device = **device_;
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(D3D_OK_, device.CreateTexture(2, 2, 1, D3DUSAGE_RENDERTARGET_, D3DFMT_A8R8G8B8,
                                            D3DPOOL_DEFAULT, &target, nullptr));
    IDirect3DSurface9* drawn = nullptr;
    target->GetSurfaceLevel(0, &drawn);
    // Writes straight into the surface's storage in place of a draw. With 4 bytes per texel, byte
    // 5 belongs to the second texel of the first row.
    static_cast<FakeSurface9*>(drawn)->Pixels()[5] = 0x77;
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(D3D_OK_, device.CreateOffscreenPlainSurface(2, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                          &copy, nullptr));
    ASSERT_EQ(D3D_OK_, device.GetRenderTargetData(drawn, copy));
    EXPECT_EQ(0x77, static_cast<FakeSurface9*>(copy)->Pixels()[5]);
    IDirect3DSurface9* scratch = nullptr;
    // Size and format equal those of the copy above, so the pool alone decides the refusal.
    ASSERT_EQ(D3D_OK_, device.CreateOffscreenPlainSurface(2, 2, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH,
                                                          &scratch, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL_, device.GetRenderTargetData(drawn, scratch))
        << "not system memory";
    EXPECT_EQ(D3DERR_INVALIDCALL_, device.GetRenderTargetData(copy, scratch)) << "not a target";
    scratch->Release();
    copy->Release();
    drawn->Release();
    target->Release();
}

} // namespace
