// Control creation from resources: the common first step, then each class's own settings.
#include <memory>
#include <utility>

#include "Common/Engine/Texture.h"
#include "Common/GUI/Label.h"
#include "Common/GUI/Picture.h"
#include "Common/GUI/ProgressBar.h"
#include "Common/GUI/Resources/PictureResources.h"
#include "Common/GUI/Resources/ProgressBarResource.h"
#include "Common/GUI/Window.h"

namespace gui {

namespace {

// A control under construction: a failure before Release closes and frees it (the window's
// destructor takes it out of its parent and the manager), so nothing keeps a half-made control.
template <class Control>
class ControlUnderConstruction {
public:
    ControlUnderConstruction() : control_(std::make_unique<Control>()) {}
    Control& operator*() const { return *control_; }
    Control* operator->() const { return control_.get(); }
    // From now on the window tree owns it.
    Window* Release() { return control_.release(); }

private:
    std::unique_ptr<Control> control_;
};

Rect ScaledRect(const Rect& rect) {
    return Rect(rect.Left * kUIScale, rect.Top * kUIScale, rect.Right * kUIScale,
                rect.Bottom * kUIScale);
}

} // namespace

void ControlResource::ApplyTo(Window& window, Window* parent, AutoDelete autoDelete) const {
    Rect rect = ScaledRect(Rectangle);
    if (Style & StyleThreePart) {
        // Exactly as high as the top and bottom borders, whatever the stored bottom.
        rect.Bottom =
            ClientOffset.Bottom * kUIScale + ClientOffset.Top * kUIScale + Rectangle.Top * kUIScale;
    }
    window.Create(Style, rect, parent, static_cast<std::int32_t>(ControlId));
    window.SetExtStyle(ExtStyle);
    window.SetTexture(render::TexturePtr(new render::Texture(Texture)));
    window.SetAutoDelete(autoDelete == AutoDelete::Yes);
    window.SetToolTipId(ToolTipId);
    window.SetBorder(ScaledRect(ClientOffset));
    window.SetFontName(Font);
    window.SetUserData(UserData);
}

Window* ControlResource::CreateControl(Window* parent) {
    ControlUnderConstruction<Window> control;
    ApplyTo(*control, parent, AutoDelete::Yes);
    return control.Release();
}

Window* PictureResource::CreateControl(Window* parent) {
    ControlUnderConstruction<Picture> picture;
    ApplyTo(*picture, parent, AutoDelete::Yes);
    picture->SetTextureCoords(TexCoords);
    return picture.Release();
}

Window* CompositePictureResource::CreateControl(Window* parent) {
    ControlUnderConstruction<CompositePicture> picture;
    ApplyTo(*picture, parent, AutoDelete::Yes);
    for (PictureResource& part : List) {
        // Every part draws from the composite's one texture.
        part.Texture = Texture;
        const render::TexturePtr texture = picture->GetTexture();
        // A texture without size gives the parts coordinates 0.
        const Rect uv = PixelsToTexCoords(texture, part.TexCoords);
        picture->AddPart(CompositePicture::Part{texture, ScaledRect(part.Rectangle),
                                                math::vec2(uv.Left, uv.Top),
                                                math::vec2(uv.Right, uv.Bottom)});
    }
    return picture.Release();
}

Window* LabelResource::CreateControl(Window* parent) {
    ControlUnderConstruction<Label> label;
    ApplyTo(*label, parent, AutoDelete::Yes);
    label->SetCaption(Caption);
    label->OnTextChanged();
    label->SetTextureCoords(TexCoords);
    label->SetColor(Color.ToColor4());
    return label.Release();
}

Window* ProgressBarResource::CreateControl(Window* parent) {
    std::unique_ptr<BaseProgressBar> made;
    switch (ProgressType) {
        case ProgressTypeTexture:
            made = std::make_unique<TextureProgressBar>();
            break;
        case ProgressTypeColor:
            made = std::make_unique<ColorProgressBar>();
            break;
        case ProgressTypeMasked:
            made = std::make_unique<MaskedProgressBar>();
            break;
        default:
            return nullptr;
    }
    ApplyTo(*made, parent, AutoDelete::Yes);
    made->SetTextures(BarCoords, Coords);
    made->SetOffset(OffsetX, OffsetY);
    return made.release();
}

} // namespace gui
