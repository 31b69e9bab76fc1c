// The Direct3D renderer's cursors: the set's registration and selection, still and animated
// cursors with their load failures and frame timing, the hardware cursor calls, device loss
// and the software cursor's quad.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/Engine/CursorSet.h"
#include "Common/Engine/D3DTestSupport.h"
#include "Common/Engine/RenderQueue.h"
#include "Common/Engine/RenderVideoFilter.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/d3dCursor.h"
#include "Platform/DirectShow/FakeGraph.h"

namespace {

using namespace platform;
using render::CursorDesc;
using render::d3dRender::CursorSet;
using render::d3dRender::d3dAnimatedCursor;
using render::d3dRender::d3dCursor;

// The frame count picks the cursor's kind: the tests get an animated one for 4 frames and a still
// one for 1 or 0. The period is the frame count times the 0.1 s frame time, so 4 frames loop in
// 0.4 s. Hot spot (3, 5) and size 32 come back in the expected device calls and rectangles below.
CursorDesc CursorOf(std::int32_t frames, const std::wstring& texture = L"Cursors/arrow.bmp") {
    CursorDesc desc;
    desc.HotSpotX = 3;
    desc.HotSpotY = 5;
    desc.Size = 32;
    desc.Texture = texture;
    desc.AnimationFrames = frames;
    desc.AnimationSpeed = 0.1f;
    desc.AnimationPeriod = 0.1f * frames;
    desc.LoopAnimation = true;
    return desc;
}

// The Direct3D renderer as the process-wide one (textures are made through it).
class D3DCursors : public d3d_test::D3DRendererTest {
protected:
    // The renderer is installed before Init, and ownership moves with it, so the raw pointer has
    // to be taken first. Clearing the journal last keeps Init's own device calls out of the counts
    // in the tests.
    void SetUp() override {
        D3DRendererTest::SetUp();
        auto made = std::make_unique<render::d3dRender::d3dRenderer>();
        renderer = made.get();
        InstallRenderer(std::move(made));
        renderer->Init(&window_, settings_);
        Device().ClearJournal();
    }
    // The renderer goes before the base fixture takes down what it was initialized with. A test
    // that has already called DeleteRenderer itself comes through here a second time.
    void TearDown() override {
        DeleteRenderer();
        D3DRendererTest::TearDown();
    }
    FakeDevice9& Device() { return *static_cast<FakeDevice9*>(renderer->GetDevice()); }
    CursorSet& Cursors() { return renderer->GetCursorSet(); }

    // Not owned: the installed renderer belongs to the process-wide slot, and this pointer must
    // not be used after DeleteRenderer.
    render::d3dRender::d3dRenderer* renderer = nullptr;
    testing_support::LogCapture log_;
};

// The ids run through one renderer in sequence, so each expectation depends on the selection left
// by the lines above it. This fixture writes no arrow.bmp, and registration returns true without
// it.
TEST_F(D3DCursors, RegisteringUnregisteringAndSelectingByIdAsTheSetRules) {
    EXPECT_TRUE(renderer->RegisterCursor(1, CursorOf(1)));
    EXPECT_TRUE(renderer->RegisterCursor(2, CursorOf(4)));
    EXPECT_TRUE(renderer->RegisterCursor(3, CursorOf(0)));
    EXPECT_FALSE(renderer->RegisterCursor(1, CursorOf(4))) << "registered already";
    // The refused description had 4 frames, so a replacement would show here as an animated cursor
    // and the cast would give null.
    EXPECT_NE(nullptr, dynamic_cast<d3dCursor*>(Cursors().Find(1))) << "the first one kept";
    EXPECT_NE(nullptr, dynamic_cast<d3dAnimatedCursor*>(Cursors().Find(2)));
    EXPECT_NE(nullptr, dynamic_cast<d3dCursor*>(Cursors().Find(3)));

    EXPECT_FALSE(renderer->HasCursor());
    // SetCursor returns the id that was current before the call, with -1 for none; it does not
    // report whether the new id was accepted.
    EXPECT_EQ(-1, renderer->SetCursor(2));
    EXPECT_TRUE(renderer->HasCursor());
    EXPECT_EQ(2, renderer->SetCursor(2)) << "the same id: nothing happens";
    EXPECT_EQ(2, renderer->SetCursor(7)) << "an unknown id keeps the cursor";
    EXPECT_EQ(2, Cursors().GetCurrentId());
    EXPECT_EQ(2, renderer->SetCursor(1));
    // Unregistering the current cursor also drops the selection, which is why the id reads -1
    // afterwards and the next SetCursor returns -1 again.
    EXPECT_TRUE(renderer->UnregisterCursor(1));
    EXPECT_FALSE(renderer->HasCursor()) << "the current cursor went";
    EXPECT_EQ(-1, Cursors().GetCurrentId());
    EXPECT_FALSE(renderer->UnregisterCursor(1));
    EXPECT_EQ(-1, renderer->SetCursor(3));
    // Passing -1 deselects: the call hands back 3 and leaves no cursor current.
    EXPECT_EQ(3, renderer->SetCursor(-1));
    EXPECT_FALSE(renderer->HasCursor());

    const std::vector<std::string> lines = log_.Lines();
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "CursorId 1 already registered"));
    EXPECT_NE(lines.end(),
              std::find(lines.begin(), lines.end(), "CursorId 1 already unregistered"));
}

// Each case breaks loading at a different step, and the log text tells which step it was. The
// mount has to be set up before the first registration, because loading happens inside
// RegisterCursor.
TEST_F(D3DCursors, LoadFailuresAreLoggedAndLeaveANullFrame) {
    testing_support::WriteFileBytes(dir_ / "Cursors/broken.bmp", "not an image");
    const poly::MountEntry cursors{L"Cursors/", L"Cursors/"};
    // MountList takes a begin and end pointer, so a single entry is passed as the range from its
    // address to one past it.
    poly::MountList(&cursors, &cursors + 1, common::FromUtf8(dir_.Path().string()) + L"/");
    CursorDesc tooSmall = CursorOf(1, L"Cursors/broken.bmp");
    // With size 0 the surface itself cannot be made, so the expected message is about creating it
    // and not about the unreadable image, although the file is the same broken one.
    tooSmall.Size = 0;
    CursorDesc animatedTooSmall = CursorOf(4, L"Cursors/broken.bmp");
    animatedTooSmall.Size = -8;
    const struct {
        const char* name;
        CursorDesc desc;
        std::string logged;
    } cases[] = {
        {"still, missing file", CursorOf(1, L"Cursors/missing.bmp"), "Can't load cursor: "},
        {"still, not an image", CursorOf(1, L"Cursors/broken.bmp"),
         "can't initialize surface for cursor Cursors/broken.bmp"},
        {"still, size 0", tooSmall, "can't create surface for cursor Cursors/broken.bmp"},
        {"animated, missing file", CursorOf(4, L"Cursors/missing.bmp"),
         "can't open animated cursor texture Cursors/missing.bmp"},
        {"animated, not an image", CursorOf(4, L"Cursors/broken.bmp"),
         "can't open animated cursor texture Cursors/broken.bmp"},
    };
    std::int32_t id = 10;
    for (const auto& c : cases) {
        // The count before registering is the index of the first new log line. The ASSERT_LT below
        // guards that index before it is used.
        const std::size_t before = log_.Lines().size();
        // A failed load does not fail the registration: the id is taken and the cursor stays in
        // the set without an image.
        ASSERT_TRUE(renderer->RegisterCursor(++id, c.desc)) << c.name;
        const std::vector<std::string> lines = log_.Lines();
        ASSERT_LT(before, lines.size()) << c.name;
        // A find result of 0 means the line starts with the expected text; whatever follows it is
        // left open.
        EXPECT_EQ(0u, lines[before].find(c.logged)) << c.name << ": " << lines[before];
        // For the still cases the cast gives null and the frame check is skipped, since only
        // animated cursors have a frame list.
        if (auto* animated = dynamic_cast<d3dAnimatedCursor*>(Cursors().Find(id))) {
            EXPECT_EQ(std::vector<IDirect3DSurface9*>{nullptr}, animated->GetSurfaces()) << c.name;
        }
    }
    // An animated cursor of no size: no division, the surface failure with a null frame.
    renderer->RegisterCursor(99, animatedTooSmall);
    auto& animated = *dynamic_cast<d3dAnimatedCursor*>(Cursors().Find(99));
    EXPECT_EQ(1u, animated.GetSurfaces().size());
}

// The cursor has one null frame, and the device is still handed it at activation and at each
// position change. An update without an image is therefore not skipped but fails and logs.
TEST_F(D3DCursors, ANullFrameStillGoesToTheDeviceOnEveryUpdateAndItsFailureIsLogged) {
    renderer->RegisterCursor(4, CursorOf(4, L"Cursors/missing.bmp"));
    renderer->SetCursor(4);
    EXPECT_EQ(1u, Device().Calls("SetCursorProperties").size()) << "at activation";
    // Taken after SetCursor, so the failure logged at activation does not count among the two
    // lines expected below.
    const std::size_t before = log_.Lines().size();
    renderer->SetCursorPosition(100, 200);
    // An x of -1 still updates the cursor's frame, which gives the third SetCursorProperties call,
    // but sends no position to the device.
    renderer->SetCursorPosition(-1, 0);
    const std::vector<std::string> properties = Device().Calls("SetCursorProperties");
    ASSERT_EQ(3u, properties.size());
    EXPECT_EQ("SetCursorProperties(3, 5, null)", properties[1]);
    EXPECT_EQ((std::vector<std::string>{"SetCursorPosition(100, 200, 0)"}),
              Device().Calls("SetCursorPosition"))
        << "x = -1 leaves the hardware cursor";
    const std::vector<std::string> lines = log_.Lines();
    ASSERT_EQ(before + 2, lines.size());
    EXPECT_EQ("SetCursorProperties failed(8876086c)", lines.back());
}

TEST_F(D3DCursors, FrameTimingLoopingAndNot) {
    // Frames of a cursor without an image: one null frame; the timing rules are the frame
    // count's, which FrameAt reads from the frames it holds.
    CursorDesc desc = CursorOf(4, L"Cursors/missing.bmp");
    d3dAnimatedCursor cursor(*renderer, desc);
    cursor.Load();
    EXPECT_EQ(0u, cursor.FrameAt(0.95f));
    // Activation sets the start time that Update measures from. At 10.45 the elapsed 0.45 s holds
    // one period of 0.4 s, so the start moves to 10.4 and not to 10.45; the remainder is kept.
    cursor.Activate(10.0f);
    cursor.Update(10.45f);
    EXPECT_FLOAT_EQ(10.4f, cursor.GetStartTime()) << "a whole period passed";
    // Several periods are skipped in one step: 12.05 - 10.4 = 1.65 s holds four periods of 0.4 s,
    // so the start moves by 1.6 to 12.0.
    cursor.Update(12.05f);
    EXPECT_FLOAT_EQ(12.0f, cursor.GetStartTime());

    desc.LoopAnimation = false;
    d3dAnimatedCursor still(*renderer, desc);
    still.Load();
    still.Activate(1.0f);
    still.Update(5.0f);
    EXPECT_FLOAT_EQ(1.0f, still.GetStartTime()) << "not looping: the start stays";

    desc.LoopAnimation = true;
    // Looping stays on here, so it is the zero period alone that must keep Update from dividing by
    // it or stepping forever, even a million seconds later.
    desc.AnimationPeriod = 0.0f;
    d3dAnimatedCursor noPeriod(*renderer, desc);
    noPeriod.Load();
    noPeriod.Activate(1.0f);
    noPeriod.Update(1.0e6f);
    EXPECT_FLOAT_EQ(1.0f, noPeriod.GetStartTime()) << "a period of 0 never wraps";
}

// Follows one software cursor from its first update through a device loss to the drawn frame. The
// effect file is written first because the quad's instance is drawn with it.
TEST_F(D3DCursors, TheSoftwareCursorQueuesItsQuadAtTheHotSpotRectangle) {
    WriteEffect("swcursor.fx", R"(
float4 vPosition;
float4 vTexCoords;
texture tTexture;
float4 TLParameters;
technique TechCursor { pass P0 { ZEnable = false; } }
)");
    // Nothing is registered yet, so this update must return without making an instance.
    renderer->UpdateCursor(5, 10, 10, 0.0f);
    EXPECT_EQ(nullptr, Cursors().GetSoftwareInstance()) << "an unknown id draws nothing";

    renderer->RegisterCursor(5, CursorOf(1));
    renderer->UpdateCursor(5, 100, 50, 2.0f);
    const auto* instance = Cursors().GetSoftwareInstance();
    ASSERT_NE(nullptr, instance);
    // The position is where the hot spot lies, so the corner is (100 - 3, 50 - 5) = (97, 45), and
    // adding the size of 32 gives (129, 77).
    EXPECT_EQ(math::vec4(97, 45, 129, 77), instance->ScreenRect);
    EXPECT_EQ(math::vec4(0, 0, 1, 1), instance->TextureRect);
    EXPECT_EQ(L"swCursor", instance->GetEffect()->GetName());
    // The instance and the resource registry share one effect object, so looking up the name finds
    // the very effect the quad uses.
    EXPECT_EQ(instance->GetEffect().get(), renderer->GetResourceRegistry().Find(L"swCursor"));
    EXPECT_EQ(15000, instance->GetEffect()->GetPriority());
    EXPECT_EQ(1u, renderer->GetRenderQueue()->GetDrawItemCount()) << "one quad queued";

    const geometry::Mesh& quad = Cursors().GetQuad();
    EXPECT_EQ(0x102u, quad.GetVertexBuffer().GetFVF());
    // Six indices make the quad's two triangles. Its corners are in unit coordinates, as vertex 2
    // at (1, 1, 0) shows; the pixel position is held in the instance's ScreenRect.
    EXPECT_EQ(6u, quad.GetIndexBuffer().GetSize());
    EXPECT_EQ(math::vec3(1, 1, 0), quad.GetVertexBuffer().GetPosition(2));

    // A device loss before the frame is drawn keeps the queued quad's instance alive.
    Device().LoseDevice(1);
    EXPECT_TRUE(renderer->TryResetDevice());
    EXPECT_EQ(instance, Cursors().GetSoftwareInstance());
    // The second update rewrites the same instance, so the old pointer shows the new rectangle: (0
    // - 3, 0 - 5) to (-3 + 32, -5 + 32). Parts off the screen are not clipped here.
    renderer->UpdateCursor(5, 0, 0, 3.0f);
    EXPECT_EQ(math::vec4(-3, -5, 29, 27), instance->ScreenRect);
    Device().ClearJournal();
    // The item queued before the loss is still in the queue next to the one from the second
    // update, hence two draws in a single frame.
    renderer->RenderFrame();
    EXPECT_EQ(2, Device().CountCalls("DrawIndexedPrimitiveUP")) << "both quads drawn";
}

TEST_F(D3DCursors, CursorsLetGoOfTheirSurfacesAtDeviceLossAndLoadAgainAfterTheReset) {
    renderer->RegisterCursor(6, CursorOf(4, L"Cursors/missing.bmp"));
    renderer->SetCursor(6);
    Device().LoseDevice(1);
    // Clearing the journal after SetCursor leaves only the calls made during recovery, so the one
    // SetCursorProperties below is the reactivation.
    Device().ClearJournal();
    EXPECT_TRUE(renderer->TryResetDevice());
    EXPECT_EQ(1u, Device().Calls("SetCursorProperties").size()) << "the current one activated";
    auto& cursor = *dynamic_cast<d3dAnimatedCursor*>(Cursors().Find(6));
    // The image is missing, so the one entry is the null frame that a failed load leaves.
    EXPECT_EQ(1u, cursor.GetSurfaces().size()) << "loaded again";
}

} // namespace

namespace {

// At the restore handler's call the resources are back but the movie does not draw yet.
struct LossObserver : render::RestoreResourceHandler {
    // Both pointers are borrowed and must be set before the handler is registered, since
    // RestoreResources dereferences them unchecked.
    render::d3dRender::d3dRenderer* Renderer = nullptr;
    render::RenderVideoFilter* Filter = nullptr;
    int Calls = 0;
    // Both flags start at the opposite of what the test expects, so a handler that was never
    // called cannot pass by its defaults.
    bool BufferBack = false;
    bool MovieDrawing = true;
    void RestoreResources() override {
        ++Calls;
        auto* drawer =
            static_cast<render::d3dRender::d3dTextDrawImpl*>(Renderer->GetTextDrawImpl());
        BufferBack = drawer->GetBuffer() != nullptr;
        MovieDrawing = Filter->IsDrawing();
    }
};

// Puts a cursor, a playing movie, an instance stream and the text buffer on one device, then loses
// it. The fake device refuses Reset while something is still held, so the result of TryResetDevice
// checks the release of all of them together.
TEST_F(D3DCursors, TheWholeLossReleasesEveryKindBeforeTheResetAndRestoresInOrder) {
    WriteEffect("guisimple.fx", "texture tTexture;\nfloat4 TLParameters;\n"
                                "technique T { pass P { } }\n");
    renderer->RegisterCursor(1, CursorOf(4, L"Cursors/missing.bmp"));
    renderer->SetCursor(1);
    platform::FakeFilterGraph* graph = platform::FakeFilterGraph::Create();
    render::RenderVideoFilter* filter = nullptr;
    ASSERT_EQ(platform::S_OK_, renderer->GetMoviePlayer().CreateVideoFilter(&filter));
    graph->AddFilter(filter, L"Video");
    // This gives up the reference from CreateVideoFilter. The graph holds its own since AddFilter,
    // which keeps the pointer valid for the uses below.
    filter->Release();
    renderer->GetMoviePlayer().AttachGraph(graph, filter, render::MoviePlayerDS::Running);
    render::InstanceStreamImpl* stream = renderer->CreateInstanceStream(1024);
    renderer->ReleaseInstanceStream(stream);
    LossObserver observer;
    observer.Renderer = renderer;
    observer.Filter = filter;
    renderer->SetRestoreHandler(&observer);

    Device().LoseDevice(1);
    EXPECT_TRUE(renderer->TryResetDevice()) << "the reset succeeds only once all was released";
    EXPECT_EQ(1, observer.Calls);
    EXPECT_TRUE(observer.BufferBack);
    EXPECT_FALSE(observer.MovieDrawing) << "the movie resumes last";
    EXPECT_TRUE(filter->IsDrawing());
    // The journal was not cleared in this test, so one of the two calls is from SetCursor above
    // and the other from the recovery.
    EXPECT_EQ(2u, Device().Calls("SetCursorProperties").size())
        << "the current cursor activated again after the reset";

    // The observer is a local, so it is detached before it goes out of scope.
    renderer->SetRestoreHandler(nullptr);
    renderer->GetMoviePlayer().Release();
    graph->Release();
    // Deleted here and not left to TearDown, because the live object counts below mean something
    // only once the renderer has let go of its own objects.
    DeleteRenderer();
    EXPECT_EQ(0, Env().Objects.Live()) << "nothing left after the renderer went";
    EXPECT_EQ(0, Env().Objects.OverReleases());
    EXPECT_EQ(0, platform::FakeFilterGraph::LiveGraphs());
}

} // namespace

namespace {

// A 32-bit bottom-up BMP of width x height whose pixels hold their 64-pixel block's column in
// blue and row in green.
std::string CursorSheetBmp(std::int32_t width, std::int32_t height) {
    // The headers take 14 + 40 = 54 bytes and each pixel 4, so a 256 x 64 sheet has 54 + 65536 =
    // 65590 bytes. Rows of 32-bit pixels are already multiples of 4 bytes and need no padding.
    // Widening the width first keeps the product out of 32-bit arithmetic.
    std::string bytes(54 + static_cast<std::size_t>(width) * height * 4, '\0');
    // Writes the low byte first, as BMP fields are little-endian, whatever the byte order of the
    // host.
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    // Planes and bits per pixel are 16-bit fields; their values fit the low byte and the high byte
    // is already zero.
    bytes[26] = 1;
    bytes[28] = 32;
    for (std::int32_t y = 0; y < height; ++y) {
        // The top image row is stored last: with a height of 64, y = 0 goes to stored row 63.
        const std::int32_t row = height - 1 - y; // bottom-up
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t at = 54 + (static_cast<std::size_t>(row) * width + x) * 4;
            // Pixels are stored blue, green, red, alpha. At x = 130 the blue byte is 130 / 64 = 2,
            // which later tells which frame a texel was cut from.
            bytes[at] = static_cast<char>(x / 64);
            bytes[at + 1] = static_cast<char>(y / 64);
            bytes[at + 2] = 0x55;
        }
    }
    return bytes;
}

class D3DCursorImages : public D3DCursors {
protected:
    // Adds real images under the mounted folder: the sheet holds four 64-pixel frames in one row,
    // and arrow.bmp has the 32-pixel size and the path that CursorOf uses by default.
    void SetUp() override {
        D3DCursors::SetUp();
        testing_support::WriteFileBytes(dir_ / "Cursors/sheet.bmp", CursorSheetBmp(256, 64));
        testing_support::WriteFileBytes(dir_ / "Cursors/arrow.bmp", CursorSheetBmp(32, 32));
        const poly::MountEntry cursors{L"Cursors/", L"Cursors/"};
        poly::MountList(&cursors, &cursors + 1, common::FromUtf8(dir_.Path().string()) + L"/");
    }
    // The blue and green bytes of a frame surface's first texel.
    std::pair<int, int> FirstTexel(IDirect3DSurface9* surface) {
        auto* fake = static_cast<FakeSurface9*>(surface);
        const std::vector<std::uint8_t>& pixels = fake->Pixels();
        EXPECT_GE(pixels.size(), 4u);
        return {pixels[0], pixels[1]};
    }
};

TEST_F(D3DCursorImages, AWideImageIsCutIntoTheFramesOfItsOneRow) {
    CursorDesc desc = CursorOf(8, L"Cursors/sheet.bmp");
    // Must match the sheet's blocks: 256 / 64 gives four frames, so the eight asked for are cut
    // down to what the row holds.
    desc.Size = 64;
    ASSERT_TRUE(renderer->RegisterCursor(1, desc));
    auto& cursor = *dynamic_cast<d3dAnimatedCursor*>(Cursors().Find(1));
    ASSERT_EQ(4u, cursor.GetSurfaces().size()) << "four fit in the row although eight were asked";
    for (std::size_t frame = 0; frame < 4; ++frame) {
        ASSERT_NE(nullptr, cursor.GetSurfaces()[frame]);
        // Frame 2 must start with blue 2 and green 0, which proves that the pixels came from the
        // third block and not merely that a surface exists.
        EXPECT_EQ((std::pair<int, int>(int(frame), 0)), FirstTexel(cursor.GetSurfaces()[frame]));
        const math::vec4& rect = cursor.GetRectangles()[frame];
        // The edges are shifted by half a texel: frame 1 runs from 64.5 / 256 to 128.5 / 256. The
        // lower edge, 64.5 / 64, therefore lies slightly above 1.
        EXPECT_FLOAT_EQ((64.0f * frame + 0.5f) / 256.0f, rect.x) << frame;
        EXPECT_FLOAT_EQ(0.5f / 64.0f, rect.y);
        EXPECT_FLOAT_EQ((64.0f * frame + 64.5f) / 256.0f, rect.z);
        EXPECT_FLOAT_EQ(64.5f / 64.0f, rect.w);
    }
    // A still cursor of the same image takes it whole.
    ASSERT_TRUE(renderer->RegisterCursor(2, CursorOf(1, L"Cursors/arrow.bmp")));
    EXPECT_NE(nullptr, dynamic_cast<d3dCursor&>(*Cursors().Find(2)).GetSurface());
}

TEST_F(D3DCursorImages, FramesFollowTheClockLoopingOrNotAndGoToTheDeviceOnEveryUpdate) {
    CursorDesc desc = CursorOf(4, L"Cursors/sheet.bmp");
    desc.Size = 64;
    d3dAnimatedCursor looping(*renderer, desc);
    looping.Load();
    ASSERT_EQ(4u, looping.GetSurfaces().size());
    // With a period of 0.4 s, 0.45 s wraps to 0.05 and frame 0, and 0.95 s wraps to 0.15 and frame
    // 1. A negative elapsed time gives frame 0.
    const struct {
        float elapsed;
        std::size_t frame;
    } loopingCases[] = {{0.0f, 0}, {0.15f, 1}, {0.39f, 3}, {0.45f, 0}, {0.95f, 1}, {-1.0f, 0}};
    for (const auto& c : loopingCases)
        EXPECT_EQ(c.frame, looping.FrameAt(c.elapsed)) << c.elapsed;
    looping.Activate(1.0f);
    Device().ClearJournal();
    // The elapsed 0.45 s moves the start to 1.4 and shows frame 0. The two updates after it stay
    // in that frame and must still reach the device.
    looping.Update(1.45f);
    looping.Update(1.45f);
    looping.Update(1.46f);
    EXPECT_FLOAT_EQ(1.4f, looping.GetStartTime());
    const std::vector<std::string> shown = Device().Calls("SetCursorProperties");
    ASSERT_EQ(3u, shown.size()) << "every update, also without a new frame";
    EXPECT_EQ("SetCursorProperties(3, 5, " + LabelOf(looping.GetSurfaces()[0]) + ")", shown[0]);

    desc.LoopAnimation = false;
    d3dAnimatedCursor once(*renderer, desc);
    once.Load();
    // 1.0 / 0.1 would be frame 10; without looping it is held at the last index, 3.
    EXPECT_EQ(3u, once.FrameAt(1.0f)) << "the last frame, and it stays";
    EXPECT_EQ(3u, once.FrameAt(100.0f));

    // The frame time is what the elapsed time is divided by, so 0 needs its own answer.
    desc.AnimationSpeed = 0.0f;
    d3dAnimatedCursor noTime(*renderer, desc);
    noTime.Load();
    EXPECT_EQ(0u, noTime.FrameAt(0.5f)) << "a frame time of 0 shows frame 0";
}

TEST_F(D3DCursorImages, DamagedImagesAreLoggedAndLeaveANullFrame) {
    const std::string good = CursorSheetBmp(256, 64);
    std::string wrongBits = good;
    // Byte 28 is the low byte of the bits per pixel, so the header now claims 7 with the data
    // unchanged.
    wrongBits[28] = 7;
    std::string hugeWidth = good;
    // Byte 21 is the top byte of the width field at 18, which turns 256 into 0x7F000100, far more
    // pixels than the file holds.
    hugeWidth[21] = 0x7F;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated", good.substr(0, 80)},
        {"header only", good.substr(0, 54)},
        {"unknown bit depth", wrongBits},
        {"width past the data", hugeWidth},
        {"empty", ""},
    };
    std::int32_t id = 100;
    for (const auto& c : cases) {
        testing_support::WriteFileBytes(dir_ / "Cursors/damaged.bmp", c.bytes);
        // One frame takes the still cursor's loading path and four the animated one's, so both
        // read each damaged file. The id grows every time because a registered id would be
        // refused.
        for (const std::int32_t frames : {1, 4}) {
            const std::size_t before = log_.Lines().size();
            CursorDesc desc = CursorOf(frames, L"Cursors/damaged.bmp");
            desc.Size = 64;
            ASSERT_TRUE(renderer->RegisterCursor(++id, desc)) << c.name;
            EXPECT_LT(before, log_.Lines().size()) << c.name << ": logged";
            if (auto* animated = dynamic_cast<d3dAnimatedCursor*>(Cursors().Find(id))) {
                EXPECT_EQ(std::vector<IDirect3DSurface9*>{nullptr}, animated->GetSurfaces())
                    << c.name;
            }
            // Selecting and moving the cursor has no expectation of its own; both calls have to
            // get through with an image that never loaded.
            renderer->SetCursor(id);
            renderer->SetCursorPosition(1, 1);
        }
    }
}

} // namespace
