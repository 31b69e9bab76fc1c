#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "Common/Engine/ColorValue.h"
#include "Common/GUI/Resources/ControlResource.h"

namespace gui {

class ScrollBar;

class ScrollListResource : public ControlResource {
public:
    std::int32_t GetType() const override { return ResourceTypeScrollList; }
    Window* CreateControl(Window* parent) override;

    // The scroll list's five text colours, in order.
    std::array<render::ColorValue, 5> TextColor{};

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class SliderResource : public ControlResource {
public:
    std::int32_t GetType() const override { return ResourceTypeSlider; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;
    Window* CreateControl(Window* parent) override;

    // Pixel rectangles in the texture.
    Rect LineTextCoords;
    Rect ThumbTextCoords;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class ScrollBarResource : public ControlResource {
public:
    std::int32_t GetType() const override { return ResourceTypeScrollBar; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;
    Window* CreateControl(Window* parent) override;
    // The bar steps on a bar that exists (a part of a bigger control): the common step,
    // the three pixel rectangles and the layout.
    void ApplyToBar(ScrollBar& bar, Window* parent, AutoDelete autoDelete) const;

    // Pixel rectangles in the texture.
    Rect TextCoordsButton;
    Rect TextCoordsThumb;
    Rect TextCoordsTrack;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(ScrollListResource)
HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(SliderResource)
HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(ScrollBarResource)

} // namespace gui

BOOST_CLASS_EXPORT_KEY2(gui::ScrollListResource, "Scroll")
BOOST_CLASS_EXPORT_KEY2(gui::SliderResource, "Slider")
BOOST_CLASS_EXPORT_KEY2(gui::ScrollBarResource, "ScrollBar")
