// The screen log: what the renderer lets through, the message timing, and the column a draw
// puts in the default font's queue.
#include "Common/Engine/ScreenLog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "FontTestSupport.h"
#include "Platform/Win32/Clock.h"

namespace {

// A performance counter that moves only when told, in milliseconds.
class SteppedClock : public platform::Clock {
public:
    // Installs itself as the platform's clock for as long as it lives. The destructor takes it out
    // again, or later reads of the time would reach a destroyed object.
    SteppedClock() { platform::SetClock(this); }
    ~SteppedClock() override { platform::SetClock(nullptr); }
    std::int64_t PerformanceCounter() override { return now_; }
    // With 1000 ticks a second one tick of now_ is one millisecond, so Advance(1000) is one second
    // to the screen log.
    std::int64_t PerformanceFrequency() override { return 1000; }
    std::uint32_t TimeGetTime() override { return static_cast<std::uint32_t>(now_); }
    void Advance(std::int64_t milliseconds) { now_ += milliseconds; }

private:
    std::int64_t now_ = 0;
};

// The console renderer with an 800 x 600 view, the test font as "Default", and a clock the
// screen log reads.
class ScreenLogDraw : public ::testing::Test {
protected:
    ScreenLogDraw() {
        // The font file is written before Init, so it is in place whenever the renderer looks for
        // "Default".
        fonts_.Write("Default", engine_test::MakeTestFont());
        render::DisplaySettings settings;
        settings.Width = 800;
        settings.Height = 600;
        renderer_->Init(nullptr, settings);
        renderer_->EnableScreenLog(true);
    }

    // The texts queued in the default font: y, text and colour.
    struct Line {
        float y;
        std::wstring text;
        std::uint32_t color;
        bool operator==(const Line& o) const {
            return y == o.y && text == o.text && color == o.color;
        }
    };
    // Hands over the queued texts and empties the queue, so each call shows what was drawn since
    // the last one. On the way it checks that every text starts at x = 10, which is why Line holds
    // no x.
    std::vector<Line> Queued() {
        std::vector<Line> lines;
        for (const render::QueuedText& text : renderer_->GetFontTable().GetFont(L"Default").Queue) {
            EXPECT_EQ(10.0f, text.Position.x);
            lines.push_back({text.Position.y, text.Text, text.Color});
        }
        renderer_->GetFontTable().GetFont(L"Default").Queue.clear();
        return lines;
    }
    void Draw() { renderer_->GetScreenLog().Draw(*renderer_); }

    // The order of these members matters: the clock is installed before the renderer is built and
    // taken out after the renderer is gone, because members are destroyed in reverse order.
    SteppedClock clock_;
    engine_test::FontFolder fonts_;
    engine_test::ProcessRenderer renderer_;
};

TEST(ScreenLog, TheRendererPassesMessagesOnlyWhenEnabled) {
    engine_test::ProcessRenderer renderer;
    // A reference to the log's own list, so the checks further down see the messages added after
    // this line.
    const auto& messages = renderer->GetScreenLog().GetMessages();
    renderer->ScreenLogError(L"hidden");
    renderer->ScreenLogMessage(L"hidden");
    renderer->ScreenLogColored(L"hidden", 4);
    EXPECT_TRUE(messages.empty());

    renderer->SetScreenLogTime(2.0f); // settings pass also while disabled
    renderer->SetScreenLogPosition(5, 50);
    renderer->EnableScreenLog(true);
    renderer->ScreenLogError(L"error");
    renderer->ScreenLogWarning(L"warning");
    renderer->ScreenLogMessage(L"message");
    renderer->ScreenLogColored(L"yellow", 4);
    // The colour indexes 6 and -1 add no message, so neither text is among the five expected
    // below.
    renderer->ScreenLogColored(L"none", 6);
    renderer->ScreenLogColored(L"none", -1);
    // A message takes its time when it is added: the four before this line keep 2 seconds, and the
    // next one gets 5.
    renderer->SetScreenLogTime(5.0f);
    renderer->ScreenLogColored(L"later", 1);

    struct Expected {
        const wchar_t* text;
        std::int32_t index;
        float time;
        std::uint32_t color;
    } expected[] = {{L"error", 5, 2, 0xFFFF0000},
                    {L"warning", 4, 2, 0xFFFFFF00},
                    {L"message", 0, 2, 0xFFFFFFFF},
                    {L"yellow", 4, 2, 0xFFFFFF00},
                    {L"later", 1, 5, 0xFFFFFFFF}};
    ASSERT_EQ(std::size(expected), messages.size());
    auto message = messages.begin();
    for (const Expected& e : expected) {
        EXPECT_EQ(e.text, message->Text);
        EXPECT_EQ(e.index, message->ColorIndex);
        EXPECT_EQ(e.time, message->TimeLeft);
        EXPECT_EQ(e.color, renderer->GetScreenLog().GetColor(message->ColorIndex));
        ++message;
    }
    EXPECT_EQ(5, renderer->GetScreenLog().GetX());
    EXPECT_EQ(50, renderer->GetScreenLog().GetY());
}

TEST_F(ScreenLogDraw, StacksTheMessagesUpFromTheBottomOfTheView) {
    renderer_->ScreenLogMessage(L"first");
    renderer_->ScreenLogWarning(L"second");
    renderer_->ScreenLogError(L"third");
    clock_.Advance(1000);
    Draw();
    // 600 - 20 for the oldest, then a line of "0" (16 pixels) higher for each newer one.
    const std::vector<Line> expected = {
        {580, L"first", 0xFFFFFFFF}, {564, L"second", 0xFFFFFF00}, {548, L"third", 0xFFFF0000}};
    EXPECT_EQ(expected, Queued());
    for (const auto& message : renderer_->GetScreenLog().GetMessages()) {
        // No time was set, so the messages began with the default of 5 seconds; the one second
        // before the draw leaves 4.
        EXPECT_FLOAT_EQ(4.0f, message.TimeLeft);
    }
}

TEST_F(ScreenLogDraw, AMessageWhoseTimeRunsOutIsRemovedWithoutBeingDrawn) {
    renderer_->SetScreenLogTime(1.5f);
    renderer_->ScreenLogMessage(L"short");
    renderer_->SetScreenLogTime(5.0f);
    renderer_->ScreenLogMessage(L"long");
    // After this second "short" has 0.5 left and is still drawn. The next 500 ms bring it to
    // exactly 0, which already counts as run out.
    clock_.Advance(1000);
    Draw();
    EXPECT_EQ(2u, Queued().size());
    clock_.Advance(500);
    Draw();
    const std::vector<Line> expected = {{580, L"long", 0xFFFFFFFF}};
    EXPECT_EQ(expected, Queued()) << "the remaining one moves down to the start line";
    ASSERT_EQ(1u, renderer_->GetScreenLog().GetMessages().size());
    // "long" has used 1.5 of its 5 seconds, so 3500 ms more bring it to 0 as well.
    clock_.Advance(3500);
    Draw();
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(renderer_->GetScreenLog().GetMessages().empty());
}

TEST_F(ScreenLogDraw, TheNewestMessagesThatDoNotFitAreDropped) {
    renderer_->SetScreenLogPosition(10, 40);
    for (const wchar_t* text : {L"1", L"2", L"3", L"4", L"5"})
        renderer_->ScreenLogMessage(text);
    Draw();
    // 40, 24 and 8 fit; -8 is above the view.
    const std::vector<Line> expected = {
        {40, L"1", 0xFFFFFFFF}, {24, L"2", 0xFFFFFFFF}, {8, L"3", 0xFFFFFFFF}};
    EXPECT_EQ(expected, Queued());
    // The clock has not moved since the messages were added, so the two that are gone were removed
    // for lack of room and not for their time. They leave the log itself, not just this one draw.
    EXPECT_EQ(3u, renderer_->GetScreenLog().GetMessages().size());
}

} // namespace
