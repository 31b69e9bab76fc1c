#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Common/GUI/Resources/GUIBaseResource.h"

namespace gui {

class Window;

// Whether a window made from a resource deletes itself when it is closed: true for a control
// of its own, false for a part of a bigger control, which that control holds.
enum class AutoDelete { No, Yes };

// A control: the base part with the id the control is created with and its tooltip.
class ControlResource : public GUIBaseResource {
public:
    std::int32_t GetType() const override { return ResourceTypeControl; }
    std::unique_ptr<common::StructFieldDescriptor> Describe(const std::wstring& name) override;
    // The live control under the parent, set up from the resource; the window tree owns it
    // (it deletes itself when closed). A creation that fails part way closes and frees the
    // control before the error goes on. None when the resource names no control kind.
    virtual Window* CreateControl(Window* parent);

    // The step every creation starts with: creates the window with the style, the scaled
    // rectangle and ControlId, then gives it the extended style, texture, AutoDelete, tooltip,
    // border, font and user data.
    void ApplyTo(Window& window, Window* parent, AutoDelete autoDelete) const;

    std::uint32_t ControlId = 0;
    // String-table id of the tooltip.
    std::int32_t ToolTipId = 0;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

HV3_GUI_RESOURCE_MADE_BY_ARCHIVE(ControlResource)

} // namespace gui

BOOST_CLASS_EXPORT_KEY2(gui::ControlResource, "Control")
