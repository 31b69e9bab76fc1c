#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/Texture.h"
#include "Common/GUI/AlphaMask.h"
#include "Common/GUI/Message.h"
#include "Common/GUI/Rect.h"
#include "Common/GUI/WindowBase.h"

namespace gui {

// Bits of the style word that the window core reads; the rest belong to the controls.
enum WindowStyle : std::uint32_t {
    StyleChild = 0x1,
    StyleDetached = 0x4,
    StyleTopmost = 0x8,
    StyleVisible = 0x10,
    StyleDisabled = 0x20,
    StyleModal = 0x100,
    StyleDrawOverParent = 0x200,
    StyleStopBubbling = 0x400,
    StyleStretch = 0x800,
    StyleThreePart = 0x1000,
    StyleNoTexture1 = 0x2000,
    StyleNoTexture2 = 0x4000,
};

// Bits of the extended style word.
enum WindowExtStyle : std::uint32_t {
    ExtNeverHit = 0x1,
    ExtChildrenOnly = 0x2,
    ExtAlphaHit = 0x4,
};

// Flags of the hit tests.
enum HitFlags : std::uint32_t {
    HitDisabled = 0x1,
    HitHidden = 0x2,
};

// Flags of SetPos.
enum PosFlags : std::uint32_t {
    PosOrderMask = 0x7,
    PosKeepPosition = 0x8,
    PosKeepSize = 0x10,
};

// Texture coordinates (U0, V0, U1, V1) of a pixel rectangle of the texture: divided by the
// texture's size, plus half a texel. A texture without size (or none) gives 0.
Rect PixelsToTexCoords(const render::TexturePtr& texture, const Rect& pixels);

// The base of every window and control: a rectangle in a tree of windows with a style word,
// a texture, a hit mask, a caption and timers. The parent does not own its children; a
// window with AutoDelete deletes itself when closed.
class Window : public WindowBase {
public:
    Window();
    // A window still registered is closed first (without deleting itself again).
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // ---- Virtual operations ----
    const ClassInfo* GetClassInfo() const override;
    virtual void Close();
    virtual void Activate();
    // The texture rectangle in pixels; false when the texture has no size.
    virtual bool GetTextureRect(Rect& rect) const;
    // A debug frame.
    virtual void Draw(float depthScale);
    virtual bool HitTest(const math::vec2& point) const;
    // True where the point is transparent.
    virtual bool HitTestAlphaMask(const math::vec2& point) const;
    virtual void CopyProperties(Window* source);
    virtual std::wstring GetToolTipText() const;
    virtual void OnDeactivating() {}
    // False refuses Create.
    virtual bool NormalizeFlags(std::uint32_t& style);
    // False makes Create unregister the window again.
    virtual bool OnCreate() { return true; }
    virtual void OnEnable(bool) {}
    virtual void OnFocusLost() {}
    virtual void OnFocusGained() {}
    virtual void OnCaptureLost() {}
    virtual void OnShow(bool) {}
    virtual void OnTextChanged() {}
    virtual void OnHover(bool) {}
    virtual void Refresh();
    virtual void OnActivated() {}
    virtual void OnDeactivated() {}
    virtual void OnStyleChanged(std::uint32_t, std::uint32_t) {}
    virtual void OnExtStyleChanged(std::uint32_t, std::uint32_t) {}
    virtual void ReleaseResources();
    virtual void UpdateTextureIfNeeded();
    // Slots kept for the controls' layout; nothing calls them.
    virtual void Reserved27(std::int32_t) {}
    virtual void Reserved28(std::int32_t) {}
    virtual void UpdateTexture();
    virtual bool Reserved30(std::int32_t) { return false; }
    virtual void OnMouseDown(const Message& message);
    virtual void OnContextMenu(const Message& message);
    virtual void OnKeyDown(const Message&) {}
    virtual void OnTimer(const Message&) {}
    virtual void OnMouseMove(const Message&) {}
    // Numbers the subtree from first (focused child first, then the others in list order,
    // then the window itself); returns the next free number.
    virtual std::int32_t AssignZOrder(std::int32_t first);

    // ---- Life and tree ----
    bool Create(std::uint32_t style, const Rect& rect, Window* parent, std::int32_t id);
    void Show(bool visible);
    void ShowByCode(std::int32_t code) { Show(code == 2); }
    void Detach();
    void SetPos(std::int32_t insertAfterHandle, float x, float y, float width, float height,
                std::uint32_t flags);
    void Move(std::int32_t insertAfterHandle, float x, float y, std::uint32_t flags) {
        SetPos(insertAfterHandle, x, y, 0.0f, 0.0f, flags | PosKeepSize);
    }
    Window* FindRoot();
    void AddChild(Window* child);
    void RemoveChild(Window* child);
    // Throws common::failure "Control not found (id = %d)\n" when no child has the id.
    void ReplaceChild(std::int32_t id, Window* window);
    // The same for the child itself (controls whose parts share an id); nothing when it is not
    // a child of this window.
    void ReplaceChildWindow(Window* old, Window* window);

    // ---- Coordinates ----
    math::vec2 ClientToScreen(const math::vec2& point) const;
    Rect ClientToScreen(const Rect& rect) const;
    math::vec2 ScreenToClient(const math::vec2& point) const;
    void UpdateScreenRect();

    // ---- Hit testing ----
    Window* ChildFromPoint(const math::vec2& point, std::uint32_t flags) const;
    Window* HitTestTree(const math::vec2& point, std::uint32_t flags, std::int32_t maxZ);

    // ---- Drawing and texture ----
    void DrawTree(float depthScale);
    void DrawTexture(float depthScale);
    void UpdateBorderTexCoords();
    render::TexturePtr GetTexture() const { return texture_; }
    void SetTexture(render::TexturePtr texture);
    // From a pixel rectangle of the texture, with the border's coordinates.
    void SetTextureCoords(const Rect& pixels);

    // ---- Focus and activation ----
    bool ClearFocusIn();
    bool IsActive() const;
    void SetFocusPath(Window* child);
    void SelectInParent();
    void ReleaseCapture();

    // ---- Timers ----
    std::int32_t SetTimer(float interval);
    void ResetTimer(std::int32_t id, float interval);
    void KillTimer(std::int32_t id);
    void KillAllTimers();

    // ---- Messages ----
    void NotifyParent(std::int32_t code, MsgDataPtr data);
    static bool SendMessage(Window* window, const Message& message);
    bool HandleMessage(const Message& message);
    void PostMessage(const Message& message);
    void PostBroadcast(std::int32_t value);

    // ---- Fields ----
    void SetTag(std::int32_t tag) { tag_ = tag; }
    std::int32_t GetTag() const { return tag_; }
    const std::wstring& GetName() const { return name_; }
    void SetName(const std::wstring& name) { name_ = name; }
    std::int32_t GetHandle() const { return handle_; }
    void SetHandle(std::int32_t handle) { handle_ = handle; }
    std::int32_t GetId() const { return id_; }
    Window* GetParent() const { return parent_; }
    Window* GetRoot() const { return root_; }
    std::uint32_t GetStyle() const { return style_; }
    // Stores the style and tells the window (OnStyleChanged, OnEnable when 0x20 changed).
    void SetStyle(std::uint32_t style);
    std::uint32_t GetExtStyle() const { return extStyle_; }
    void SetExtStyle(std::uint32_t extStyle);
    bool HasStyle(std::uint32_t bits) const { return (style_ & bits) != 0; }
    bool IsVisible() const { return HasStyle(StyleVisible); }
    bool IsDisabled() const { return HasStyle(StyleDisabled); }
    // The z number, brought up to date first.
    std::int32_t GetZOrder() const;
    const Rect& GetScreenRect() const { return screenRect_; }
    const Rect& GetRect() const { return rect_; }
    void SetRect(const Rect& rect) { rect_ = rect; }
    const Rect& GetBorder() const { return border_; }
    void SetBorder(const Rect& border) { border_ = border; }
    float GetClientWidth() const;
    float GetClientHeight() const;
    const std::wstring& GetCaption() const { return caption_; }
    void SetCaption(const std::wstring& caption) { caption_ = caption; }
    const std::list<Window*>& GetChildren() const { return children_; }
    Window* GetFocusedChild() const { return focusedChild_; }
    const AlphaMask& GetMask() const { return mask_; }
    AlphaMask& GetMask() { return mask_; }
    bool GetAutoDelete() const { return autoDelete_; }
    void SetAutoDelete(bool autoDelete) { autoDelete_ = autoDelete; }
    bool IsTextureDirty() const { return textureDirty_; }
    const std::vector<std::int32_t>& GetTimers() const { return timers_; }
    // U0, V0, U1, V1.
    const Rect& GetTexCoords() const { return texCoords_; }
    void SetTexCoords(const Rect& uv) { texCoords_ = uv; }
    std::int32_t GetToolTipId() const { return toolTipId_; }
    void SetToolTipId(std::int32_t id) { toolTipId_ = id; }
    const std::wstring& GetFontName() const { return fontName_; }
    void SetFontName(const std::wstring& name) { fontName_ = name; }
    const Rect& GetBorderTex() const { return borderTex_; }
    const Size& GetMiddleSize() const { return middleSize_; }
    const std::wstring& GetUserData() const { return userData_; }
    void SetUserData(const std::wstring& data) { userData_ = data; }

    static const ClassInfo kClassInfo;

protected:
    // The manager's renumbering writes z numbers.
    friend class WindowManager;
    void SetZOrder(std::int32_t z) { zOrder_ = z; }
    // The window's own rect and children as CopyProperties leaves them: border texture
    // coordinates, screen rectangles, refresh.
    void FinishCopy();

private:
    bool IsEligible(std::uint32_t flags) const;
    void DrawBand(const Rect& rect, float depth, float v0, float v1) const;

    std::wstring name_;
    std::int32_t handle_ = 0;
    std::int32_t id_ = 0;
    Window* parent_ = nullptr;
    Window* root_ = nullptr;
    std::uint32_t style_ = StyleChild;
    std::uint32_t extStyle_ = 0;
    std::int32_t zOrder_ = 0;
    std::int32_t tag_ = 0;
    Rect screenRect_;
    Rect rect_;
    Rect border_;
    std::wstring caption_;
    std::list<Window*> children_;
    Window* focusedChild_ = nullptr;
    AlphaMask mask_;
    bool autoDelete_ = false;
    bool textureDirty_ = true;
    std::vector<std::int32_t> timers_;
    render::TexturePtr texture_;
    Rect texCoords_;
    std::int32_t toolTipId_ = 0;
    std::wstring fontName_ = L"Default";
    Rect borderTex_;
    Size middleSize_;
    std::wstring userData_;
    // Kept by the manager: the window's first entry in its top-level list, and how many.
    std::list<Window*>::iterator topLevelEntry_;
    std::int32_t topLevelEntries_ = 0;
};

} // namespace gui
