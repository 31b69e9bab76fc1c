/*
 * Keeps timed text lines and draws them as a column growing upwards. The Add calls stamp a line
 * with the display time set at that moment and append it, so the list runs from oldest to newest;
 * Draw ages, drops and places the lines in one pass.
 */
#include "Common/Engine/ScreenLog.h"

#include "Common/Engine/Renderer.h"

namespace render {

ScreenLog::ScreenLog()
    : timer_(true), colors_{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                            0xFFFFFFFF, 0xFFFFFF00, 0xFFFF0000} {}

void ScreenLog::AddMessage(const std::wstring& text) {
    AddColored(text, 0);
}

void ScreenLog::AddWarning(const std::wstring& text) {
    AddColored(text, kWarningColor);
}

void ScreenLog::AddError(const std::wstring& text) {
    AddColored(text, kErrorColor);
}

void ScreenLog::AddColored(const std::wstring& text, std::int32_t colorIndex) {
    if (colorIndex < 0 || colorIndex >= kColorCount) return;
    messages_.push_back({time_, text, colorIndex});
}

void ScreenLog::SetPosition(std::int32_t x, std::int32_t y) {
    x_ = x;
    y_ = y;
}

void ScreenLog::SetTime(float seconds) {
    time_ = seconds;
}

void ScreenLog::Draw(Renderer& renderer) {
    timer_.Update();
    const float elapsed = timer_.GetFrameTime();
    std::int32_t y = y_;
    if (y < 0) {
        const Viewport* viewport = renderer.GetViewport();
        // With y_ at -20 and a view 600 high the column starts at 580. Without a viewport y stays
        // negative, and the loop below removes every message.
        if (viewport != nullptr) y += viewport->Height;
    }
    for (auto message = messages_.begin(); message != messages_.end();) {
        message->TimeLeft -= elapsed;
        // Only a drawn line moves y, so once y falls below 1 all newer messages are erased too.
        if (message->TimeLeft <= 0.0f || y < 1) {
            message = messages_.erase(message);
            continue;
        }
        renderer.DrawText(message->Text, x_, y, GetColor(message->ColorIndex));
        std::int32_t width = 0;
        std::int32_t lineHeight = 0;
        renderer.GetTextExtent(L"0", width, lineHeight);
        y -= lineHeight;
        ++message;
    }
}

std::uint32_t ScreenLog::GetColor(std::int32_t index) const {
    return index >= 0 && index < kColorCount ? colors_[static_cast<std::size_t>(index)] : 0;
}

} // namespace render
