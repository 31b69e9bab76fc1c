#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GUI/Rect.h"

namespace common {
class FieldDescriptor;
class StructFieldDescriptor;
} // namespace common

namespace gui {

// Type codes of the resource classes (GetType).
enum ResourceType : std::int32_t {
    ResourceTypeBase = 0,
    ResourceTypeDialog = 3,
    ResourceTypePicture = 5,
    ResourceTypeCompositePicture = 6,
    ResourceTypeLabel = 7,
    ResourceTypeControl = 8,
    ResourceTypeWindow = 9,
    ResourceTypeButton = 10,
    ResourceTypeSlider = 12,
    ResourceTypeScrollList = 14,
    ResourceTypeScrollBar = 15,
    ResourceTypeListBox = 16,
    ResourceTypeEditBox = 17,
    ResourceTypeComboBox = 18,
    ResourceTypeProgressBar = 19,
    ResourceTypeMultiButton = 20,
    ResourceTypeCheckControl = 21,
    ResourceTypeSelectorList = 22,
    ResourceTypeSelectorBase = 23,
    ResourceTypeColorSelector = 24,
    ResourceTypeTextSelector = 25,
};

// The root of the GUI resources: the persistent description of a window or control (its
// rectangle, style words, texture, border, font and user text), which creates the live
// window and describes its fields to a property editor. Resources are not counted: a dialog
// owns its controls, and parts held by value belong to their holder.
class GUIBaseResource {
public:
    GUIBaseResource();
    // A copy takes every stored field and the font list, never the source's description: a
    // copy builds its own, and an assigned resource keeps the one over its own fields.
    GUIBaseResource(const GUIBaseResource& other);
    GUIBaseResource& operator=(const GUIBaseResource& other);
    virtual ~GUIBaseResource();

    // ---- Virtual operations, in slot order ----
    // The description, built by Describe("BaseResource") on first use and kept until the
    // resource goes; it points at the fields, so later changes show through it.
    virtual common::FieldDescriptor* GetDescriptor();
    virtual std::int32_t GetType() const { return ResourceTypeBase; }
    // Nothing reads it; every class gives 0.
    virtual std::int32_t Reserved3() const { return 0; }
    // The size of the window image in the texture: TexCoords' width and height.
    virtual Size GetImageSize() const;
    // A new description of the fields under the name; the caller owns it.
    virtual std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name);

    // The font names the last description offered for "Font".
    const std::vector<std::wstring>& GetFontList() const { return fontList_; }
    // Whether a description has been built and is held.
    bool HasCachedDescriptor() const { return descriptor_ != nullptr; }

private:
    std::unique_ptr<common::FieldDescriptor> descriptor_;

public:
    std::wstring Texture;
    std::uint32_t Style = 0;
    std::uint32_t ExtStyle = 0;
    // In the parent's client coordinates.
    Rect Rectangle;
    // Pixel rectangle of the window image inside the texture.
    Rect TexCoords;
    // Border widths left, top, right, bottom.
    Rect ClientOffset;
    std::wstring Font = L"Default";

private:
    std::vector<std::wstring> fontList_;

public:
    // Free text for the application, copied to the window.
    std::wstring UserData;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

namespace detail {
// Resources the archive made through a pointer and nothing has adopted yet: a dialog adopts
// only these, so an item naming an object made earlier (a part of another control, or a
// control already adopted) is refused instead of being owned twice.
void NoteMadeByArchive(const GUIBaseResource* resource);
// True, and forgotten, when the archive made the resource and nobody has adopted it.
bool AdoptMadeByArchive(const GUIBaseResource* resource);
void ForgetMadeByArchive(const GUIBaseResource* resource);
} // namespace detail

// The library makes objects read through pointers here; this records them (see above).
#define HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(Type)                                                     \
    template <class Archive>                                                                       \
    void load_construct_data(Archive&, Type* resource, const unsigned int) {                       \
        ::new (resource) Type();                                                                   \
        ::gui::detail::NoteMadeByArchive(resource);                                                \
    }

HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(GUIBaseResource)

} // namespace gui

BOOST_CLASS_EXPORT_KEY2(gui::GUIBaseResource, "ResourceBase")
