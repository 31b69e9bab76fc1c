#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Common/Engine/ColorValue.h"
#include "Common/GUI/Resources/ControlResource.h"

namespace common {
class StructFieldDescriptor;
}

namespace gui {

// A push button: its caption, and its five looks side by side in TexCoords.
class ButtonResource : public ControlResource {
public:
    std::int32_t GetType() const override { return ResourceTypeButton; }
    // One look: a fifth of the texture rectangle's width.
    Size GetImageSize() const override;
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;
    Window* CreateControl(Window* parent) override;

    std::wstring Caption;
    // Text colour per look: normal, hovered, pressed, pressed and hovered, disabled. Stored
    // only; no control reads them.
    std::array<render::ColorValue, 5> TextColor{};

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A button that steps through states, each with its own looks, value and tooltip.
class MultiButtonResource : public ControlResource {
public:
    struct Item {
        // The value the state stands for.
        std::int32_t Id = 0;
        // Pixel rectangle of the state's five looks.
        Rect Coords;
        std::int32_t ToolTip = -1;

        static std::unique_ptr<common::StructFieldDescriptor> Describe(Item& item,
                                                                       const std::wstring& name);

    private:
        friend class boost::serialization::access;
        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    std::int32_t GetType() const override { return ResourceTypeMultiButton; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;
    // One texture object of the resource's file per state.
    Window* CreateControl(Window* parent) override;

    std::vector<Item> Items;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A check control: one look per state (three looks side by side each) and a mixed look.
class CheckControlResource : public ControlResource {
public:
    struct Item {
        Rect Coords;
        std::int32_t ToolTip = -1;

        static std::unique_ptr<common::StructFieldDescriptor> Describe(Item& item,
                                                                       const std::wstring& name);

    private:
        friend class boost::serialization::access;
        template <class Archive>
        void serialize(Archive& ar, const unsigned int version);
    };

    std::int32_t GetType() const override { return ResourceTypeCheckControl; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;
    // The mixed look takes the control's own tooltip.
    Window* CreateControl(Window* parent) override;

    // Files name the list "Item".
    std::vector<Item> Items;
    Rect CoordsMixed;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(ButtonResource)
HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(MultiButtonResource)
HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(CheckControlResource)

} // namespace gui

BOOST_CLASS_EXPORT_KEY2(gui::ButtonResource, "Button")
BOOST_CLASS_EXPORT_KEY2(gui::MultiButtonResource, "MultiButton")
BOOST_CLASS_EXPORT_KEY2(gui::MultiButtonResource::Item, "Item")
BOOST_CLASS_EXPORT_KEY2(gui::CheckControlResource, "CheckControl")
BOOST_CLASS_EXPORT_KEY2(gui::CheckControlResource::Item, "StateCoords")
