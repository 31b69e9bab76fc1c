// Control creation from resources: the common first step, then each class's own settings.
#include <memory>
#include <utility>

#include "Common/Engine/Texture.h"
#include "Common/GUI/Button.h"
#include "Common/GUI/CheckControl.h"
#include "Common/GUI/ColorSelector.h"
#include "Common/GUI/ComboBox.h"
#include "Common/GUI/EditBox.h"
#include "Common/GUI/Label.h"
#include "Common/GUI/ListBox.h"
#include "Common/GUI/MultiButton.h"
#include "Common/GUI/Picture.h"
#include "Common/GUI/ProgressBar.h"
#include "Common/GUI/Resources/ButtonResources.h"
#include "Common/GUI/Resources/ListResources.h"
#include "Common/GUI/Resources/PictureResources.h"
#include "Common/GUI/Resources/ProgressBarResource.h"
#include "Common/GUI/Resources/ScrollResources.h"
#include "Common/GUI/Resources/SelectorResources.h"
#include "Common/GUI/ScrollBar.h"
#include "Common/GUI/ScrollList.h"
#include "Common/GUI/SelectorBase.h"
#include "Common/GUI/SelectorList.h"
#include "Common/GUI/Slider.h"
#include "Common/GUI/StateImage.h"
#include "Common/GUI/TextSelector.h"
#include "Common/GUI/Window.h"

namespace gui {

namespace {

// A control under construction: a failure before Release closes and frees it (the window's
// destructor takes it out of its parent and the manager), so nothing keeps a half-made control.
template <class Control>
class ControlUnderConstruction {
public:
    // The control is allocated before any setting is applied, so the holder is not empty until
    // Release; after that, * and -> must not be used.
    ControlUnderConstruction() : control_(std::make_unique<Control>()) {}
    Control& operator*() const { return *control_; }
    Control* operator->() const { return control_.get(); }
    // From now on the window tree owns it.
    Window* Release() { return control_.release(); }

private:
    std::unique_ptr<Control> control_;
};

// The flags the combo box's parts are moved with.
constexpr std::uint32_t kComboPartMoveFlags = 0x40;

// Scales position and size alike: with a kUIScale of 1.5, the rectangle 10, 20, 110, 60 becomes
// 15, 30, 165, 90, and its width grows from 100 to 150.
Rect ScaledRect(const Rect& rect) {
    return Rect(rect.Left * kUIScale, rect.Top * kUIScale, rect.Right * kUIScale,
                rect.Bottom * kUIScale);
}

} // namespace

void ControlResource::ApplyTo(Window& window, Window* parent, AutoDelete autoDelete) const {
    Rect rect = ScaledRect(Rectangle);
    // With a scale of 1, a Top of 20 and borders of 4 above and 6 below, Bottom becomes 6 + 4 + 20
    // = 30, a height of 10. Only the local copy changes, not the resource.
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
    // Border widths are scaled by the same factor as the rectangle, which keeps the three-part
    // height above equal to the two borders.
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
    // Texture rectangles stay in image pixels; only screen rectangles are scaled.
    picture->SetTextureCoords(TexCoords);
    return picture.Release();
}

Window* CompositePictureResource::CreateControl(Window* parent) {
    ControlUnderConstruction<CompositePicture> picture;
    ApplyTo(*picture, parent, AutoDelete::Yes);
    // The loop takes parts by non-const reference, since the texture name is written back into
    // List.
    for (PictureResource& part : List) {
        // Every part draws from the composite's one texture.
        part.Texture = Texture;
        // ApplyTo has already given the composite its texture, so the parts share that object
        // instead of making one each.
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
    // Called once the new caption and the font from ApplyTo are both in place.
    label->OnTextChanged();
    label->SetTextureCoords(TexCoords);
    label->SetColor(Color.ToColor4());
    return label.Release();
}

Window* ProgressBarResource::CreateControl(Window* parent) {
    // ControlUnderConstruction makes one fixed class; here the class depends on ProgressType, so a
    // pointer to the common base does the same work and frees the bar if a later step throws.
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
            // Leaves before ApplyTo, so no window is created under the parent, and the caller gets
            // null.
            return nullptr;
    }
    ApplyTo(*made, parent, AutoDelete::Yes);
    made->SetTextures(BarCoords, Coords);
    made->SetOffset(OffsetX, OffsetY);
    return made.release();
}

namespace {

// A button that is a part of a bigger control (or a button of its own): the common step, its
// caption and its looks. The resource's five text colours are not given to the button.
void ApplyButtonResourcePart(const ButtonResource& resource, ButtonBase& button, Window* parent,
                             AutoDelete autoDelete) {
    resource.ApplyTo(button, parent, autoDelete);
    button.SetCaption(resource.Caption);
    button.OnTextChanged();
    button.SetStateCoords(resource.TexCoords);
}

// The edit field's colours (in the box's order: text, selected text, selection background)
// and its background rectangle.
void ApplyEditResourceLook(const EditBoxResource& resource, EditBox& edit) {
    edit.SetColors(resource.TextColor.ToColor4(), resource.SelTextColor.ToColor4(),
                   resource.SelBkColor.ToColor4());
    edit.SetBackgroundCoords(resource.TexCoords);
}

// The steps every selector shares; a selector does not delete itself when closed.
void ApplySelectorResourcePart(const SelectorBaseResource& resource, SelectorBase& selector,
                               Window* parent) {
    resource.ApplyTo(selector, parent, AutoDelete::No);
    selector.SetTextureCoords(resource.TexCoords);
    // The selector goes in as the list's owner, so this comes after the selector's own creation;
    // the list itself gets no parent window.
    resource.SelectorList.ApplyToList(selector.GetList(), &selector);
}

} // namespace

Window* ButtonResource::CreateControl(Window* parent) {
    ControlUnderConstruction<Button> button;
    ApplyButtonResourcePart(*this, *button, parent, AutoDelete::Yes);
    return button.Release();
}

Window* ScrollListResource::CreateControl(Window* parent) {
    ControlUnderConstruction<ScrollList> list;
    ApplyTo(*list, parent, AutoDelete::Yes);
    // The index is the look's number: the first colour goes to look 0, the second to look 1.
    for (std::size_t look = 0; look < TextColor.size(); ++look)
        list->SetColor(static_cast<std::int32_t>(look), TextColor[look].ToColor4());
    return list.Release();
}

Window* SliderResource::CreateControl(Window* parent) {
    ControlUnderConstruction<Slider> slider;
    ApplyTo(*slider, parent, AutoDelete::Yes);
    slider->SetTextures(LineTextCoords, ThumbTextCoords);
    return slider.Release();
}

// Serves both a bar of its own and the bars inside a list box. Layout comes last, once the scaled
// rectangle, border and textures are set.
void ScrollBarResource::ApplyToBar(ScrollBar& bar, Window* parent, AutoDelete autoDelete) const {
    ApplyTo(bar, parent, autoDelete);
    bar.SetTextures(TextCoordsButton, TextCoordsThumb, TextCoordsTrack);
    bar.Layout();
}

Window* ScrollBarResource::CreateControl(Window* parent) {
    ControlUnderConstruction<ScrollBar> bar;
    ApplyToBar(*bar, parent, AutoDelete::Yes);
    return bar.Release();
}

void ListBoxResource::ApplyListLook(ListBox& listBox) const {
    listBox.SetTextureCoords(Coords);
    listBox.SetMaxSize(math::vec2(MaxSize.CX, MaxSize.CY));
    listBox.SetColors(TextColor.ToColor4(), SelectionColor.ToColor4(), FocusColor.ToColor4(),
                      SelectTextColor.ToColor4());
}

void ListBoxResource::ApplyBars(ListBox& listBox) const {
    // The bars belong to the list box, so they get AutoDelete::No: deleting themselves on closing
    // would free objects their holder still owns. The list is their parent window and must be
    // created before this.
    Scroll.ApplyToBar(listBox.GetVScroll(), &listBox, AutoDelete::No);
    ScrollH.ApplyToBar(listBox.GetHScroll(), &listBox, AutoDelete::No);
    // Placed after both bars have been created and given their sizes by the lines above.
    listBox.PositionBars();
}

Window* ListBoxResource::CreateControl(Window* parent) {
    ControlUnderConstruction<ListBox> list;
    ApplyTo(*list, parent, AutoDelete::Yes);
    ApplyListLook(*list);
    list->SetItemInterval(ItemInterval);
    ApplyBars(*list);
    return list.Release();
}

void ListBoxResource::ApplyToListBox(ListBox& listBox, Window* parent) const {
    // The list box already exists inside its holder, so nothing is allocated or released here; if
    // a step throws, the holder still frees it.
    ApplyTo(listBox, parent, AutoDelete::No);
    ApplyListLook(listBox);
    ApplyBars(listBox);
}

Window* EditBoxResource::CreateControl(Window* parent) {
    ControlUnderConstruction<EditBox> edit;
    ApplyTo(*edit, parent, AutoDelete::Yes);
    ApplyEditResourceLook(*this, *edit);
    return edit.Release();
}

Window* ComboBoxResource::CreateControl(Window* parent) {
    ControlUnderConstruction<ComboBox> combo;
    ApplyTo(*combo, parent, AutoDelete::Yes);
    ApplyEditResourceLook(*this, *combo);
    ComboListBox& list = combo->GetList();
    // &*combo gives the plain pointer the parts need as parent, while ownership stays here until
    // Release. If a part fails, the whole combo box goes with it.
    ListBox.ApplyToListBox(list, &*combo);
    FixedButton& button = combo->GetButton();
    ApplyButtonResourcePart(Button, button, &*combo, AutoDelete::No);
    // The list right below the edit field; the button at its right end, vertically centred.
    const float width = combo->GetScreenRect().Width();
    // Read from the live window, so the scaling and any three-part height are already in the
    // sizes.
    const float height = combo->GetScreenRect().Height();
    list.Move(0, 0.0f, height, kComboPartMoveFlags);
    const Rect& buttonRect = button.GetScreenRect();
    const Rect& border = combo->GetBorder();
    // For a field of 200 by 24, a button of 16 by 16 and borders of 2, x is 200 - 16 - 2 = 182 and
    // y is 12 - 8 - 2 = 2.
    button.Move(0, width - buttonRect.Width() - border.Left,
                height * 0.5f - buttonRect.Height() * 0.5f - border.Top, kComboPartMoveFlags);
    return combo.Release();
}

Window* MultiButtonResource::CreateControl(Window* parent) {
    ControlUnderConstruction<MultiButton> button;
    ApplyTo(*button, parent, AutoDelete::Yes);
    for (const Item& item : Items) {
        // Every item makes its own texture object from the control's one texture name and picks
        // its image by Coords.
        const StateImage image(render::TexturePtr(new render::Texture(Texture)), item.Coords);
        button->AddItem(item.Id, image, item.ToolTip);
    }
    return button.Release();
}

Window* CheckControlResource::CreateControl(Window* parent) {
    ControlUnderConstruction<CheckControl> check;
    ApplyTo(*check, parent, AutoDelete::Yes);
    // The count is set first because the looks below are set by index, 0 to count - 1.
    check->SetItemCount(static_cast<std::int32_t>(Items.size()));
    for (std::size_t i = 0; i < Items.size(); ++i)
        check->SetItemLook(static_cast<std::int32_t>(i), Items[i].Coords, Items[i].ToolTip);
    // Index -1 lies outside the items and holds the mixed look, which uses the control's own
    // tooltip. Three items thus mean looks 0, 1, 2 and -1.
    check->SetItemLook(-1, CoordsMixed, ToolTipId);
    return check.Release();
}

void SelectorListResource::ApplyToList(SelectorList& list, Window* owner) const {
    ApplyTo(list, nullptr, AutoDelete::No);
    // The cast gives null when owner is null or is not a SelectorBase, and SetOwner then receives
    // null.
    list.SetOwner(dynamic_cast<SelectorBase*>(owner));
    list.SetMaxHeight(static_cast<float>(MaxHeight));
    list.SetTextureCoords(TexCoords);
    // The buttons are parts of the list and take it as parent, so they follow its creation.
    ApplyButtonResourcePart(UpButton, list.GetUpButton(), &list, AutoDelete::No);
    ApplyButtonResourcePart(DownButton, list.GetDownButton(), &list, AutoDelete::No);
}

Window* SelectorListResource::CreateControl(Window* owner) {
    ControlUnderConstruction<SelectorList> list;
    // ApplyToList uses AutoDelete::No, so the returned list does not delete itself when closed,
    // unlike the controls made with AutoDelete::Yes.
    ApplyToList(*list, owner);
    return list.Release();
}

Window* SelectorBaseResource::CreateControl(Window* parent) {
    ControlUnderConstruction<SelectorBase> selector;
    ApplySelectorResourcePart(*this, *selector, parent);
    return selector.Release();
}

Window* ColorSelectorResource::CreateControl(Window* parent) {
    ControlUnderConstruction<ColorSelector> selector;
    ApplySelectorResourcePart(*this, *selector, parent);
    // Colours are added in stored order, after the shared steps have set up the selector and its
    // list.
    for (const Item& item : Items)
        selector->AddColor(item.Value);
    return selector.Release();
}

Window* TextSelectorResource::CreateControl(Window* parent) {
    ControlUnderConstruction<TextSelector> selector;
    ApplySelectorResourcePart(*this, *selector, parent);
    for (const Item& item : Items)
        selector->AddText(item.Text);
    selector->SetTextColor(TextColor);
    return selector.Release();
}

} // namespace gui
