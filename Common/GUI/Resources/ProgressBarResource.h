#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Common/GUI/Resources/ControlResource.h"

namespace gui {

// Which bar a progress-bar resource makes.
enum ProgressType : std::int32_t {
    ProgressTypeTexture = 0,
    ProgressTypeColor = 1,
    ProgressTypeMasked = 2,
};

class ProgressBarResource : public ControlResource {
public:
    std::int32_t GetType() const override { return ResourceTypeProgressBar; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;
    // None for a ProgressType that names no bar.
    Window* CreateControl(Window* parent) override;

    std::int32_t OffsetX = 0;
    std::int32_t OffsetY = 0;
    // Pixel rectangles of the bar and of the background.
    Rect BarCoords;
    Rect Coords;
    std::int32_t ProgressType = ProgressTypeColor;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(ProgressBarResource)

} // namespace gui

BOOST_CLASS_EXPORT_KEY2(gui::ProgressBarResource, "ProgressBar")
