/*
 * Draws still images, either from the window's one texture or from a list of textured parts, and
 * takes mouse presses with empty handlers. For the composite kind, AddPart stores a part and calls
 * UpdateTexture, which rebuilds the hit mask from the whole list, while Draw reads the same list
 * to place the parts on screen.
 */
#include "Common/GUI/Picture.h"

#include "Common/GUI/BufferManager.h"
#include "Common/GUI/WindowManager.h"

namespace gui {

namespace {

// The all-zero entry closes the table, so new handlers go before it.
const MessageMapEntry kPictureMap[] = {
    {MsgLeftDown, 0, 0, Handler(&Picture::OnMouseDown)},
    {MsgRightDown, 0, 0, Handler(&Picture::OnContextMenu)},
    {0, 0, 0, nullptr},
};

const MessageMapEntry kCompositePictureMap[] = {
    {MsgLeftDown, 0, 0, Handler(&CompositePicture::OnMouseDown)},
    {MsgRightDown, 0, 0, Handler(&CompositePicture::OnContextMenu)},
    {0, 0, 0, nullptr},
};

// Turns pixels into mask cells of two pixels each, truncating toward zero: 7 pixels give 3.5 and
// so cell 3.
std::int32_t Cell(float pixels) {
    return static_cast<std::int32_t>(pixels * 0.5f);
}

} // namespace

const ClassInfo Picture::kClassInfo = {&Window::kClassInfo, kPictureMap};
const ClassInfo CompositePicture::kClassInfo = {&Window::kClassInfo, kCompositePictureMap};

const ClassInfo* Picture::GetClassInfo() const {
    return &kClassInfo;
}

void Picture::Draw(float depthScale) {
    DrawTexture(depthScale);
}

void Picture::SetTextureCoords(const Rect& pixels) {
    // The conversion uses the texture set at this moment, so the texture has to be in place before
    // the call.
    SetTexCoords(PixelsToTexCoords(GetTexture(), pixels));
}

const ClassInfo* CompositePicture::GetClassInfo() const {
    return &kClassInfo;
}

void CompositePicture::Draw(float depthScale) {
    BufferManager& batches = WindowManager::Instance().GetBatches();
    const Rect& screen = GetScreenRect();
    const float depth = static_cast<float>(GetZOrder()) * depthScale;
    // Parts go out in list order at one shared depth. Each is only shifted by the window's origin:
    // a part from 10 to 30 in a window at 100 lands at 110 to 130.
    for (const Part& part : parts_) {
        const Rect moved(part.Rect.Left + screen.Left, part.Rect.Top + screen.Top,
                         part.Rect.Right + screen.Left, part.Rect.Bottom + screen.Top);
        batches.DrawTexturedRect(moved, depth, part.Texture, part.UV0, part.UV1);
    }
}

void CompositePicture::CopyProperties(Window* source) {
    Window::CopyProperties(source);
    if (auto* picture = dynamic_cast<CompositePicture*>(source)) parts_ = picture->parts_;
}

void CompositePicture::UpdateTexture() {
    AlphaMask& mask = GetMask();
    // Without ExtAlphaHit the parts play no role in the mask, so the work ends here.
    if (!(GetExtStyle() & ExtAlphaHit)) {
        mask.Reset(false);
        return;
    }
    if (parts_.empty()) mask.Reset(true);
    mask.SetSize(GetRect());
    for (const Part& part : parts_) {
        float w = 0.0f;
        float h = 0.0f;
        // A part without a texture keeps a size of 0, which makes its pixel rectangle empty.
        if (part.Texture) {
            const render::TextureDesc desc = part.Texture->GetDescription();
            w = static_cast<float>(desc.Width);
            h = static_cast<float>(desc.Height);
        }
        // Texture coordinates become texels: 0.25 to 0.5 on a 256 wide texture gives 64 to 128.
        const Rect pixels(part.UV0.x * w, part.UV0.y * h, part.UV1.x * w, part.UV1.y * h);
        mask.FillCells(part.Texture, pixels, Cell(part.Rect.Left), Cell(part.Rect.Top),
                       Cell(part.Rect.Right), Cell(part.Rect.Bottom));
    }
    mask.Compact();
}

void CompositePicture::AddPart(const Part& part) {
    parts_.push_back(part);
    UpdateTexture();
}

} // namespace gui
