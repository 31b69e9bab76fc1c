#include "Common/Engine/ScreenLog.h"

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

std::uint32_t ScreenLog::GetColor(std::int32_t index) const {
    return index >= 0 && index < kColorCount ? colors_[static_cast<std::size_t>(index)] : 0;
}

} // namespace render
