/*
 * Registers the GUI resource classes with the polymorphic archive code, from the root class down.
 * A small template does the two steps that each class below the root needs: its link to its direct
 * base, then its export key. The calls run base before derived, so a class's base has had its own
 * registration by the time the class is named. The nested item records come last and take a key
 * alone.
 */
#include "Common/GUI/GuiArchiveTypes.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/GUI/Resources/ButtonResources.h"
#include "Common/GUI/Resources/ListResources.h"
#include "Common/GUI/Resources/PictureResources.h"
#include "Common/GUI/Resources/ProgressBarResource.h"
#include "Common/GUI/Resources/ScrollResources.h"
#include "Common/GUI/Resources/SelectorResources.h"
#include "Common/GUI/Resources/WindowResources.h"

namespace gui {

namespace {

// The export key, then every step from the class to its base.
template <class Derived, class Base>
void RegisterResourceClass() {
    // Names the direct base alone. ComboBoxResource is linked to EditBoxResource here, and other
    // calls carry the chain on to ControlResource and GUIBaseResource, so a left-out step would
    // leave a gap in it.
    poly::RegisterBaseClass<Derived, Base>();
    poly::RegisterExportedClass<Derived>();
}

} // namespace

void RegisterArchiveTypes() {
    // The root has no base to link to, so it takes the key without the template.
    poly::RegisterExportedClass<GUIBaseResource>();

    RegisterResourceClass<GUIResource, GUIBaseResource>();
    RegisterResourceClass<ControlResource, GUIBaseResource>();

    RegisterResourceClass<IconResource, GUIResource>();
    RegisterResourceClass<IconListResource, GUIResource>();
    RegisterResourceClass<DialogResource, GUIResource>();

    RegisterResourceClass<CompositePictureResource, ControlResource>();
    RegisterResourceClass<PictureResource, ControlResource>();
    RegisterResourceClass<LabelResource, ControlResource>();
    RegisterResourceClass<ButtonResource, ControlResource>();
    RegisterResourceClass<ScrollListResource, ControlResource>();
    RegisterResourceClass<SliderResource, ControlResource>();
    RegisterResourceClass<ScrollBarResource, ControlResource>();
    RegisterResourceClass<ListBoxResource, ControlResource>();
    RegisterResourceClass<EditBoxResource, ControlResource>();
    RegisterResourceClass<MultiButtonResource, ControlResource>();
    RegisterResourceClass<CheckControlResource, ControlResource>();
    RegisterResourceClass<SelectorListResource, ControlResource>();
    RegisterResourceClass<SelectorBaseResource, ControlResource>();
    RegisterResourceClass<ProgressBarResource, ControlResource>();

    // The second argument has to follow the class's real parent: a combo box derives from the edit
    // box resource and not straight from ControlResource.
    RegisterResourceClass<ComboBoxResource, EditBoxResource>();

    RegisterResourceClass<TextSelectorResource, SelectorBaseResource>();
    RegisterResourceClass<ColorSelectorResource, SelectorBaseResource>();

    // The item records have keys but no base.
    poly::RegisterExportedClass<MultiButtonResource::Item>();
    poly::RegisterExportedClass<CheckControlResource::Item>();
    poly::RegisterExportedClass<ColorSelectorResource::Item>();
    poly::RegisterExportedClass<TextSelectorResource::Item>();
}

} // namespace gui
