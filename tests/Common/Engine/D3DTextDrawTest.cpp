// The Direct3D text drawer: glyph quads read back from its vertex buffer, the 300-quad batches,
// clipping, and the buffer across a device reset; and where text comes in RenderFrame.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/BaseComponents/Debug/LogCapture.h"
#include "Common/Engine/D3DTestSupport.h"
#include "Common/Engine/FontTestSupport.h"
#include "Common/Engine/d3dTextDrawImpl.h"

namespace {

using namespace platform;
using d3d_test::D3DRendererTest;
using TextVertex = render::d3dRender::d3dTextDrawImpl::Vertex;

// One glyph quad as written: the left-bottom and right-top corners carry all its values.
// The draws of a journal without the bindings written after them.
std::vector<std::string> TextDraws(const std::vector<std::string>& journal) {
    // Cuts each line at " [", so that tests can compare the call's arguments alone. A line without
    // that text is kept whole, because find then gives npos and substr takes everything.
    std::vector<std::string> draws;
    for (const std::string& line : d3d_test::Starting(journal, "DrawPrimitive("))
        draws.push_back(line.substr(0, line.find(" [")));
    return draws;
}

// The edges are in pixels and the U and V values in units of the font's glyph rectangle, not
// scaled to 0..1. Z and Color are taken from the first corner only.
struct TextQuad {
    float Left, Top, Right, Bottom;
    float ULeft, VTop, URight, VBottom;
    float Z;
    std::uint32_t Color;
};

// Starts from an initialised renderer with an empty journal, so that what is counted comes from
// the text drawer. Draw() runs one complete Begin to End pass, and Quads() then reads the result
// back out of the fake vertex buffer's bytes.
class D3DTextDrawing : public D3DRendererTest {
protected:
    void SetUp() override {
        D3DRendererTest::SetUp();
        Init();
        Device().ClearJournal();
    }
    render::d3dRender::d3dTextDrawImpl& Drawer() {
        return *static_cast<render::d3dRender::d3dTextDrawImpl*>(renderer_->GetTextDrawImpl());
    }
    // The buffer is fetched on each call, as a device reset replaces it and a kept reference would
    // point to the old one.
    FakeVertexBuffer9& Buffer() { return *static_cast<FakeVertexBuffer9*>(Drawer().GetBuffer()); }
    // The first `count` quads of the buffer, checking that each quad's six corners repeat two
    // of them as the triangle pair asks.
    std::vector<TextQuad> Quads(std::size_t count) {
        std::vector<TextVertex> vertices(count * 6);
        const std::vector<std::uint8_t>& data = Buffer().Data();
        // An ASSERT cannot be used in a function that returns a value, so a buffer that is too
        // small is reported here without stopping the copy.
        EXPECT_GE(data.size(), vertices.size() * sizeof(TextVertex));
        std::memcpy(vertices.data(), data.data(), vertices.size() * sizeof(TextVertex));
        std::vector<TextQuad> quads;
        for (std::size_t q = 0; q < count; ++q) {
            // Corners 0 to 3 are left-bottom, left-top, right-bottom and right-top. The triangles
            // are 0, 1, 2 and 3, 4, 5, where 4 repeats 2 and 5 repeats 1, so two opposite corners
            // are enough to describe the quad.
            const TextVertex* v = &vertices[q * 6];
            EXPECT_EQ(v[0].X, v[1].X);
            EXPECT_EQ(v[2].Y, v[0].Y);
            EXPECT_EQ(0, std::memcmp(&v[2], &v[4], sizeof(TextVertex))) << "quad " << q;
            EXPECT_EQ(0, std::memcmp(&v[1], &v[5], sizeof(TextVertex))) << "quad " << q;
            EXPECT_EQ(v[3].X, v[2].X);
            EXPECT_EQ(v[3].Y, v[1].Y);
            quads.push_back({v[0].X, v[1].Y, v[3].X, v[0].Y, v[0].U, v[1].V, v[3].U, v[0].V, v[0].Z,
                             v[0].Color});
        }
        return quads;
    }
    void Draw(const std::wstring& text, const math::vec3& position,
              const render::ClipRect* clip = nullptr) {
        // The font entry is local, so it has to stay alive until End(), which draws the quads
        // still waiting in the buffer.
        render::FontEntry entry(engine_test::MakeTestFont());
        Drawer().Begin(entry);
        render::QueuedText queued;
        queued.Text = text;
        if (clip == nullptr) {
            Drawer().DrawText(queued, position, 0xFF00FF00u);
        } else {
            Drawer().DrawTextClipped(queued, position, *clip, 0xFF00FF00u);
        }
        Drawer().End();
    }
};

// The test font: size factor 2, lines 16 high, space 4 wide, letters 10 wide with the glyph
// rectangle (20, 0, 25, 8).
TEST_F(D3DTextDrawing, TwoLinesWithTabSpaceAndCarriageReturn) {
    Draw(L"A\tB\r\nC D", math::vec3(10.5f, 20.5f, 0.25f));
    const std::vector<TextQuad> quads = Quads(4);
    // The start at 10.5, 20.5 lands on 10, 20. 'A' fills 10 to 20 and the tab adds 16, putting 'B'
    // at 36. The carriage return adds no quad, and the line feed goes back to 10 and down by 16.
    // There 'C' ends at 20 and the space of 4 puts 'D' at 24.
    const struct { float left, top; } expected[] = {{10, 20}, {36, 20}, {10, 36}, {24, 36}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i].left, quads[i].Left) << i;
        EXPECT_EQ(expected[i].left + 10, quads[i].Right) << i;
        EXPECT_EQ(expected[i].top, quads[i].Top) << i;
        EXPECT_EQ(expected[i].top + 16, quads[i].Bottom) << i;
        EXPECT_EQ(20.0f, quads[i].ULeft);
        EXPECT_EQ(0.0f, quads[i].VTop);
        EXPECT_EQ(25.0f, quads[i].URight);
        EXPECT_EQ(8.0f, quads[i].VBottom);
        EXPECT_EQ(0.25f, quads[i].Z);
        EXPECT_EQ(0xFF00FF00u, quads[i].Color);
    }
    // Four quads make eight triangles in a single call; the tab, the space and the line ends take
    // no room in the buffer.
    EXPECT_EQ(std::vector<std::string>{"DrawPrimitive(4, 0, 8)"}, TextDraws(Device().Journal()));
    const std::string draw = Device().Calls("DrawPrimitive").front();
    EXPECT_NE(std::string::npos, draw.find("fvf=0x142")) << draw;
    EXPECT_NE(std::string::npos, draw.find("/24 ib=null")) << draw;
    EXPECT_FALSE(Drawer().IsLocked()) << "End leaves the buffer unlocked";
    EXPECT_EQ(0u, Drawer().GetQuadCount());
    EXPECT_EQ(D3DLOCK_DISCARD_, Buffer().LastLockFlags());
}

TEST_F(D3DTextDrawing, ClippedLinesAndGlyphsMoveTheirTextureCoordinates) {
    // Line 1 (20..36) is cut at its top, line 2 (36..52) at its bottom, line 3 lies below;
    // 'A' (10..20) is cut on both sides, the second glyph of line 1 (20..30) lies right of it.
    const render::ClipRect clip{15, 28, 17, 40};
    Draw(L"AB\nB\nC", math::vec3(10.5f, 20.5f, 0.0f), &clip);
    // Four triangles are two quads: 'A' of the first line and 'B' of the second. The first line's
    // 'B' and the whole third line must not be written at all, not even as empty quads.
    EXPECT_EQ(std::vector<std::string>{"DrawPrimitive(4, 0, 4)"}, TextDraws(Device().Journal()));
    const std::vector<TextQuad> quads = Quads(2);
    // Both remaining glyphs start their line at x = 10, so the clip cuts them to the same left and
    // right edges and the same U values.
    for (const TextQuad& quad : quads) {
        EXPECT_EQ(15.0f, quad.Left);
        EXPECT_EQ(17.0f, quad.Right);
        EXPECT_FLOAT_EQ(22.5f, quad.ULeft) << "uLeft + 5 x 5 / 10";
        EXPECT_FLOAT_EQ(23.5f, quad.URight) << "uLeft + 5 x 7 / 10";
    }
    EXPECT_EQ(28.0f, quads[0].Top);
    EXPECT_EQ(36.0f, quads[0].Bottom);
    EXPECT_FLOAT_EQ(4.0f, quads[0].VTop) << "half the line is cut";
    EXPECT_FLOAT_EQ(8.0f, quads[0].VBottom);
    EXPECT_EQ(36.0f, quads[1].Top);
    EXPECT_EQ(40.0f, quads[1].Bottom);
    EXPECT_FLOAT_EQ(0.0f, quads[1].VTop);
    EXPECT_FLOAT_EQ(2.0f, quads[1].VBottom) << "a quarter of the line is left";

    // A glyph skipped by the clip still moves the pen.
    Device().ClearJournal();
    const render::ClipRect right{25, 0, 100, 100};
    Draw(L"AB", math::vec3(10.5f, 20.5f, 0.0f), &right);
    // 'A' ends at 20, left of the clip, and takes no quad, so 'B' is the first in the buffer. It
    // would span 20 to 30 and is cut to start at 25, half its width, which moves U from 20 to
    // 22.5.
    const std::vector<TextQuad> one = Quads(1);
    EXPECT_EQ(25.0f, one[0].Left);
    EXPECT_EQ(30.0f, one[0].Right);
    EXPECT_FLOAT_EQ(22.5f, one[0].ULeft);
}

TEST_F(D3DTextDrawing, ThreeHundredAndOneGlyphsAreDrawnInTwoBatches) {
    Draw(std::wstring(301, L'A'), math::vec3(0.5f, 0.5f, 0.0f));
    // The first 300 quads fill a batch of 600 triangles, and the one left over is drawn by End()
    // as 2 triangles.
    EXPECT_EQ((std::vector<std::string>{"DrawPrimitive(4, 0, 600)", "DrawPrimitive(4, 0, 2)"}),
              TextDraws(Device().Journal()));
    const std::vector<std::string> locks = Device().Calls("Lock");
    ASSERT_EQ(2u, locks.size()) << "locked at Begin and again after the first batch";
    // Offset 0 and size 0 lock the whole buffer, and 0x2000 is the discard flag. Discarding on the
    // second lock too lets the driver hand out fresh memory while the first batch may still be in
    // use.
    for (const std::string& lock : locks)
        EXPECT_NE(std::string::npos, lock.find(", 0, 0, 0x2000)")) << lock;
    EXPECT_EQ(0, Buffer().LockCount());
    const std::vector<TextQuad> first = Quads(1);
    // The second batch starts again at the front of the buffer, so the first quad now belongs to
    // the last glyph: 300 glyphs of 10 pixels lie before it.
    EXPECT_EQ(3000.0f, first[0].Left) << "the 301st glyph, written first after the relock";
    EXPECT_FALSE(Drawer().IsLocked());
}

// A Direct3D 9 reset fails while resources in the default pool are still held, so the drawer has
// to let go of its buffer before the reset and make a new one after it.
TEST_F(D3DTextDrawing, TheBufferIsReleasedAtDeviceLossAndMadeAgainByTheReset) {
    IDirect3DVertexBuffer9* before = Drawer().GetBuffer();
    Device().LoseDevice(1);
    EXPECT_TRUE(renderer_->TryResetDevice());
    EXPECT_FALSE(static_cast<FakeVertexBuffer9*>(before)->IsAlive());
    ASSERT_NE(nullptr, Drawer().GetBuffer());
    EXPECT_NE(before, Drawer().GetBuffer());
    EXPECT_TRUE(Buffer().IsAlive());
    // The new buffer must also be usable: a full pass after the reset has to end in one draw.
    Device().ClearJournal();
    Draw(L"A", math::vec3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(1, Device().CountCalls("DrawPrimitive"));
}

TEST_F(D3DRendererTest, ADrawerWithoutABufferDrawsNothingUntilTheResetMakesOne) {
    testing_support::LogCapture log;
    // The failure has to be in place before Init(), which is when the drawer makes its buffer.
    // Initialisation still succeeds; the error is only logged, and the drawer stays without a
    // buffer.
    GetFakeD3D().Failures.Fail("CreateVertexBuffer", E_OUTOFMEMORY_);
    auto& renderer = Init();
    EXPECT_EQ(std::vector<std::string>{"Error creating VErtex buffer for text draw"}, log.Lines());
    auto& drawer = *static_cast<render::d3dRender::d3dTextDrawImpl*>(renderer.GetTextDrawImpl());
    EXPECT_EQ(nullptr, drawer.GetBuffer());
    // The text is queued as usual. The frame must then get past the missing buffer without a draw
    // and without leaving the drawer marked as locked.
    renderer.DrawText(L"AB", 10, 10, 0xFFFFFFFFu);
    Device().ClearJournal();
    renderer.RenderFrame();
    EXPECT_EQ(0, Device().CountCalls("DrawPrimitive"));
    EXPECT_FALSE(drawer.IsLocked());

    Device().LoseDevice(1);
    // The reset makes the drawer's buffer anew, so a drawer that failed at the start gets its
    // buffer here without a new renderer.
    EXPECT_TRUE(renderer.TryResetDevice());
    EXPECT_NE(nullptr, drawer.GetBuffer());
}

TEST_F(D3DRendererTest, AFrameDrawsTheQueueTheBatchThenTheTextAndClearsThemAll) {
    auto& renderer = Init();
    renderer.EnableScreenLog(true);
    renderer.DrawText(L"AB", 10, 10, 0xFFFFFFFFu);
    renderer.AuxDrawLine(math::vec3(0, 0, 0), math::vec3(1, 0, 0), math::color4(1, 1, 1, 1),
                         math::mat4x4());
    renderer.ScreenLogMessage(L"C");
    Device().ClearJournal();
    renderer.RenderFrame();

    std::vector<std::string> order;
    for (const std::string& line : Device().Journal()) {
        // The bracket keeps the two draw calls apart: "DrawPrimitive(" does not match
        // "DrawPrimitiveUP". The line batch is drawn from user memory and the text from a vertex
        // buffer, so the two names show which came first.
        for (const char* call : {"BeginScene", "DrawPrimitiveUP", "DrawPrimitive(", "EndScene"}) {
            if (line.compare(0, std::strlen(call), call) == 0) order.push_back(call);
        }
    }
    EXPECT_EQ(
        (std::vector<std::string>{"BeginScene", "DrawPrimitiveUP", "DrawPrimitive(", "EndScene"}),
        order);
    EXPECT_TRUE(renderer.GetAuxBatch().GetGroups().empty());
    // The screen log queued its line after the text was flushed: it is drawn by the next frame.
    const render::FontTable::Entries& fonts = renderer.GetFontTable().GetEntries();
    ASSERT_EQ(1u, fonts.size());
    ASSERT_EQ(1u, fonts.begin()->second.Queue.size());
    EXPECT_EQ(L"C", fonts.begin()->second.Queue.front().Text);
    Device().ClearJournal();
    renderer.RenderFrame();
    // Two triangles are the single glyph 'C'. The "AB" of the first frame would add two more
    // quads, so this also shows that its queue was emptied.
    EXPECT_EQ(1u, d3d_test::Starting(Device().Journal(), "DrawPrimitive(4, 0, 2)").size());
}

} // namespace
