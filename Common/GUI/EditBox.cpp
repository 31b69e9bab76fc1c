/*
 * A single-line text editor whose state is the text plus three character indices: the caret, the
 * selection's other end (anchor_) and the first visible character. Keyboard and mouse handlers
 * move the caret through SetCaret, which also scrolls, and then set anchor_ to the caret wherever
 * the selection should collapse. TextWidth and CharIndexFromX translate between indices and pixels
 * for both hit testing and drawing. Two timers run beside this: one blinks the caret, the other
 * repeats the key last saved by SaveKey.
 */
#include "Common/GUI/EditBox.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cwctype>
#include <locale.h>

#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/GUI/BufferManager.h"
#include "Common/GUI/ControlInput.h"
#include "Common/GUI/WindowManager.h"

namespace gui {

namespace {

enum EditKey : std::int32_t {
    EditKeyBackspace = 14,
    EditKeyEnter = 28,
    EditKeyA = 30,
    EditKeyPadEnter = 156,
    EditKeyHome = 199,
    EditKeyLeft = 203,
    EditKeyRight = 205,
    EditKeyEnd = 207,
    EditKeyDelete = 211,
};

const MessageMapEntry kEditBoxMap[] = {
    {MsgLeftDown, 0, 0, Handler(&EditBox::OnMouseDown)},
    {MsgLeftUp, 0, 0, Handler(&EditBox::OnMouseUp)},
    {MsgMouseMove, 0, 0, Handler(&EditBox::OnMouseMove)},
    {MsgKeyDown, 0, 0, Handler(&EditBox::OnKeyDown)},
    {MsgKeyUp, 0, 0, Handler(&EditBox::OnKeyUp)},
    {MsgChar, 0, 0, Handler(&EditBox::OnChar)},
    {MsgTimer, 0, 0, Handler(&EditBox::OnTimer)},
    {0, 0, 0, nullptr},
};

// The character tables of all of Unicode, whatever the process's global locale (the classic
// one knows only ASCII); null where the C library has no UTF-8 locale.
locale_t UnicodeCharacterTables() {
    // Built once, on first use, and kept for the life of the process. Two spellings of the locale
    // name are tried because C libraries differ in which one they accept.
    static const locale_t tables = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (made == static_cast<locale_t>(nullptr)) {
            made = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
        }
        return made;
    }();
    return tables;
}

} // namespace

const ClassInfo EditBox::kClassInfo = {&Window::kClassInfo, kEditBoxMap};

EditBox::EditBox() {
    SetTag(0xffff);
}

const ClassInfo* EditBox::GetClassInfo() const {
    return &kClassInfo;
}

bool EditBox::IsTypable(wchar_t character) {
    // Line breaks count as white space, so the test below would let them through into a
    // single-line field.
    if (character == L'\r' || character == L'\n') return false;
    const auto c = static_cast<wint_t>(character);
    if (locale_t tables = UnicodeCharacterTables()) {
        // A space is not a graphic character, hence the second test.
        return iswgraph_l(c, tables) != 0 || iswspace_l(c, tables) != 0;
    }
    // Without tables: everything but the control characters and the surrogate halves.
    return c >= 0x20 && !(c >= 0x7f && c < 0xa0) && !(c >= 0xd800 && c < 0xe000);
}

// ---- Text and caret ----

std::int32_t EditBox::TextWidth(std::int32_t n) const {
    // Clamping lets callers pass a stale index, such as firstVisible_ after the text got shorter.
    // The whole prefix is measured, and without a renderer every width is 0.
    n = std::clamp(n, 0, GetLength());
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (render::Renderer* renderer = ::GetRenderer()) {
        renderer->GetTextExtentFont(text_.substr(0, static_cast<std::size_t>(n)), editFont_, width,
                                    height);
    }
    return width;
}

std::int32_t EditBox::CharIndexFromX(std::int32_t x) const {
    if (x < 0) return 0;
    std::int32_t p = TextWidth(0);
    for (std::int32_t n = 1; n <= GetLength(); ++n) {
        const std::int32_t w = TextWidth(n);
        // Picks the nearer edge of the character under x. With edges at 10 and 20, x = 14 gives
        // the index at 10 and x = 16 the one at 20; exactly 15 goes left. Past the last character
        // the result is the text length.
        if (p <= x && x < w) return x <= p + (w - p) / 2 ? n - 1 : n;
        p = w;
    }
    return GetLength();
}

void EditBox::SetCaret(std::int32_t index) {
    caret_ = std::clamp(index, 0, GetLength());
    const std::int32_t wf = TextWidth(firstVisible_);
    const std::int32_t wc = TextWidth(caret_);
    // A caret left of the view becomes the first visible character.
    if (wc < wf) {
        firstVisible_ = caret_;
        return;
    }
    const float a = textArea_.Right - textArea_.Left;
    if (static_cast<float>(wc) > static_cast<float>(wf) + a) {
        const std::int32_t target = wc - static_cast<std::int32_t>(a);
        std::int32_t i = CharIndexFromX(target);
        // CharIndexFromX may round down, which would leave the caret just outside. With characters
        // 8 wide, an area of 100 and the caret at 136, the target is 36; index 4 starts at 32, so
        // 5 is taken and the caret lands at 96.
        if (TextWidth(i) < target) ++i;
        firstVisible_ = i;
    }
}

void EditBox::SetTextAtEnd(const std::wstring& text) {
    // The limit is raised to at least 0, since a negative one turned into an unsigned size would
    // let the whole text in.
    text_ = text.substr(0, static_cast<std::size_t>(std::max(maxLength_, 0)));
    SetCaret(GetLength());
    anchor_ = caret_;
    // Set after SetCaret, which may have scrolled to the end: new text is shown from its
    // beginning.
    firstVisible_ = 0;
}

void EditBox::Init(const std::wstring& text) {
    const Rect& border = GetBorder();
    // The text area, font and length limit are cached here, so a later change of size or font
    // takes effect only after another Init.
    textArea_ = Rect(border.Left, border.Top, border.Left + GetClientWidth(),
                     border.Top + GetClientHeight());
    editFont_ = GetFontName();
    maxLength_ = 20;
    SetTextAtEnd(text);
}

void EditBox::SetColors(const math::color4& text, const math::color4& selectedText,
                        const math::color4& selectionBackground) {
    textColor_ = text;
    caretColor_ = text;
    selTextColor_ = selectedText;
    selBkColor_ = selectionBackground;
    // Ends in Init, so setting colours also replaces the text and restores the limit of 20
    // characters.
    Init(std::wstring());
}

void EditBox::SetBackgroundCoords(const Rect& pixels) {
    bgUV_ = PixelsToTexCoords(GetTexture(), pixels);
}

void EditBox::DeleteSelection() {
    // Both ends are taken before SetCaret changes caret_. The caret may lie on either side of the
    // anchor: caret 5 and anchor 2 give s = 2, e = 5 and three characters removed.
    const std::int32_t s = std::min(caret_, anchor_);
    const std::int32_t e = std::max(caret_, anchor_);
    SetCaret(s);
    anchor_ = caret_;
    NotifyParent(8, nullptr);
    text_.erase(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
}

void EditBox::DeleteChar() {
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    NotifyParent(8, nullptr);
    if (caret_ < GetLength()) text_.erase(static_cast<std::size_t>(caret_), 1);
}

void EditBox::Backspace() {
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    if (caret_ < 1) return;
    // The caret steps back first, so it then points at the character to erase: in "abc" with the
    // caret at 2 it moves to 1 and "b" goes. At the start nothing happens and nobody is notified.
    SetCaret(caret_ - 1);
    anchor_ = caret_;
    text_.erase(static_cast<std::size_t>(caret_), 1);
    NotifyParent(8, nullptr);
}

void EditBox::StopTimer(std::int32_t& timer) {
    KillTimer(timer);
    // Timer ids are reused: a stopped timer's id may name the next one started.
    timer = 0;
}

void EditBox::StartKeyRepeat() {
    // Blinking stops while a key is held, so the caret stays visible as it moves. The first repeat
    // waits one and a half blink intervals; OnTimer spaces the later ones by a single interval.
    StopTimer(blinkTimer_);
    // A key held with the platform's own repeat arrives again: one repeat timer at a time.
    StopTimer(repeatTimer_);
    repeatTimer_ = SetTimer(1.5f * blinkInterval_);
    caretVisible_ = true;
}

void EditBox::StartBlinking() {
    StopTimer(blinkTimer_);
    blinkTimer_ = SetTimer(blinkInterval_);
}

// ---- Messages ----

void EditBox::OnFocusLost() {
    StopTimer(blinkTimer_);
    caretVisible_ = false;
}

void EditBox::OnFocusGained() {
    StartBlinking();
    caretVisible_ = true;
}

void EditBox::OnTextChanged() {
    // Text set from outside enters the editor here, cut to the length limit like any other.
    SetTextAtEnd(GetCaption());
}

void EditBox::SaveKey(const Message& message) {
    // The repeat timer's message carries only a timer id, so the key has to be remembered from the
    // last key-down.
    if (const auto* data = dynamic_cast<const DefKeyData*>(message.Data.get())) {
        savedKey_.X = data->X;
        savedKey_.Y = data->Y;
        savedKey_.Value = data->Value;
        savedKey_.Flags = data->Flags;
    }
}

void EditBox::OnKeyDown(const Message& message) {
    SaveKey(message);
    const std::int32_t key = MessageValue(message);
    const bool readOnly = IsReadOnly();
    // Cases that return look after the anchor themselves; those that break reach the shift test
    // below the switch.
    switch (key) {
        case EditKeyBackspace:
            if (!readOnly) {
                StartKeyRepeat();
                Backspace();
            }
            return;
        case EditKeyEnter:
        case EditKeyPadEnter:
            if (!readOnly) NotifyParent(7, nullptr);
            return;
        case EditKeyA:
            // Selects everything by putting the anchor at the start and the caret at the end. An
            // existing selection is left as it is.
            if ((MessageFlags(message) & ModControl) && !HasSelection()) {
                anchor_ = 0;
                SetCaret(GetLength());
            }
            return;
        case EditKeyDelete:
            if (!readOnly) {
                DeleteChar();
                StartKeyRepeat();
            }
            return;
        case EditKeyHome:
            SetCaret(0);
            break;
        case EditKeyEnd:
            SetCaret(GetLength());
            break;
        case EditKeyLeft:
            StartKeyRepeat();
            if (caret_ > 0) SetCaret(caret_ - 1);
            break;
        case EditKeyRight:
            StartKeyRepeat();
            if (caret_ < GetLength()) SetCaret(caret_ + 1);
            break;
        default:
            return;
    }
    // With shift held the anchor stays put and the move extends the selection; otherwise the
    // selection collapses onto the caret.
    if (!(MessageFlags(message) & ModShift)) anchor_ = caret_;
}

void EditBox::OnKeyUp(const Message&) {
    StopTimer(repeatTimer_);
    StartBlinking();
    // The first blink tick turns the caret on again.
    caretVisible_ = false;
}

void EditBox::OnTimer(const Message& message) {
    const auto* data = dynamic_cast<const TimerData*>(message.Data.get());
    // Id 0 marks a stopped timer, so it must not be compared with the members: it would match one
    // that is not running.
    if (data == nullptr || data->TimerId == 0) return;
    if (data->TimerId == blinkTimer_) {
        ResetTimer(blinkTimer_, blinkInterval_);
        caretVisible_ = !caretVisible_;
        return;
    }
    if (data->TimerId != repeatTimer_) return;
    ResetTimer(repeatTimer_, blinkInterval_);
    switch (savedKey_.Value) {
        case EditKeyBackspace:
            Backspace();
            break;
        case EditKeyLeft:
            if (caret_ > 0) SetCaret(caret_ - 1);
            anchor_ = caret_;
            break;
        case EditKeyRight:
            if (caret_ < GetLength()) SetCaret(caret_ + 1);
            anchor_ = caret_;
            break;
        case EditKeyDelete:
            DeleteChar();
            break;
        default:
            break;
    }
}

void EditBox::OnChar(const Message& message) {
    if (IsReadOnly()) return;
    const auto character = static_cast<wchar_t>(MessageValue(message) & 0xffff);
    if (!IsTypable(character)) return;
    // The selection goes before the length test, so typing over it works in a full field: 20
    // characters with 3 selected leave 17, and the new one fits.
    if (HasSelection()) DeleteSelection();
    if (GetLength() + 1 > maxLength_ || caret_ > GetLength()) return;
    text_.insert(static_cast<std::size_t>(caret_), 1, character);
    NotifyParent(8, nullptr);
    // Only after the insertion, because SetCaret clamps to the text length: at the end of "ab" the
    // caret could not reach 3 any earlier.
    SetCaret(caret_ + 1);
    anchor_ = caret_;
}

void EditBox::OnMouseDown(const Message& message) {
    const math::vec2 p = ScreenToClient(MessageMouse(message));
    // The width scrolled out on the left is added to turn a window position into a text position:
    // 40 scrolled out, a click at 25 and an area starting at 5 give 60.
    const std::int32_t i = CharIndexFromX(static_cast<std::int32_t>(
        static_cast<float>(TextWidth(firstVisible_)) + p.x - textArea_.Left));
    if (i <= GetLength()) SetCaret(i);
    anchor_ = caret_;
    dragging_ = true;
    TakeCapture(this);
    // Restarts the blinking with the caret visible, so the new position shows at once.
    OnFocusGained();
    Window::OnMouseDown(message);
}

void EditBox::OnMouseMove(const Message& message) {
    if (WindowManager::Instance().GetFocus() != this || !dragging_) return;
    const math::vec2 p = ScreenToClient(MessageMouse(message));
    const std::int32_t i = CharIndexFromX(static_cast<std::int32_t>(
        p.x - textArea_.Left + static_cast<float>(TextWidth(firstVisible_))));
    // The anchor is left where the press put it, so the selection spans from there to the moving
    // caret.
    SetCaret(i > 0 && i <= GetLength() ? i + 1 : i);
}

void EditBox::OnMouseUp(const Message&) {
    ReleaseCapture();
    dragging_ = false;
}

// ---- Window ----

void EditBox::CopyProperties(Window* source) {
    Window::CopyProperties(source);
    if (auto* edit = dynamic_cast<EditBox*>(source)) {
        textColor_ = edit->textColor_;
        selTextColor_ = edit->selTextColor_;
        selBkColor_ = edit->selBkColor_;
        caretColor_ = edit->caretColor_;
        bgUV_ = edit->bgUV_;
    }
    // The text is not copied: the copy starts over with its own geometry and font, after Window's
    // properties have been taken over.
    Init(std::wstring());
}

void EditBox::DrawTextRange(const math::color4& color, float depth, const Rect& rect,
                            const Rect& clip, std::int32_t from, std::int32_t count) const {
    render::Renderer* renderer = ::GetRenderer();
    // The start is checked because substr throws when it lies past the end; a count that is too
    // long is simply cut, which lets Draw pass the full length.
    if (renderer == nullptr || count <= 0 || from < 0 || from >= GetLength()) return;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The height comes from the whole text, not the drawn part, so normal and selected pieces line
    // up vertically.
    renderer->GetTextExtentFont(text_, editFont_, width, height);
    const float y =
        std::floor((rect.Bottom - rect.Top - static_cast<float>(height)) * 0.5f + rect.Top);
    renderer->DrawTextFont(
        text_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count)), editFont_,
        math::vec3(std::floor(rect.Left), y, depth), ToClipRect(clip), color.ToARGB());
}

void EditBox::Draw(float depthScale) {
    const float depth = static_cast<float>(GetZOrder()) * depthScale;
    const float sx = GetScreenRect().Left;
    const float sy = GetScreenRect().Top;
    WindowManager& manager = WindowManager::Instance();
    BufferManager& batches = manager.GetBatches();
    batches.DrawTexturedRect(GetScreenRect(), depth, GetTexture(),
                             math::vec2(bgUV_.Left, bgUV_.Top),
                             math::vec2(bgUV_.Right, bgUV_.Bottom));
    const float x0 = static_cast<float>(TextWidth(firstVisible_));
    const float xc = static_cast<float>(TextWidth(caret_));
    const float xa = static_cast<float>(TextWidth(anchor_));
    const Rect& area = textArea_;
    Rect sel;
    if (HasSelection()) {
        // Both ends are shifted by the scrolled width and cut to the text area. With the area from
        // 4 to 104, 40 scrolled out, the caret at 24 and the anchor at 96, the left end -12
        // becomes 4 and the right end is 60.
        sel = Rect(std::max(area.Left - x0 + std::min(xc, xa), area.Left), area.Top,
                   std::min(area.Left - x0 + std::max(xc, xa), area.Right), area.Bottom);
        // A selection scrolled out entirely to the left would end before it starts; this makes it
        // empty instead.
        sel.Right = std::max(sel.Right, sel.Left);
        sel = Rect(sel.Left + sx, sel.Top + sy, sel.Right + sx, sel.Bottom + sy);
        batches.FillRect(sel, depth, selBkColor_.ToARGB());
    }
    const Rect client = ClientToScreen(Rect(0.0f, 0.0f, GetClientWidth(), GetClientHeight()));
    if (!text_.empty()) {
        const Rect clip(std::floor(client.Left), std::floor(client.Top), std::floor(client.Right),
                        std::floor(client.Bottom));
        DrawTextRange(textColor_, depth,
                      Rect(area.Left + sx, area.Top + sy, area.Right + sx, area.Bottom + sy), clip,
                      firstVisible_, GetLength());
    }
    if (HasSelection()) {
        // Starts at the first visible character if the selection begins before it, matching the
        // cut left edge of the rectangle. A selection wholly out of view on the left gives a count
        // of 0 or less, which draws nothing.
        const std::int32_t from = std::max(firstVisible_, std::min(caret_, anchor_));
        DrawTextRange(selTextColor_, depth, sel, client, from, std::max(caret_, anchor_) - from);
    }
    if (manager.GetFocus() == this && caretVisible_ && !IsReadOnly()) {
        // Two pixels wide, centred on the edge between characters.
        batches.FillRect(Rect(area.Left - x0 + xc - 1.0f + sx, area.Top + sy,
                              area.Left - x0 + xc + 1.0f + sx, area.Bottom + sy),
                         depth, caretColor_.ToARGB());
    }
}

} // namespace gui
