#pragma once
#include <array>
#include <cstdint>
#include <list>
#include <string>

#include "Common/BaseComponents/Common/Timer.h"

namespace render {

class Renderer;

// Short-lived messages shown in a column on the screen, each for a few seconds. The renderer
// draws it once per frame; without drawing (the console back end) the messages stay.
class ScreenLog {
public:
    struct Message {
        // Seconds left.
        float TimeLeft = 0.0f;
        std::wstring Text;
        std::int32_t ColorIndex = 0;
    };

    static constexpr std::int32_t kWarningColor = 4;
    static constexpr std::int32_t kErrorColor = 5;
    static constexpr std::int32_t kColorCount = 6;

    ScreenLog();

    void AddMessage(const std::wstring& text);
    void AddWarning(const std::wstring& text);
    void AddError(const std::wstring& text);
    // Indices 0..5; others are ignored.
    void AddColored(const std::wstring& text, std::int32_t colorIndex);
    // The start line of the column: a negative y counts from the bottom of the view.
    void SetPosition(std::int32_t x, std::int32_t y);
    // The display time of messages added from now on.
    void SetTime(float seconds);
    // Counts the time since the last draw off every message and queues the ones left in the
    // renderer's default font, the oldest on the start line and each newer one a line higher.
    // Messages whose time ran out, and those that no longer fit below the top of the view,
    // are removed.
    void Draw(Renderer& renderer);

    const std::list<Message>& GetMessages() const { return messages_; }
    std::int32_t GetX() const { return x_; }
    std::int32_t GetY() const { return y_; }
    float GetTime() const { return time_; }
    // 0xAARRGGBB of a colour index.
    std::uint32_t GetColor(std::int32_t index) const;
    common::Timer& GetTimer() { return timer_; }

private:
    std::list<Message> messages_;
    common::Timer timer_;
    std::int32_t x_ = 10;
    std::int32_t y_ = -20;
    float time_ = 5.0f;
    std::array<std::uint32_t, kColorCount> colors_;
};

} // namespace render
