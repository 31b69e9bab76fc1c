/*
 * Checks the cache that stands between the renderer and the device: a set that repeats the cached
 * value must not reach the device, and one that differs must. The fixture connects a state manager
 * to a fake device and empties the journal, so each test counts only its own calls. Several tests
 * cover the moments when the cache may not be trusted to filter: after user-pointer draws, after
 * the cache is forgotten, and for indices beyond its size.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/Engine/d3dStateManager.h"
#include "tests/Platform/Direct3D9/FakeD3DTestSupport.h"

namespace {

using namespace platform;
using render::d3dRender::d3dStateManager;

class D3DStateManager : public fake_d3d_test::FakeD3DTest {
protected:
    void SetUp() override {
        FakeD3DTest::SetUp();
        window_.Name = L"Main";
        // The device must exist before the manager is given it, and the journal is cleared last so
        // that calls made during this set-up do not enter the tests' counts.
        device_ = std::make_unique<fake_d3d_test::DeviceHolder>(&window_);
        manager_.SetDevice(device_->Get());
        Device().ClearJournal();
    }
    void TearDown() override {
        // The manager is a plain member and outlives the device, so it is detached first and holds
        // no pointer to a device that is gone.
        manager_.SetDevice(nullptr);
        device_.reset();
        FakeD3DTest::TearDown();
    }
    FakeDevice9& Device() { return **device_; }

    WindowRecord window_;
    std::unique_ptr<fake_d3d_test::DeviceHolder> device_;
    d3dStateManager manager_;
};

TEST_F(D3DStateManager, ARepeatedSetReachesTheDeviceOnce) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(D3D_OK_, Device().CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr));
    ASSERT_EQ(D3D_OK_, Device().CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices,
                                                  nullptr));
    struct Case {
        const char* call;
        std::function<void()> set;
    };
    // Apart from the texture case, each value must differ from the one the cache starts with;
    // otherwise the first set would be filtered as well and the count would be 0 in place of 1.
    const Case cases[] = {
        {"SetRenderState", [&] { manager_.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE); }},
        {"SetSamplerState",
         [&] { manager_.SetSamplerState(2, D3DSAMP_MINFILTER, D3DTEXF_LINEAR); }},
        {"SetTextureStageState",
         [&] { manager_.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE); }},
        {"SetFVF", [&] { manager_.SetFVF(D3DFVF_XYZ_ | D3DFVF_TEX1_); }},
        {"SetStreamSource", [&] { manager_.SetStreamSource(0, buffer, 0, 16); }},
        {"SetIndices", [&] { manager_.SetIndices(indices); }},
        {"SetTexture", [&] { manager_.SetTexture(3, nullptr); }},
    };
    for (const Case& one : cases) {
        Device().ClearJournal();
        one.set();
        one.set();
        // SetTexture(3, none) is what the cache starts with: no call at all.
        const int expected = std::string(one.call) == "SetTexture" ? 0 : 1;
        EXPECT_EQ(expected, Device().CountCalls(one.call)) << one.call;
    }
    // A stream record differing in its offset alone is set again.
    Device().ClearJournal();
    // The last stream set was the same buffer at offset 0 with stride 16. Comparing only buffer
    // and stride would drop this call and leave the draw reading from the wrong place.
    manager_.SetStreamSource(0, buffer, 16, 16);
    EXPECT_EQ(1, Device().CountCalls("SetStreamSource"));
    // The test gives back the references it received from the two Create calls.
    buffer->Release();
    indices->Release();
}

// In Direct3D 9 setting an FVF replaces the current declaration and the reverse, so a set of one
// must make the cache forget the other. Of the five calls below four alternate and pass, and only
// the fifth repeats its predecessor: two calls of each kind.
TEST_F(D3DStateManager, AnFVFAndADeclarationReplaceEachOther) {
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          D3DDECL_END_};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(D3D_OK_, Device().CreateVertexDeclaration(elements, &declaration));
    manager_.SetFVF(0x102);
    manager_.SetVertexDeclaration(declaration);
    manager_.SetFVF(0x102);
    manager_.SetVertexDeclaration(declaration);
    manager_.SetVertexDeclaration(declaration);
    EXPECT_EQ(2, Device().CountCalls("SetFVF"));
    EXPECT_EQ(2, Device().CountCalls("SetVertexDeclaration"));
    EXPECT_EQ(declaration, Device().State().Declaration);
    declaration->Release();
}

TEST_F(D3DStateManager, UserPointerDrawsAndForgottenCachesSetAgain) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(D3D_OK_, Device().CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr));
    manager_.SetStreamSource(0, buffer, 0, 16);
    manager_.SetRenderState(D3DRS_ZENABLE, 0);
    // In Direct3D 9 a draw from user memory leaves stream 0 and the index buffer unset. The cache
    // has to follow: the same stream is sent a second time, while setting null indices matches
    // what the device already holds and is dropped.
    manager_.ForgetUserPointerStreams();
    manager_.SetStreamSource(0, buffer, 0, 16);
    manager_.SetIndices(nullptr);
    EXPECT_EQ(2, Device().CountCalls("SetStreamSource"));
    EXPECT_EQ(0, Device().CountCalls("SetIndices")) << "the device holds none after the draw";

    // After this nothing cached counts as known, so values that have not changed are sent again:
    // the render state for the second time, the stream for the third.
    manager_.ForgetCache();
    manager_.SetRenderState(D3DRS_ZENABLE, 0);
    manager_.SetStreamSource(0, buffer, 0, 16);
    EXPECT_EQ(2, Device().CountCalls("SetRenderState"));
    EXPECT_EQ(3, Device().CountCalls("SetStreamSource"));
    buffer->Release();
}

TEST_F(D3DStateManager, FrequenciesAlwaysReachTheDevice) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(D3D_OK_, Device().CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr));
    // The same call is made twice, and both the stream and its frequency reach the device both
    // times. The frequency argument joins the instance-data bit 0x80000000 with 1, hence
    // 0x80000001 in the journal.
    for (int i = 0; i < 2; ++i) {
        manager_.SetStreamSourceWithFrequency(1, buffer, 0, 16, D3DSTREAMSOURCE_INSTANCEDATA_ | 1u);
    }
    const std::vector<std::string> frequencies = Device().Calls("SetStreamSourceFreq");
    ASSERT_EQ(2u, frequencies.size());
    EXPECT_EQ("SetStreamSourceFreq(1, 0x80000001)", frequencies[0]);
    EXPECT_EQ(2, Device().CountCalls("SetStreamSource"));
    // The call with a frequency bypasses the filter but still updates the stream record, so a
    // plain set with the same values is dropped.
    manager_.SetStreamSource(1, buffer, 0, 16);
    EXPECT_EQ(2, Device().CountCalls("SetStreamSource")) << "the record was cached";
    // A frequency of 1 is Direct3D's normal, non-instanced setting; the reset has to bring back
    // stream 1, which was left with instance data.
    manager_.ResetStreamFrequencies();
    EXPECT_EQ(1u, Device().State().Streams[1].Frequency);
    buffer->Release();
}

// Vertex-texture samplers and samplers past the fixed-function count lie beyond the cache:
// they reach the device every time, and nothing is written past the cache.
TEST_F(D3DStateManager, IndicesBeyondTheCacheGoToTheDeviceUncached) {
    const std::uint32_t samplers[] = {D3DVERTEXTEXTURESAMPLER0_,
                                      Env().Caps.MaxSimultaneousTextures + 1};
    for (const std::uint32_t sampler : samplers) {
        Device().ClearJournal();
        for (int i = 0; i < 2; ++i) {
            manager_.SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            // For a sampler inside the cache a null texture would be filtered from the start, as
            // the repeated-set test shows. Here both calls must arrive, because there is no cached
            // value to compare with.
            manager_.SetTexture(sampler, nullptr);
        }
        EXPECT_EQ(2, Device().CountCalls("SetSamplerState")) << sampler;
        EXPECT_EQ(2, Device().CountCalls("SetTexture")) << sampler;
    }
    Device().ClearJournal();
    // Stages count from 0, so the number of stages is itself the first index past the cache.
    manager_.SetTextureStageState(Env().Caps.MaxTextureBlendStages, D3DTSS_COLOROP, 4);
    manager_.SetTextureStageState(Env().Caps.MaxTextureBlendStages, D3DTSS_COLOROP, 4);
    EXPECT_EQ(2, Device().CountCalls("SetTextureStageState"));
}

TEST_F(D3DStateManager, IsNotCountedAndCommitsTheEffectItIsGiven) {
    // The pointer starts non-null so that the check below proves QueryInterface cleared it on
    // failure.
    void* object = &manager_;
    EXPECT_EQ(E_FAIL_, manager_.QueryInterface(IID(), &object));
    EXPECT_EQ(nullptr, object);
    // The manager is owned by whoever holds it, here the fixture as a plain member. The counts
    // therefore stay at 0, and Release must not delete the object.
    EXPECT_EQ(0u, manager_.AddRef());
    EXPECT_EQ(0u, manager_.Release());
    manager_.CommitEffectChanges(); // none set: nothing
    EXPECT_EQ(1u, manager_.GetRenderState(D3DRS_ZENABLE)) << "depth on whatever the buffer";
}

} // namespace
