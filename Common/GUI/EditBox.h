#pragma once
#include <cstdint>
#include <string>

#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GUI/Window.h"

namespace gui {

// Style bit of the edit box: no caret drawn, no typing, Backspace, Delete and Enter ignored;
// the caret still moves and selects.
inline constexpr std::uint32_t kEditReadOnly = 0x200000;

// A single-line text field of at most MaxLength characters: a blinking caret, a selection
// between an anchor and the caret, scrolling by whole characters, editing keys with repeat,
// mouse placement and drag selection. Notifies 8 whenever the text changes (before the
// characters go for Delete and selections, after the change for Backspace and typing) and 7
// on Enter.
class EditBox : public Window {
public:
    EditBox();

    const ClassInfo* GetClassInfo() const override;
    void Draw(float depthScale) override;
    void CopyProperties(Window* source) override;
    void OnFocusLost() override;
    void OnFocusGained() override;
    void OnTextChanged() override;
    void OnMouseDown(const Message& message) override;
    void OnKeyDown(const Message& message) override;
    void OnTimer(const Message& message) override;
    void OnMouseMove(const Message& message) override;
    virtual void OnMouseUp(const Message& message);
    virtual void OnKeyUp(const Message& message);
    virtual void OnChar(const Message& message);

    // Text area from the border and client size, font from the window's, MaxLength 20, the
    // text (cut to it) with the caret at its end.
    void Init(const std::wstring& text);
    // The caret takes the text colour.
    void SetColors(const math::color4& text, const math::color4& selectedText,
                   const math::color4& selectionBackground);
    void SetBackgroundCoords(const Rect& pixels);
    // Clamped; the view scrolls so that the caret shows.
    void SetCaret(std::int32_t index);
    std::int32_t CharIndexFromX(std::int32_t x) const;
    // The width in pixels of the first n characters.
    std::int32_t TextWidth(std::int32_t n) const;
    void DeleteSelection();
    void Backspace();
    void DeleteChar();
    void StartKeyRepeat();
    void DrawTextRange(const math::color4& color, float depth, const Rect& rect, const Rect& clip,
                       std::int32_t from, std::int32_t count) const;

    // Whether the character may be typed: graphic or white space other than CR and LF, over
    // the whole of Unicode.
    static bool IsTypable(wchar_t character);

    bool IsReadOnly() const { return HasStyle(kEditReadOnly); }
    bool HasSelection() const { return anchor_ != caret_; }
    const std::wstring& GetText() const { return text_; }
    std::int32_t GetLength() const { return static_cast<std::int32_t>(text_.size()); }
    std::int32_t GetMaxLength() const { return maxLength_; }
    void SetMaxLength(std::int32_t length) { maxLength_ = length; }
    std::int32_t GetCaret() const { return caret_; }
    std::int32_t GetAnchor() const { return anchor_; }
    void SetAnchor(std::int32_t anchor) { anchor_ = anchor; }
    std::int32_t GetFirstVisible() const { return firstVisible_; }
    bool IsCaretVisible() const { return caretVisible_; }
    bool IsDragging() const { return dragging_; }
    const Rect& GetTextArea() const { return textArea_; }
    const std::wstring& GetEditFont() const { return editFont_; }
    const Rect& GetBgUV() const { return bgUV_; }
    std::int32_t GetBlinkTimer() const { return blinkTimer_; }
    std::int32_t GetRepeatTimer() const { return repeatTimer_; }
    const math::color4& GetTextColor() const { return textColor_; }
    const math::color4& GetSelTextColor() const { return selTextColor_; }
    const math::color4& GetSelBkColor() const { return selBkColor_; }
    const math::color4& GetCaretColor() const { return caretColor_; }

    static const ClassInfo kClassInfo;

protected:
    // Replaces the text (cut to MaxLength) with the caret at its end and the view at its start.
    void SetTextAtEnd(const std::wstring& text);
    void SaveKey(const Message& message);

private:
    void StartBlinking();
    void StopTimer(std::int32_t& timer);

    math::color4 textColor_;
    math::color4 selTextColor_;
    math::color4 selBkColor_;
    math::color4 caretColor_;
    std::wstring text_;
    std::int32_t maxLength_ = 20;
    std::wstring editFont_;
    Rect textArea_;
    std::int32_t caret_ = 0;
    bool caretVisible_ = false;
    bool dragging_ = false;
    std::int32_t anchor_ = 0;
    std::int32_t firstVisible_ = 0;
    float blinkInterval_ = 0.2f;
    std::int32_t blinkTimer_ = 0;
    std::int32_t repeatTimer_ = 0;
    Rect bgUV_;
    DefKeyData savedKey_;
};

} // namespace gui
