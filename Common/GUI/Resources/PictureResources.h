/*
 * Describes controls that show an image or a text: one picture, a picture composed of several, and
 * a label. Each class builds on the fields of ControlResource, keeps its data through serialize
 * and builds the live control in CreateControl. Files refer to the classes by the export names at
 * the end, which is how a pointer to the base class loads as the right one.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Common/Engine/ColorValue.h"
#include "Common/GUI/Resources/ControlResource.h"

namespace gui {

// Adds no field: the image is the base part's Texture, cut out by TexCoords.
class PictureResource : public ControlResource {
public:
    std::int32_t GetType() const override { return ResourceTypePicture; }
    Window* CreateControl(Window* parent) override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A picture made of parts that all draw from the composite's texture.
class CompositePictureResource : public ControlResource {
public:
    std::int32_t GetType() const override { return ResourceTypeCompositePicture; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;
    // Each part takes the composite's Texture (the stored part changes too).
    Window* CreateControl(Window* parent) override;

    // Only a part's Rectangle and TexCoords shape the composite; its Style, ControlId and border
    // are not used there.
    std::vector<PictureResource> List;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class LabelResource : public ControlResource {
public:
    std::int32_t GetType() const override { return ResourceTypeLabel; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;
    Window* CreateControl(Window* parent) override;

    std::wstring Caption;
    render::ColorValue Color;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(PictureResource)
HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(CompositePictureResource)
HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(LabelResource)

} // namespace gui

BOOST_CLASS_EXPORT_KEY2(gui::PictureResource, "Picture")
BOOST_CLASS_EXPORT_KEY2(gui::CompositePictureResource, "CompositePicture")
BOOST_CLASS_EXPORT_KEY2(gui::LabelResource, "Label")
