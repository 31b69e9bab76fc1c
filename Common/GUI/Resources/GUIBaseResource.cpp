/*
 * Holds what the GUI resources share: stored items, copying, a cached description and a
 * process-wide set of objects the archive made through pointers. An object enters the set as the
 * archive constructs it and leaves when an owner adopts it or its destructor runs. Adoption
 * therefore succeeds once per object.
 */
#include "Common/GUI/Resources/GUIBaseResource.h"

#include <unordered_set>

#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GUI/Resources/ResourceArchiveItems.h"
#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"

namespace gui {

namespace {

// The name of the default font, which an empty "Font" stands for.
constexpr const wchar_t* kBaseResourceDefaultFont = L"Default";

std::unordered_set<const GUIBaseResource*>& MadeByArchive() {
    // Never destroyed: resources may outlive any static.
    static auto* made = new std::unordered_set<const GUIBaseResource*>();
    return *made;
}

} // namespace

namespace detail {

void NoteMadeByArchive(const GUIBaseResource* resource) {
    MadeByArchive().insert(resource);
}

bool AdoptMadeByArchive(const GUIBaseResource* resource) {
    // erase gives the number of entries removed, 1 or 0, so a second adoption of the same object
    // returns false.
    return MadeByArchive().erase(resource) != 0;
}

void ForgetMadeByArchive(const GUIBaseResource* resource) {
    auto& made = MadeByArchive();
    // Every resource's destructor comes here, and one made directly or already adopted is simply
    // not found. An entry left behind would let a later object at the same address be adopted by
    // mistake.
    if (!made.empty()) made.erase(resource);
}

} // namespace detail

GUIBaseResource::GUIBaseResource() = default;

GUIBaseResource::GUIBaseResource(const GUIBaseResource& other)
    : Texture(other.Texture), Style(other.Style), ExtStyle(other.ExtStyle),
      Rectangle(other.Rectangle), TexCoords(other.TexCoords), ClientOffset(other.ClientOffset),
      Font(other.Font), fontList_(other.fontList_), UserData(other.UserData) {}

GUIBaseResource& GUIBaseResource::operator=(const GUIBaseResource& other) {
    Texture = other.Texture;
    Style = other.Style;
    ExtStyle = other.ExtStyle;
    Rectangle = other.Rectangle;
    TexCoords = other.TexCoords;
    ClientOffset = other.ClientOffset;
    Font = other.Font;
    fontList_ = other.fontList_;
    UserData = other.UserData;
    return *this;
}

GUIBaseResource::~GUIBaseResource() {
    detail::ForgetMadeByArchive(this);
}

common::FieldDescriptor* GUIBaseResource::GetDescriptor() {
    // Describe is virtual, so a derived resource is described with its own fields.
    if (descriptor_ == nullptr) descriptor_ = Describe(L"BaseResource");
    return descriptor_.get();
}

Size GUIBaseResource::GetImageSize() const {
    return Size{TexCoords.Width(), TexCoords.Height()};
}

template <class Archive>
void GUIBaseResource::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Rectangle", Rectangle);
    detail::SerializeStyleWord(ar, "Style", Style);
    ar& make_nvp("Texture", Texture);
    ar& make_nvp("TexCoords", TexCoords);
    ar& make_nvp("ClientOffset", ClientOffset);
    ar& make_nvp("Font", Font);
    if constexpr (Archive::is_loading::value) {
        // Saving writes the font name as it stands, even empty; the default is filled in only on
        // loading.
        if (Font.empty()) Font = kBaseResourceDefaultFont;
    }
    ar& make_nvp("UserData", UserData);
    detail::SerializeStyleWord(ar, "ExtStyle", ExtStyle);
}

} // namespace gui

HV3_INSTANTIATE_SERIALIZE(gui::GUIBaseResource)
