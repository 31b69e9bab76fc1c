/*
 * Plays movies through a fake filter graph and checks what reaches the screen and the graph.
 * StartMovie connects the player's filter and runs the graph; Deliver queues a frame, which the
 * graph's streaming thread passes to the filter, and the filter copies it to a texture and draws
 * it with the process-wide renderer. The recording renderer is therefore written on one thread and
 * read on another, under a mutex. Window messages go to the player directly, and the graph's log
 * shows which calls they cause.
 */
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/MoviePlayer.h"
#include "Common/Engine/RenderVideoFilter.h"
#include "Common/Engine/RendererFactory.h"
#include "Platform/DirectShow/FakeGraph.h"

namespace {

using namespace platform;
using render::MoviePlayerDS;
using render::RenderVideoFilter;

// A console renderer that records what a movie frame draws (from the streaming thread).
class MovieRecordingRenderer : public render::ConsoleRenderer {
public:
    bool TryResetDevice() override {
        Record("TryResetDevice");
        return resetAnswer;
    }
    void ClearView(std::uint32_t flags, const math::color4& color, float depth,
                   std::uint32_t stencil) override {
        Record("ClearView(" + std::to_string(flags) + ", " + std::to_string(color.r) + " " +
               std::to_string(color.g) + " " + std::to_string(color.b) + " " +
               std::to_string(color.a) + ", " + std::to_string(depth) + ", " +
               std::to_string(stencil) + ")");
    }
    void Reserved20() override { Record("Reserved20"); }
    void DrawGeometryMesh(const geometry::Mesh& mesh, render::EffectInstance&) override {
        // Record is not used here because it would lock the same mutex again, which std::mutex
        // does not allow. One lock also keeps the call and its quad together.
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back("DrawGeometryMesh");
        quads_.emplace_back();
        for (std::uint32_t i = 0; i < mesh.GetVertexBuffer().GetSize(); ++i) {
            quads_.back().push_back(mesh.GetVertexBuffer().GetPosition(i));
        }
    }
    void RenderFrame() override { Record("RenderFrame"); }
    void Present() override { Record("Present"); }

    // Returns a copy made under the lock, since the streaming thread may add to the list while a
    // test reads it.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    std::vector<std::vector<math::vec3>> Quads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return quads_;
    }
    void ClearCalls() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
        quads_.clear();
    }

    bool resetAnswer = true;

private:
    void Record(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
    }

    std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::vector<math::vec3>> quads_;
};

const std::vector<std::string> kMovieFrameCalls = {
    "TryResetDevice", "ClearView(7, 0.000000 0.000000 0.000000 1.000000, 1.000000, 0)",
    "Reserved20",     "DrawGeometryMesh",
    "RenderFrame",    "Present"};

// A frame of width x height 24-bit pixels, bottom-up, each row padded to the pitch; pixel
// (x, row) holds the bytes (x, row, 7).
std::vector<std::uint8_t> MovieFrame(std::int32_t width, std::int32_t height) {
    // Rounds a row up to a multiple of 4 bytes: width 3 gives 9 and a pitch of 12, width 2 gives 6
    // and a pitch of 8. The padding keeps the fill value 0xEE, so a copy that took it for pixels
    // would show.
    const std::int32_t pitch = (width * 3 + 3) & ~3;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pitch) * height, 0xEE);
    for (std::int32_t row = 0; row < height; ++row) {
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = &bytes[static_cast<std::size_t>(row) * pitch + 3 * x];
            pixel[0] = static_cast<std::uint8_t>(x);
            pixel[1] = static_cast<std::uint8_t>(row);
            pixel[2] = 7;
        }
    }
    return bytes;
}

class MoviePlayback : public ::testing::Test {
protected:
    void SetUp() override {
        // InstallRenderer takes ownership; the raw pointer stays usable until TearDown calls
        // DeleteRenderer.
        auto renderer = std::make_unique<MovieRecordingRenderer>();
        renderer_ = renderer.get();
        InstallRenderer(std::move(renderer));
        render::DisplaySettings settings;
        settings.Width = 1024;
        settings.Height = 768;
        renderer_->Init(nullptr, settings);
    }
    void TearDown() override {
        // The order matters: the player gives back its references first, then the test gives back
        // its own to the graph, and the renderer goes after the filter that draws with it. The
        // counts then show leaks. filter_ is not released here, so a test that keeps it out of a
        // graph must do so itself.
        player_.Release();
        if (graph_ != nullptr) graph_->Release();
        DeleteRenderer();
        EXPECT_EQ(0, FakeFilterGraph::LiveGraphs());
        EXPECT_EQ(0, CBaseVideoRenderer::LiveFilters());
    }

    // What a host does: the player's filter in a new graph, connected with the type, told to
    // announce its events, running and handed to the player. Returns the connection's result.
    HRESULT StartMovie(const CMediaType& type) {
        graph_ = FakeFilterGraph::Create();
        EXPECT_EQ(S_OK_, player_.CreateVideoFilter(&filter_));
        graph_->AddFilter(filter_, L"Video");
        filter_->Release(); // the graph holds it
        graph_->SetVideoType(type);
        // The result is returned and not checked, and the graph runs even after a refused
        // connection, which lets a test see what happens to samples then.
        const HRESULT connected = graph_->RenderFile(L"intro.avi", nullptr);
        graph_->SetNotifyWindow(1, MoviePlayerDS::kGraphNotify, 0);
        graph_->Run();
        player_.AttachGraph(graph_, filter_, MoviePlayerDS::Running);
        return connected;
    }
    void Deliver(std::vector<std::uint8_t> frame) {
        // The count is read before the frame is queued. Read afterwards, it might already include
        // the frame, and the wait would be for one that does not come.
        const int before = graph_->FramesDelivered();
        graph_->QueueFrame(std::move(frame));
        ASSERT_TRUE(graph_->WaitForFrames(before + 1));
    }
    // Texel (x, y) of the frame texture as four bytes.
    std::vector<std::uint8_t> Texel(std::int32_t x, std::int32_t y) {
        // The source has 3 bytes to a pixel, the texture 4. The bytes are copied out before
        // Unlock, after which the locked pointer may not be used.
        render::TextureImpl& impl = *filter_->GetTexture()->GetImpl();
        render::LockedSurface locked = impl.Lock(render::LockRead, render::SurfaceSelector());
        const std::uint8_t* texel = locked.Pixels + y * locked.Pitch + 4 * x;
        std::vector<std::uint8_t> bytes(texel, texel + 4);
        impl.Unlock(locked);
        return bytes;
    }
    MSG Message(std::uint32_t message, std::uintptr_t wParam = 0) {
        MSG msg;
        msg.message = message;
        msg.wParam = wParam;
        return msg;
    }

    MovieRecordingRenderer* renderer_ = nullptr;
    MoviePlayerDS player_;
    FakeFilterGraph* graph_ = nullptr;
    RenderVideoFilter* filter_ = nullptr;
};

TEST_F(MoviePlayback, OnlyVideoInfoFormatsOfRGB24VideoAreAccepted) {
    ASSERT_EQ(S_OK_, player_.CreateVideoFilter(&filter_));
    CMediaType good = MakeRGB24VideoType(320, 240);
    CMediaType noFormat = good;
    noFormat.formattype = FORMAT_None_;
    CMediaType shortFormat = good;
    // Keeps the format type but just 20 bytes of the block, so the length has to be checked before
    // the block is read.
    shortFormat.SetFormat(good.Format(), 20);
    CMediaType audio = good;
    audio.majortype = MEDIATYPE_Audio_;
    CMediaType rgb32 = good;
    rgb32.subtype = MEDIASUBTYPE_RGB32_;
    const struct {
        const char* name;
        const CMediaType& type;
        HRESULT expected;
    } cases[] = {
        {"RGB24 video", good, S_OK_},
        {"no VideoInfo format", noFormat, E_INVALIDARG_},
        {"VideoInfo block cut short", shortFormat, E_INVALIDARG_},
        {"audio", audio, E_FAIL_},
        {"RGB32 video", rgb32, E_FAIL_},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, filter_->CheckMediaType(&c.type)) << c.name;
    }
    EXPECT_EQ(E_FAIL_, player_.CreateVideoFilter(nullptr));
    // The filter did not join a graph, so the reference from CreateVideoFilter has to be given
    // back here.
    filter_->Release();
    filter_ = nullptr;
}

TEST_F(MoviePlayback, TheMediaTypeGivesPitchAspectAndTexture) {
    ASSERT_EQ(S_OK_, player_.CreateVideoFilter(&filter_));
    // The pitch is the row rounded up to 4 bytes: 320 * 3 = 960 fits, 321 * 3 = 963 becomes 964,
    // and 1 * 3 becomes 4. Sizes of zero or less are refused before a texture is made.
    const struct {
        std::int32_t width, height;
        HRESULT expected;
        std::int32_t pitch;
    } cases[] = {
        {320, 240, S_OK_, 960}, {321, 240, S_OK_, 964}, {1, 1, S_OK_, 4},
        {0, 240, E_FAIL_, 0},   {320, 0, E_FAIL_, 0},   {320, -240, E_FAIL_, 0},
        {-1, 5, E_FAIL_, 0},    {5000, 2, E_FAIL_, 0}, // wider than the renderer's textures
    };
    for (const auto& c : cases) {
        const CMediaType type = MakeRGB24VideoType(c.width, c.height);
        EXPECT_EQ(c.expected, filter_->SetMediaType(&type)) << c.width << "x" << c.height;
        if (c.expected != S_OK_) continue;
        EXPECT_EQ(c.pitch, filter_->GetPitch()) << c.width;
        EXPECT_FLOAT_EQ(float(c.width) / float(c.height), filter_->GetAspect());
        ASSERT_TRUE(filter_->GetTexture());
        const render::TextureDesc desc = filter_->GetTexture()->GetDescription();
        EXPECT_EQ(c.width, desc.Width);
        EXPECT_EQ(c.height, desc.Height);
        EXPECT_EQ(1, desc.Format);
        EXPECT_EQ(render::UsageStatic, desc.Usage);
    }
    filter_->Release();
    filter_ = nullptr;
}

TEST_F(MoviePlayback, ARefusedTypeLeavesTheFilterUnconnectedAndItsSamplesUnused) {
    CMediaType audio = MakeRGB24VideoType(4, 4);
    audio.majortype = MEDIATYPE_Audio_;
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED_, StartMovie(audio));
    EXPECT_FALSE(filter_->IsConnected());
    // The fake graph hands over the sample all the same; the filter answers that it is not
    // connected and draws nothing.
    Deliver(MovieFrame(4, 4));
    EXPECT_EQ(std::vector<HRESULT>{VFW_E_NOT_CONNECTED_}, graph_->SampleResults());
    EXPECT_TRUE(renderer_->Calls().empty());
}

TEST_F(MoviePlayback, FramesAreTurnedUprightMadeOpaqueAndDrawnOnTheStreamingThread) {
    ASSERT_EQ(S_OK_, StartMovie(MakeRGB24VideoType(3, 2)));
    Deliver(MovieFrame(3, 2));
    EXPECT_EQ(std::vector<HRESULT>{S_OK_}, graph_->SampleResults());
    // Source row 0 is the bottom row of the texture.
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 7, 255}), Texel(0, 1));
    // With a height of 2, source row r lands in texture row 1 - r: pixel (2, 0) with the bytes (2,
    // 0, 7) is read back at (2, 1). The fourth byte, 255, is added by the filter.
    EXPECT_EQ((std::vector<std::uint8_t>{2, 0, 7, 255}), Texel(2, 1));
    EXPECT_EQ((std::vector<std::uint8_t>{1, 1, 7, 255}), Texel(1, 0));
    EXPECT_EQ(kMovieFrameCalls, renderer_->Calls());
}

TEST_F(MoviePlayback, TheQuadIsAsWideAsTheAspectAsksAndCentred) {
    // The height stays 768 and the width is 768 times the aspect. 4:3 gives just 1024. 16:9 gives
    // 1365.33, which is 341.33 too wide, so 170.67 hangs over on either side.
    const struct {
        std::int32_t width, height;
        float left, right;
    } cases[] = {
        {4, 3, 0.0f, 1024.0f},
        {16, 9, -170.6667f, 1194.6667f}, // cut at both sides, never boxed vertically
    };
    for (const auto& c : cases) {
        // StartMovie overwrites graph_, so the movie of the previous round is let go first; in the
        // first round there is no graph yet.
        player_.Release();
        if (graph_ != nullptr) graph_->Release();
        renderer_->ClearCalls();
        ASSERT_EQ(S_OK_, StartMovie(MakeRGB24VideoType(c.width, c.height)));
        Deliver(MovieFrame(c.width, c.height));
        const auto quads = renderer_->Quads();
        ASSERT_EQ(1u, quads.size());
        const std::vector<math::vec3>& quad = quads[0];
        ASSERT_EQ(4u, quad.size());
        EXPECT_NEAR(c.left, quad[0].x, 1e-3) << c.width << ":" << c.height;
        EXPECT_EQ(0.0f, quad[0].y);
        EXPECT_NEAR(c.right, quad[1].x, 1e-3);
        EXPECT_EQ(0.0f, quad[1].y);
        EXPECT_NEAR(c.right, quad[2].x, 1e-3);
        EXPECT_EQ(768.0f, quad[2].y);
        EXPECT_NEAR(c.left, quad[3].x, 1e-3);
        EXPECT_EQ(768.0f, quad[3].y);
    }
}

TEST_F(MoviePlayback, ASampleShorterThanAFrameIsDropped) {
    ASSERT_EQ(S_OK_, StartMovie(MakeRGB24VideoType(3, 2)));
    std::vector<std::uint8_t> frame = MovieFrame(3, 2);
    // A 3 x 2 frame takes 2 * 12 = 24 bytes, and this one has 23. The sample is answered with
    // success all the same, so that one bad sample does not end the stream, but it is neither
    // copied nor drawn.
    frame.resize(frame.size() - 1);
    Deliver(frame);
    Deliver({});
    EXPECT_EQ((std::vector<HRESULT>{S_OK_, S_OK_}), graph_->SampleResults());
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 0}), Texel(0, 1)) << "texture untouched";
    EXPECT_TRUE(renderer_->Calls().empty());
}

TEST_F(MoviePlayback, WhileTheDeviceIsLostFramesAreCopiedNotDrawn) {
    ASSERT_EQ(S_OK_, StartMovie(MakeRGB24VideoType(2, 2)));
    player_.OnDeviceLost();
    EXPECT_FALSE(filter_->IsDrawing());
    Deliver(MovieFrame(2, 2));
    EXPECT_EQ((std::vector<std::uint8_t>{1, 0, 7, 255}), Texel(1, 1)) << "copied";
    EXPECT_TRUE(renderer_->Calls().empty()) << "not drawn";

    player_.OnDeviceReset();
    Deliver(MovieFrame(2, 2));
    EXPECT_EQ(kMovieFrameCalls, renderer_->Calls());

    // A device that cannot be reset yet: the frame stops after the attempt.
    renderer_->ClearCalls();
    // Set after Deliver has waited for the previous frame, so the refusal applies to the next one.
    renderer_->resetAnswer = false;
    Deliver(MovieFrame(2, 2));
    EXPECT_EQ(std::vector<std::string>{"TryResetDevice"}, renderer_->Calls());
}

TEST_F(MoviePlayback, SkipKeysStopTheMovieOnlyWithTheKeySkipFlag) {
    ASSERT_EQ(S_OK_, StartMovie(MakeRGB24VideoType(2, 2)));
    // A key that does not skip is left to the host: false means the message was not handled.
    EXPECT_FALSE(player_.HandleMessage(Message(WM_KEYDOWN_, 'A')));
    player_.SetOptions(0);
    EXPECT_FALSE(player_.HandleMessage(Message(WM_KEYDOWN_, VK_ESCAPE_)));
    EXPECT_EQ(MoviePlayerDS::Running, player_.GetState());

    player_.SetOptions(MoviePlayerDS::KeySkip);
    EXPECT_TRUE(player_.HandleMessage(Message(WM_KEYDOWN_, VK_ESCAPE_)));
    EXPECT_TRUE(player_.WasSkipped());
    EXPECT_EQ(MoviePlayerDS::Stopped, player_.GetState());
    EXPECT_FALSE(graph_->IsRunning());
    // Stopped: nothing more is handled.
    EXPECT_FALSE(player_.HandleMessage(Message(WM_KEYDOWN_, VK_SPACE_)));
}

TEST_F(MoviePlayback, TheEndOfTheMovieStopsItOrRewindsALoopingOne) {
    ASSERT_EQ(S_OK_, StartMovie(MakeRGB24VideoType(2, 2)));
    const MSG notify = Message(MoviePlayerDS::kGraphNotify);
    EXPECT_FALSE(player_.HandleMessage(notify)) << "no event pending";

    player_.SetOptions(MoviePlayerDS::Loop);
    // One message stands for several queued events, so the player fetches past the pause event to
    // the completion. It frees the parameters of both, rewinds and returns at once; the log below
    // shows no further fetch for this message.
    graph_->QueueEvent(EC_PAUSED_);
    graph_->QueueEvent(EC_COMPLETE_);
    EXPECT_FALSE(player_.HandleMessage(notify)) << "rewound";
    EXPECT_EQ(MoviePlayerDS::Running, player_.GetState());

    graph_->QueueEvent(EC_COMPLETE_);
    // Without the position interface the movie cannot loop, and the message reports the end with
    // true. The log shows no Stop for it, so the player still handles the next message.
    graph_->Fail("QueryInterface(IMediaPosition)", E_NOINTERFACE_);
    EXPECT_TRUE(player_.HandleMessage(notify)) << "no position to rewind";

    player_.SetOptions(0);
    graph_->QueueEvent(EC_COMPLETE_);
    EXPECT_TRUE(player_.HandleMessage(notify));
    EXPECT_EQ(MoviePlayerDS::Stopped, player_.GetState());
    EXPECT_FALSE(player_.WasSkipped());

    // The first GetEvent has no FreeEventParams after it because nothing was pending. A timeout of
    // 0 keeps the host's message loop from waiting.
    const std::vector<std::string> expected = {
        "SetNotifyWindow(1, 1025, 0)",
        "Run()",
        "GetEvent(0)",
        "GetEvent(0)",
        "FreeEventParams(14)",
        "GetEvent(0)",
        "FreeEventParams(1)",
        "QueryInterface(IMediaPosition)",
        "put_CurrentPosition(0)",
        "GetEvent(0)",
        "FreeEventParams(1)",
        "QueryInterface(IMediaPosition)",
        "GetEvent(0)",
        "FreeEventParams(1)",
        "Stop()",
    };
    EXPECT_EQ(expected, graph_->Log());
}

TEST_F(MoviePlayback, AFailedFetchOrStopReportsNothingDone) {
    ASSERT_EQ(S_OK_, StartMovie(MakeRGB24VideoType(2, 2)));
    graph_->QueueEvent(EC_COMPLETE_);
    graph_->Fail("GetEvent", E_FAIL_);
    EXPECT_FALSE(player_.HandleMessage(Message(MoviePlayerDS::kGraphNotify)));

    // A failure set by Fail is used up by one call. The first Stop leaves the state at Running, so
    // that the second can try again and succeed.
    graph_->Fail("Stop", E_FAIL_);
    EXPECT_FALSE(player_.Stop());
    EXPECT_EQ(MoviePlayerDS::Running, player_.GetState());
    EXPECT_TRUE(player_.Stop());
    EXPECT_EQ(MoviePlayerDS::Stopped, player_.GetState());
    EXPECT_FALSE(player_.Stop()) << "not playing";
}

TEST_F(MoviePlayback, ReleaseStopsSilencesAndLetsGoOfTheGraph) {
    ASSERT_EQ(S_OK_, StartMovie(MakeRGB24VideoType(2, 2)));
    // Counted while the player is attached, so that the drop after Release is the player's own
    // share.
    const std::uint32_t held = graph_->References();
    // No options were set before this, so a new player lets keys skip. The skip makes WasSkipped
    // true, and Release has to clear it.
    ASSERT_TRUE(player_.HandleMessage(Message(WM_KEYDOWN_, VK_SPACE_)));
    player_.Release();
    EXPECT_EQ(MoviePlayerDS::NoMovie, player_.GetState());
    EXPECT_FALSE(player_.WasSkipped());
    EXPECT_EQ(nullptr, player_.GetFilter());
    EXPECT_EQ(held - 3, graph_->References()) << "graph, control and events given back";
    const std::vector<std::string> log = graph_->Log();
    // StartMovie alone logs two calls, so there are at least two entries to take.
    const std::vector<std::string> tail(log.end() - 2, log.end());
    EXPECT_EQ((std::vector<std::string>{"Stop()", "SetNotifyWindow(0, 0, 0)"}), tail);
    // Released twice (as the renderer's destruction does after a crash hook): nothing more.
    player_.Release();
    EXPECT_EQ(log.size(), graph_->Log().size());
}

} // namespace
