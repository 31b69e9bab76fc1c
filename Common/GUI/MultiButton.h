#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Common/GUI/ButtonBase.h"
#include "Common/GUI/StateImage.h"

namespace gui {

// A button that cycles through entries, each with its own image and tooltip; every click
// advances to the next entry, posts its value as message 26 and notifies 0. Its Looks are not
// drawn. Without entries it draws nothing, shows the window's tooltip and a click only
// releases it.
class MultiButton : public ButtonBase {
public:
    struct Entry {
        std::int32_t Value = 0;
        // Index into the images.
        std::int32_t Image = 0;
        // -1: the window's tooltip.
        std::int32_t ToolTipId = -1;
    };

    void Draw(float depthScale) override;
    void CopyProperties(Window* source) override;
    std::wstring GetToolTipText() const override;
    void OnClick() override;

    // Appends the image and an entry showing it; returns the entry's index.
    std::int32_t AddItem(std::int32_t value, const StateImage& image, std::int32_t toolTipId);
    // The next entry (the first after the last); posts its value, notifies 0 when asked, and
    // updates the hover window at the last mouse position.
    void Advance(bool notify);

    const std::vector<Entry>& GetEntries() const { return entries_; }
    const std::vector<StateImage>& GetImages() const { return images_; }
    std::int32_t GetCurrent() const { return current_; }

private:
    bool HasCurrent() const {
        return current_ >= 0 && current_ < static_cast<std::int32_t>(entries_.size());
    }

    std::vector<StateImage> images_;
    std::vector<Entry> entries_;
    std::int32_t current_ = 0;
};

} // namespace gui
