/*
 * Implements the window tree: creation and closing, coordinates, hit tests, drawing, focus, timers
 * and message dispatch. Windows point at their parent and list their children, while WindowManager
 * holds the shared state: registration, active window, focus, hover, capture, timers and z
 * numbers. rect_ is relative to the parent's client area for a child window, and UpdateScreenRect
 * turns it into screenRect_, which hit tests and drawing use. Messages are matched against
 * per-class maps and climb from child to parent, except broadcasts, which go down the tree. Create
 * enters a window in the manager and Close takes it out again.
 */
#include "Common/GUI/Window.h"

#include <algorithm>
#include <cmath>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/Engine/RenderTypes.h"
#include "Common/GUI/BufferManager.h"
#include "Common/GUI/WindowManager.h"

namespace gui {

namespace {

// HandleMessage compares the code and both parameters, so these entries match just messages whose
// parameters are 0. The entry with a null handler ends the scan and must stay last.
const MessageMapEntry kWindowMap[] = {
    {MsgLeftDown, 0, 0, &Window::OnMouseDown},
    {MsgRightDown, 0, 0, &Window::OnContextMenu},
    {MsgMouseMove, 0, 0, &Window::OnMouseMove},
    {MsgTimer, 0, 0, &Window::OnTimer},
    {0, 0, 0, nullptr},
};

std::int32_t TruncInt(float value) {
    return static_cast<std::int32_t>(value);
}

} // namespace

// The casts cut toward zero, so 10.9 becomes 10 and -0.5 becomes 0.
render::ClipRect ToClipRect(const Rect& rect) {
    render::ClipRect clip;
    clip.Left = static_cast<std::int32_t>(rect.Left);
    clip.Top = static_cast<std::int32_t>(rect.Top);
    clip.Right = static_cast<std::int32_t>(rect.Right);
    clip.Bottom = static_cast<std::int32_t>(rect.Bottom);
    return clip;
}

Rect PixelsToTexCoords(const render::TexturePtr& texture, const Rect& pixels) {
    if (!texture) return Rect();
    const render::TextureDesc desc = texture->GetDescription();
    if (desc.Width == 0 || desc.Height == 0) return Rect();
    const float w = static_cast<float>(desc.Width);
    const float h = static_cast<float>(desc.Height);
    // Pixel 64 in a texture 256 wide gives 64 / 256 + 1 / 512 = 0.251953125.
    // Window::GetTextureRect undoes this, so the two must change together.
    return Rect(pixels.Left / w + 1.0f / (2.0f * w), pixels.Top / h + 1.0f / (2.0f * h),
                pixels.Right / w + 1.0f / (2.0f * w), pixels.Bottom / h + 1.0f / (2.0f * h));
}

// The first pointer links to the base class's map, which HandleMessage searches after this one.
const ClassInfo Window::kClassInfo = {&WindowBase::kClassInfo, kWindowMap};

Window::Window() : texture_(new render::Texture()) {}

Window::~Window() {
    // A handle other than 0 means the window is still registered. autoDelete_ is cleared first
    // because Close would otherwise delete the object a second time. Called from a destructor,
    // Close and the hooks it runs are Window's own versions, not those of a derived class.
    if (handle_ != 0) {
        autoDelete_ = false;
        Close();
    }
    // A window destroyed unregistered must not stay reachable from its tree or the manager.
    for (Window* child : children_) {
        // A child that has since been given another parent keeps it.
        if (child->parent_ == this) child->parent_ = nullptr;
    }
    if (parent_ != nullptr) parent_->RemoveChild(this);
    // Existing may give null, in which case there is nothing to unlink from.
    if (WindowManager* manager = WindowManager::Existing()) {
        manager->ForgetWindow(this);
        manager->UnlinkTopLevel(this);
    }
}

const ClassInfo* Window::GetClassInfo() const {
    return &kClassInfo;
}

// ---- Life and tree ----

bool Window::NormalizeFlags(std::uint32_t& style) {
    // A child cannot be topmost: style 0x19 becomes 0x11. The change goes back through the
    // reference, and Create stores the result.
    if (style & StyleChild) style &= ~static_cast<std::uint32_t>(StyleTopmost);
    return true;
}

bool Window::Create(std::uint32_t style, const Rect& rect, Window* parent, std::int32_t id) {
    // A refusal comes before anything is stored or registered, so the window stays as it was.
    if (!NormalizeFlags(style)) return false;
    id_ = id;
    style_ = style;
    WindowManager& manager = WindowManager::Instance();
    manager.Register(this);
    rect_ = rect;
    textureDirty_ = true;
    if (parent != parent_) {
        parent_ = parent;
        if (parent != nullptr) {
            // A window without StyleChild keeps parent_ but does not enter the parent's list, so
            // the parent neither draws nor closes it.
            if (style_ & StyleChild) parent->children_.push_back(this);
            root_ = parent->FindRoot();
        }
    }
    // Needs parent_ and rect_ in place, since a child's screen position is summed up through its
    // parents.
    UpdateScreenRect();
    manager.InsertTopLevel(this, 1, nullptr);
    if (!OnCreate()) {
        manager.RemoveTopLevel(this);
        manager.Unregister(this);
    }
    return true;
}

// Takes the window down in order: timers, children, texture, visibility, registration, tree. With
// autoDelete_ set the object is gone on return, so callers must not touch it afterwards.
void Window::Close() {
    KillAllTimers();
    // A closing child takes itself out of children_ through RemoveChild, so the loop reads the
    // front anew instead of holding an iterator that would become invalid.
    while (!children_.empty()) {
        Window* child = children_.front();
        child->Close();
        // A child whose Close left it in the list would hold the loop forever.
        if (!children_.empty() && children_.front() == child) RemoveChild(child);
    }
    ReleaseResources();
    // Hiding comes before unregistering so that focus, hover and capture are given up and their
    // hooks run while the window is still known to the manager.
    Show(false);
    WindowManager& manager = WindowManager::Instance();
    manager.RemoveTopLevel(this);
    manager.Unregister(this);
    // Hidden windows keep no manager pointer either: nothing may reach a closed window.
    manager.ForgetWindow(this);
    if (parent_ != nullptr) parent_->RemoveChild(this);
    // Must stay the last statement, as no member may be used after it.
    if (autoDelete_) delete this;
}

void Window::Show(bool visible) {
    // Repeating the current state does nothing, so OnShow runs just on a real change.
    if (IsVisible() == visible) return;
    if (visible) {
        style_ |= StyleVisible;
    } else {
        style_ &= ~static_cast<std::uint32_t>(StyleVisible);
    }
    OnShow(visible);
    WindowManager& manager = WindowManager::Instance();
    if (visible) {
        manager.SetActive(this);
        return;
    }
    // The manager's pointer is cleared before the hook, so OnFocusLost already sees the window
    // without focus; hover works the same way.
    if (manager.GetFocus() == this) {
        manager.SetFocus(nullptr);
        OnFocusLost();
    }
    if (manager.GetHover() == this) {
        manager.SetHoverPointer(nullptr);
        OnHover(false);
    }
    if (manager.GetCapture() == this) ReleaseCapture();
    if (parent_ != nullptr) parent_->focusedChild_ = nullptr;
}

void Window::Detach() {
    if (!(style_ & StyleChild)) return;
    const std::uint32_t old = style_;
    // Swaps the child bit for the detached one: 0x11 becomes 0x14. The hook that follows still
    // sees the old parent.
    style_ = (style_ & ~static_cast<std::uint32_t>(StyleChild)) | StyleDetached;
    OnStyleChanged(old, style_);
    // Kept in a local because RemoveChild clears parent_, and InsertTopLevel needs the old parent
    // afterwards.
    Window* oldParent = parent_;
    if (oldParent != nullptr) oldParent->RemoveChild(this);
    parent_ = nullptr;
    WindowManager::Instance().InsertTopLevel(this, 5, oldParent);
}

void Window::SetPos(std::int32_t insertAfterHandle, float x, float y, float width, float height,
                    std::uint32_t flags) {
    if (!(flags & PosKeepSize)) {
        // Differences within EPSILON count as the same size, which spares a rebuild of the hit
        // mask.
        if (std::fabs(width - rect_.Width()) > math::EPSILON ||
            std::fabs(height - rect_.Height()) > math::EPSILON) {
            rect_.Right = rect_.Left + width;
            rect_.Bottom = rect_.Top + height;
            textureDirty_ = true;
        }
    }
    // Runs after the size step and carries the new size along: (10, 10, 110, 60) set to 50 x 50 at
    // (20, 20) becomes (10, 10, 60, 60), then (20, 20, 70, 70).
    if (!(flags & PosKeepPosition)) {
        const float w = rect_.Width();
        const float h = rect_.Height();
        rect_ = Rect(x, y, x + w, y + h);
    }
    UpdateScreenRect();
    // The low three bits are an order code passed to InsertTopLevel; 0 leaves the order alone. The
    // window is unlinked first so that it is moved, not entered twice.
    if (flags & PosOrderMask) {
        WindowManager& manager = WindowManager::Instance();
        manager.UnlinkTopLevel(this);
        manager.InsertTopLevel(this, static_cast<std::int32_t>(flags & PosOrderMask),
                               manager.FindWindow(insertAfterHandle));
    }
}

// Climbs until a window has a stored root_, or is no child, or has no parent. The result is
// returned without being stored here.
Window* Window::FindRoot() {
    Window* p = this;
    while (true) {
        if (p->root_ != nullptr) return p->root_;
        if (!(p->style_ & StyleChild) || p->parent_ == nullptr) return p;
        p = p->parent_;
    }
}

// Sets just the links between the two windows. The child's style, root_ and screen rectangle stay
// as they were until something else updates them.
void Window::AddChild(Window* child) {
    if (child == nullptr) return;
    children_.push_back(child);
    child->parent_ = this;
}

void Window::RemoveChild(Window* child) {
    // Cleared before the search, so focusedChild_ cannot keep pointing at a window that is going
    // away.
    if (focusedChild_ == child) focusedChild_ = nullptr;
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (*it == child) {
            children_.erase(it);
            child->parent_ = nullptr;
            return;
        }
    }
}

void Window::ReplaceChild(std::int32_t id, Window* window) {
    auto it = children_.begin();
    // Where ids repeat, the first child in list order is taken; ReplaceChildWindow picks one by
    // pointer instead.
    while (it != children_.end() && (*it)->id_ != id)
        ++it;
    if (it == children_.end()) throw COMMON_FAILURE(L"Control not found (id = %d)\n") % id;
    ReplaceChildWindow(*it, window);
}

void Window::ReplaceChildWindow(Window* old, Window* window) {
    auto it = std::find(children_.begin(), children_.end(), old);
    if (it == children_.end()) return;
    WindowManager::Instance().ReplaceWindow(old, window);
    *it = window;
    if (window != nullptr) window->parent_ = this;
    if (focusedChild_ == old) focusedChild_ = window;
    // The old window is out of the tree: it must not reach this window later.
    old->parent_ = nullptr;
    if (old->autoDelete_) {
        // The new window may have taken over this handle through CopyProperties. With 0 the
        // destructor skips Close and does not unregister it.
        old->handle_ = 0;
        delete old;
    }
}

// ---- Coordinates ----

math::vec2 Window::ClientToScreen(const math::vec2& point) const {
    math::vec2 result = point;
    const Window* w = this;
    while (true) {
        result.x += w->border_.Left + w->rect_.Left;
        result.y += w->border_.Top + w->rect_.Top;
        if (w->parent_ == nullptr || !(w->style_ & StyleChild)) break;
        w = w->parent_;
    }
    return result;
}

Rect Window::ClientToScreen(const Rect& rect) const {
    // A shift is the same for both corners, so the climb is done once, for the origin.
    const math::vec2 offset = ClientToScreen(math::vec2(0.0f, 0.0f));
    return Rect(rect.Left + offset.x, rect.Top + offset.y, rect.Right + offset.x,
                rect.Bottom + offset.y);
}

// Must walk the same chain as ClientToScreen, subtracting what that adds: (116, 66) in its example
// comes back as (0, 0).
math::vec2 Window::ScreenToClient(const math::vec2& point) const {
    math::vec2 result = point;
    const Window* w = this;
    while (true) {
        result.x -= w->rect_.Left + w->border_.Left;
        result.y -= w->rect_.Top + w->border_.Top;
        if (w->parent_ == nullptr || !(w->style_ & StyleChild)) break;
        w = w->parent_;
    }
    return result;
}

// Must run after a change to rect_, border_ or the parent, since screenRect_ is a stored copy.
// Children are updated too, because their positions depend on this window's.
void Window::UpdateScreenRect() {
    screenRect_ = rect_;
    if (parent_ != nullptr && (style_ & StyleChild)) screenRect_ = parent_->ClientToScreen(rect_);
    for (Window* child : children_)
        child->UpdateScreenRect();
    Refresh();
}

float Window::GetClientWidth() const {
    return rect_.Width() - border_.Left - border_.Right;
}

float Window::GetClientHeight() const {
    return rect_.Height() - border_.Top - border_.Bottom;
}

// ---- Hit testing ----

bool Window::IsEligible(std::uint32_t flags) const {
    // Hidden and disabled windows are passed over unless the matching flag lets them in.
    return (IsVisible() || (flags & HitHidden)) && (!IsDisabled() || (flags & HitDisabled));
}

bool Window::HitTest(const math::vec2& point) const {
    if (extStyle_ & ExtNeverHit) return false;
    // Both edges count as inside, so neighbours sharing an edge both match there and
    // ChildFromPoint decides by z number. The mask comes last and is asked just for points inside
    // the rectangle; true from it means transparent, hence a miss.
    return point.x >= screenRect_.Left && point.x <= screenRect_.Right &&
           point.y >= screenRect_.Top && point.y <= screenRect_.Bottom && !HitTestAlphaMask(point);
}

bool Window::HitTestAlphaMask(const math::vec2& point) const {
    if (!(extStyle_ & ExtAlphaHit)) return false;
    return mask_.Test(point.x - screenRect_.Left, point.y - screenRect_.Top);
}

Window* Window::ChildFromPoint(const math::vec2& point, std::uint32_t flags) const {
    Window* best = nullptr;
    std::int32_t bestZ = 0;
    for (Window* child : children_) {
        if (!child->IsEligible(flags) || !child->HitTest(point)) continue;
        const std::int32_t z = child->GetZOrder();
        // The smallest z number is frontmost. On a tie the earlier child stays.
        if (best == nullptr || z < bestZ) {
            best = child;
            bestZ = z;
        }
    }
    return best;
}

Window* Window::HitTestTree(const math::vec2& point, std::uint32_t flags, std::int32_t maxZ) {
    if (GetZOrder() > maxZ || !IsEligible(flags)) return nullptr;
    // Such a window is never the result itself: a point that misses its children falls through to
    // whatever the caller tries next.
    if (extStyle_ & ExtChildrenOnly) {
        Window* child = ChildFromPoint(point, flags);
        return child != nullptr ? child->HitTestTree(point, flags, maxZ) : nullptr;
    }
    if (!HitTest(point)) return nullptr;
    if (Window* child = ChildFromPoint(point, flags)) {
        // When the chosen child yields nothing, for instance because of maxZ, its siblings are not
        // tried and this window takes the hit.
        if (Window* deeper = child->HitTestTree(point, flags, maxZ)) return deeper;
    }
    return this;
}

std::int32_t Window::GetZOrder() const {
    // A const getter that may still make the manager renumber windows. Without a manager the
    // stored number is returned.
    if (WindowManager* manager = WindowManager::Existing()) manager->EnsureZOrder();
    return zOrder_;
}

// With first 0 and two childless children A and B, B focused, B gets 0, A 1 and this window 2, and
// 3 is returned. Lower numbers win hit tests, so the focused branch comes first and children come
// before their parent.
std::int32_t Window::AssignZOrder(std::int32_t first) {
    std::int32_t next = first;
    if (focusedChild_ != nullptr) next = focusedChild_->AssignZOrder(next);
    for (Window* child : children_) {
        if (child != focusedChild_) next = child->AssignZOrder(next);
    }
    zOrder_ = next;
    return next + 1;
}

// ---- Drawing and texture ----

void Window::DrawTree(float depthScale) {
    for (Window* child : children_) {
        if (child->IsVisible() && !child->HasStyle(StyleDrawOverParent))
            child->DrawTree(depthScale);
    }
    Draw(depthScale);
    // Goes backwards, so the first of these children in the list is drawn last.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        Window* child = *it;
        if (child->IsVisible() && child->HasStyle(StyleDrawOverParent)) child->DrawTree(depthScale);
    }
}

void Window::Draw(float depthScale) {
    WindowManager& manager = WindowManager::Instance();
    BufferManager& batches = manager.GetBatches();
    const float depth = static_cast<float>(GetZOrder()) * depthScale;
    batches.FillRect(screenRect_, depth, 0xffaaaaaa);
    std::uint32_t outline = 0xff808080;
    // Hover outranks active, and active outranks focus, when several apply.
    if (manager.GetHover() == this) {
        outline = 0xff0000ff;
    } else if (IsActive()) {
        outline = 0xffffffff;
    } else if (manager.GetFocus() == this) {
        outline = 0xff000080;
    }
    batches.FrameRect(screenRect_, depth, outline);
}

// The full width of the texture rectangle is used; callers choose just the vertical part.
void Window::DrawBand(const Rect& rect, float depth, float v0, float v1) const {
    WindowManager::Instance().GetBatches().DrawTexturedRect(
        rect, depth, texture_, math::vec2(texCoords_.Left, v0), math::vec2(texCoords_.Right, v1));
}

void Window::DrawTexture(float depthScale) {
    if (!texture_) return;
    const float depth = static_cast<float>(GetZOrder()) * depthScale;
    const Rect& r = screenRect_;
    const Rect& uv = texCoords_;
    const std::uint32_t kinds = StyleStretch | StyleThreePart | StyleNoTexture1 | StyleNoTexture2;
    // One quad covers the window when it is set to stretch or has none of the four bits. Stretch
    // wins over three-part, and a no-texture bit alone draws nothing.
    if ((style_ & StyleStretch) || !(style_ & kinds)) {
        DrawBand(r, depth, uv.Top, uv.Bottom);
        return;
    }
    if (!(style_ & StyleThreePart)) return;
    // Band edges on screen come from border_, those in the texture from borderTex_, so
    // UpdateBorderTexCoords must have run since the border last changed.
    const float bandTop = r.Top + border_.Top;
    const float bandBottom = r.Bottom - border_.Bottom;
    const float middleV0 = uv.Top + borderTex_.Top;
    const float middleV1 = uv.Bottom - borderTex_.Bottom;
    DrawBand(Rect(r.Left, r.Top, r.Right, bandTop), depth, uv.Top, middleV0);
    DrawBand(Rect(r.Left, bandBottom, r.Right, r.Bottom), depth, middleV1, uv.Bottom);
    const float tile = middleSize_.CY;
    // A height of 0 would never move y on and the loop below would not end, so the middle is drawn
    // once, stretched.
    if (tile <= 0.0f) {
        DrawBand(Rect(r.Left, bandTop, r.Right, bandBottom), depth, middleV0, middleV1);
        return;
    }
    float y = bandTop;
    // With bandTop 10, bandBottom 60 and tile 20, whole tiles go at 10 and 30, leaving 10 at y 50.
    for (; y + tile <= bandBottom; y += tile) {
        DrawBand(Rect(r.Left, y, r.Right, y + tile), depth, middleV0, middleV1);
    }
    const float rest = bandBottom - y;
    if (rest > 0.0f) {
        // The last piece shows a matching share of the texture instead of squeezing a whole tile:
        // 10 left of 20 uses the upper half of the middle.
        DrawBand(Rect(r.Left, y, r.Right, bandBottom), depth, middleV0,
                 middleV0 + (rest / tile) * (middleV1 - middleV0));
    }
}

bool Window::GetTextureRect(Rect& rect) const {
    if (!texture_) return false;
    const render::TextureDesc desc = texture_->GetDescription();
    if (desc.Width == 0 || desc.Height == 0) return false;
    const float w = static_cast<float>(desc.Width);
    const float h = static_cast<float>(desc.Height);
    // Takes off the half texel and scales back to pixels: 0.251953125 at width 256 gives 64. The
    // output is left untouched when the method returns false.
    rect.Left = static_cast<float>(TruncInt((texCoords_.Left - 1.0f / (2.0f * w)) * w));
    rect.Top = static_cast<float>(TruncInt((texCoords_.Top - 1.0f / (2.0f * h)) * h));
    rect.Right = static_cast<float>(TruncInt((texCoords_.Right - 1.0f / (2.0f * w)) * w));
    rect.Bottom = static_cast<float>(TruncInt((texCoords_.Bottom - 1.0f / (2.0f * h)) * h));
    return true;
}

// Call this before SetTextureCoords, which divides by the size of the texture set here.
void Window::SetTexture(render::TexturePtr texture) {
    texture_ = std::move(texture);
}

void Window::SetTextureCoords(const Rect& pixels) {
    texCoords_ = PixelsToTexCoords(texture_, pixels);
    // Reads texCoords_ for the middle part, so it has to follow the line above; border_ should be
    // set by then too.
    UpdateBorderTexCoords();
}

void Window::UpdateBorderTexCoords() {
    if (!texture_) return;
    const render::TextureDesc desc = texture_->GetDescription();
    if (desc.Width == 0 || desc.Height == 0) {
        // A texture without size has no texel to measure the border in.
        borderTex_ = Rect();
        middleSize_ = Size();
        return;
    }
    const float w = static_cast<float>(desc.Width);
    const float h = static_cast<float>(desc.Height);
    const float s = kUIScale;
    // border_ is in screen units, kUIScale times the texture's pixels. If the scale were 2, a
    // border of 8 on a texture 64 wide would be 8 / 2 / 64 = 0.0625.
    borderTex_ = Rect(border_.Left / s / w, border_.Top / s / h, border_.Right / s / w,
                      border_.Bottom / s / h);
    // The way back from coordinates to screen units. DrawTexture uses CY as the height of a middle
    // tile.
    middleSize_.CX =
        (texCoords_.Right - texCoords_.Left - borderTex_.Left - borderTex_.Right) * w * s;
    middleSize_.CY =
        (texCoords_.Bottom - texCoords_.Top - borderTex_.Top - borderTex_.Bottom) * h * s;
}

void Window::Refresh() {
    UpdateTextureIfNeeded();
}

void Window::ReleaseResources() {
    // Drawing and GetTextureRect test for null, so the window can still be asked for both after
    // this.
    texture_ = nullptr;
}

void Window::UpdateTextureIfNeeded() {
    // The mask serves just the alpha hit test, so windows that do not use it, or cannot be hit,
    // skip the work.
    if ((extStyle_ & ExtAlphaHit) && !(extStyle_ & ExtNeverHit)) UpdateTexture();
}

void Window::UpdateTexture() {
    // Refresh follows each UpdateScreenRect, moves included; the flag limits rebuilding to when
    // Create, CopyProperties or a new size has set it.
    if (!textureDirty_) return;
    Rect pixels;
    if (texture_ && GetTextureRect(pixels)) mask_.Build(texture_, pixels, rect_);
    textureDirty_ = false;
}

// Lets this window stand in for source, taking over its handle, id, place and look. Name, tag,
// timers and autoDelete_ are not taken. The parent's child list still holds source until
// ReplaceChildWindow swaps the entry.
void Window::CopyProperties(Window* source) {
    if (source != nullptr) {
        handle_ = source->handle_;
        id_ = source->id_;
        rect_ = source->rect_;
        screenRect_ = source->screenRect_;
        parent_ = source->parent_;
        border_ = source->border_;
        fontName_ = source->fontName_;
        root_ = source->root_;
        style_ = source->style_;
        extStyle_ = source->extStyle_;
        userData_ = source->userData_;
        zOrder_ = source->zOrder_;
        caption_ = source->caption_;
        focusedChild_ = source->focusedChild_;
        texCoords_ = source->texCoords_;
        texture_ = source->texture_;
        toolTipId_ = source->toolTipId_;
        textureDirty_ = true;
        // The child lists are exchanged, so source receives this window's former children; both
        // loops then point the children at their new parent.
        children_.swap(source->children_);
        for (Window* child : children_)
            child->parent_ = this;
        for (Window* child : source->children_)
            child->parent_ = source;
    }
    UpdateBorderTexCoords();
    // Also rebuilds the hit mask where it is used, as textureDirty_ was set above.
    UpdateScreenRect();
}

std::wstring Window::GetToolTipText() const {
    return WindowManager::LookUpToolTip(toolTipId_);
}

// Changing StyleVisible here does not run OnShow or give up focus, hover and capture; that is the
// work of Show.
void Window::SetStyle(std::uint32_t style) {
    const std::uint32_t old = style_;
    if (old == style) return;
    style_ = style;
    OnStyleChanged(old, style);
    // Going from 0x10 to 0x30 flips the disabled bit and calls OnEnable(false).
    if ((old ^ style) & StyleDisabled) OnEnable(!(style & StyleDisabled));
}

void Window::SetExtStyle(std::uint32_t extStyle) {
    const std::uint32_t old = extStyle_;
    if (old == extStyle) return;
    extStyle_ = extStyle;
    OnExtStyleChanged(old, extStyle);
}

// ---- Input handlers ----

void Window::OnMouseDown(const Message&) {
    Activate();
    WindowManager& manager = WindowManager::Instance();
    manager.SetActive(this);
    // Comes after Activate, which changes the focused children that AssignZOrder numbers first.
    manager.RenumberZOrder();
}

void Window::OnContextMenu(const Message& message) {
    // A right press activates the window just as a left press does, through any override of
    // OnMouseDown.
    OnMouseDown(message);
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (const auto* mouse = dynamic_cast<const DefKeyData*>(message.Data.get())) {
        x = TruncInt(mouse->X);
        y = TruncInt(mouse->Y);
    }
    // Sent from this window upwards, so a parent can supply the menu; the data still names this
    // window. Without mouse data the position is (0, 0).
    SendMessage(this, Message{MsgContextMenu, 0, 0, new DefContextMenuData(x, y, this)});
}

// ---- Focus and activation ----

void Window::Activate() {
    WindowManager& manager = WindowManager::Instance();
    // Read before SetFocus replaces it, because the former holder is told at the end, after
    // OnFocusGained has run here.
    Window* previous = manager.GetFocus();
    manager.SetActive(this);
    if (parent_ != nullptr) parent_->SetFocusPath(this);
    // The focus path has been renewed by now, but a window that already had the focus gets no
    // hooks.
    if (this == previous) return;
    if (style_ & StyleChild) {
        manager.SetFocus(this);
        OnFocusGained();
    }
    if (previous != nullptr) previous->OnFocusLost();
}

void Window::SetFocusPath(Window* child) {
    focusedChild_ = child;
    Window* w = this;
    // Makes each ancestor point at the branch below it. IsActive follows these links, and
    // AssignZOrder puts them in front.
    while ((w->style_ & StyleChild) && w->parent_ != nullptr) {
        w->parent_->focusedChild_ = w;
        w = w->parent_;
    }
    if (!(w->style_ & StyleChild)) WindowManager::Instance().SetActive(w);
}

void Window::SelectInParent() {
    if (parent_ != nullptr) parent_->SetFocusPath(this);
}

bool Window::ClearFocusIn() {
    WindowManager& manager = WindowManager::Instance();
    // There is one focus window in the manager, so the search ends at the first match.
    if (manager.GetFocus() == this) {
        manager.SetFocus(nullptr);
        OnFocusLost();
        return true;
    }
    for (Window* child : children_) {
        if (child->ClearFocusIn()) return true;
    }
    return false;
}

// True when this window or an ancestor is the manager's active window and each step up to it is
// its parent's focused child.
bool Window::IsActive() const {
    const Window* w = this;
    WindowManager& manager = WindowManager::Instance();
    while (true) {
        if (manager.GetActive() == w) return true;
        if (w->parent_ == nullptr || w->parent_->focusedChild_ != w) return false;
        w = w->parent_;
    }
}

// Does not check who holds the capture; a caller such as Show tests that first. Hover is worked
// out again from the current mouse position.
void Window::ReleaseCapture() {
    WindowManager& manager = WindowManager::Instance();
    manager.SetCapture(nullptr);
    OnCaptureLost();
    manager.UpdateHover(manager.GetMousePosition());
}

// ---- Timers ----

std::int32_t Window::SetTimer(float interval) {
    const std::int32_t id = WindowManager::Instance().AddTimer(this, interval);
    // The id is kept here so that Close can stop the timer before the window goes.
    timers_.push_back(id);
    return id;
}

void Window::ResetTimer(std::int32_t id, float interval) {
    // Ownership is not checked here, so pass just an id that this window's SetTimer returned.
    WindowManager::Instance().GetTimers().Reset(id, interval);
}

void Window::KillTimer(std::int32_t id) {
    for (std::size_t i = 0; i < timers_.size(); ++i) {
        // An id not in timers_ is ignored. Ids are reused, so a stale one may by now belong to
        // another window.
        if (timers_[i] != id) continue;
        // The last id fills the gap, so order is not kept: killing 2 in 2, 5, 7 leaves 7, 5.
        timers_[i] = timers_.back();
        timers_.pop_back();
        if (timers_.empty()) timers_.shrink_to_fit();
        WindowManager::Instance().RemoveTimer(id);
        return;
    }
}

void Window::KillAllTimers() {
    if (timers_.empty()) return;
    WindowManager& manager = WindowManager::Instance();
    for (std::int32_t id : timers_)
        manager.RemoveTimer(id);
    timers_.clear();
    timers_.shrink_to_fit();
}

// ---- Messages ----

bool Window::HandleMessage(const Message& message) {
    // Starts at the object's own class and moves to its bases, so a derived map entry hides a base
    // entry with the same key. A virtual handler called through the pointer still runs its
    // override.
    for (const ClassInfo* info = GetClassInfo(); info != nullptr; info = info->Base) {
        for (const MessageMapEntry* entry = info->Map; entry->Handler != nullptr; ++entry) {
            if (entry->Code == message.Code && entry->Param1 == message.Param1 &&
                entry->Param2 == message.Param2) {
                (this->*(entry->Handler))(message);
                return true;
            }
        }
    }
    return false;
}

bool Window::SendMessage(Window* window, const Message& message) {
    if (window == nullptr) return false;
    // A broadcast goes down the tree, parent before children, and stops at the first window that
    // handles it.
    if (message.Code == MsgBroadcast) {
        if (window->HandleMessage(message)) return true;
        for (Window* child : window->children_) {
            if (SendMessage(child, message)) return true;
        }
        return false;
    }
    for (Window* w = window; w != nullptr; w = w->parent_) {
        // Returns without reading w again, which matters when the handler closed a window that
        // deletes itself.
        if (w->HandleMessage(message)) return true;
        // Tested after the window's own handlers, so the style hides a message from the parents,
        // not from the window.
        if (w->style_ & StyleStopBubbling) return false;
    }
    return false;
}

void Window::NotifyParent(std::int32_t code, MsgDataPtr data) {
    // The code and this window's id travel as the two parameters, so a parent's map can name one
    // event of one control. Without a parent, nothing is sent.
    if (parent_ != nullptr) SendMessage(parent_, Message{MsgNotify, code, id_, std::move(data)});
}

void Window::PostMessage(const Message& message) {
    WindowManager::Instance().PostMessage(message);
}

void Window::PostBroadcast(std::int32_t value) {
    // The value is the first parameter, so just map entries listing that same value respond.
    PostMessage(Message{MsgBroadcast, value, 0, nullptr});
}

} // namespace gui
