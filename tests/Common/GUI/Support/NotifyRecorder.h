#pragma once
#include <cstdint>
#include <vector>

#include "Common/GUI/Window.h"

namespace gui_test {

// One notification (message 27) a control sent to its parent.
struct Notice {
    std::int32_t Code = 0;
    std::int32_t Id = 0;
    gui::MsgDataPtr Data;
};

// A parent window that records every notification of codes 0..31 from children with ids
// 0..15, in the order they arrive; other messages go to the window's own map.
class NotifyRecorder : public gui::Window {
public:
    const gui::ClassInfo* GetClassInfo() const override;
    void OnNotify(const gui::Message& message);

    // The codes alone, in order.
    std::vector<std::int32_t> Codes() const;

    std::vector<Notice> Notices;

    static const gui::ClassInfo kClassInfo;
};

} // namespace gui_test
