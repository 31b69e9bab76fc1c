#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Common/BaseComponents/Archives/ArchivesFwd.h"
#include "Common/GUI/Resources/ControlResource.h"
#include "Common/GUI/Resources/GUIBaseResource.h"

namespace gui {

// A top-level window: the base part with the resource's id.
class GUIResource : public GUIBaseResource {
public:
    std::int32_t GetType() const override { return ResourceTypeWindow; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;

    std::int32_t ID = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// One icon of an icon list: five looks side by side in its texture rectangle.
class IconResource : public GUIResource {
public:
    Size GetImageSize() const override;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class IconListResource : public GUIResource {
public:
    std::vector<IconResource> Icons;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A dialog and the controls it owns. Files hold the controls as polymorphic pointers.
class DialogResource : public GUIResource {
public:
    DialogResource();
    // Controls are owned once; a dialog is not copied.
    DialogResource(const DialogResource&) = delete;
    DialogResource& operator=(const DialogResource&) = delete;
    ~DialogResource() override;

    std::int32_t GetType() const override { return ResourceTypeDialog; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;

    std::vector<std::unique_ptr<ControlResource>> Controls;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A dialog file's root: a DialogResource pointer under the given item name. A load that fails
// frees what it read and passes the archive's error on.
void SaveDialog(poly::XmlOArchive& ar, const char* name, const DialogResource& dialog);
void SaveDialog(poly::BinaryOArchive& ar, const char* name, const DialogResource& dialog);
std::unique_ptr<DialogResource> LoadDialog(poly::XmlIArchive& ar, const char* name);
std::unique_ptr<DialogResource> LoadDialog(poly::BinaryIArchive& ar, const char* name);

HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(GUIResource)
HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(IconResource)
HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(IconListResource)
HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(DialogResource)

} // namespace gui

BOOST_CLASS_EXPORT_KEY2(gui::GUIResource, "Resource")
BOOST_CLASS_EXPORT_KEY2(gui::IconResource, "Icon")
BOOST_CLASS_EXPORT_KEY2(gui::IconListResource, "IconList")
BOOST_CLASS_EXPORT_KEY2(gui::DialogResource, "Dialog")
