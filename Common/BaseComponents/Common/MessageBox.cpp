/*
 * Shows a formatted text in a modal box, from the constructor or by a later Show, and keeps the
 * latest result.
 */
#include "Common/BaseComponents/Common/MessageBox.h"

#include "Platform/Win32/MessageBox.h"

namespace common {

MessageBox::MessageBox(const std::wstring& format, const std::wstring& caption, unsigned flags,
                       void* owner, bool showAtConstruction)
    : formatter_(format), caption_(caption), owner_(owner), flags_(flags | platform::MB_TASKMODAL_),
      showAtConstruction_(showAtConstruction) {
    // A doubled percent sign takes no argument, so "100%%" shows at once while "%d" waits for
    // Show.
    if (showAtConstruction_ && formatter_.expected_args() == 0) Show();
}

MessageBox::~MessageBox() = default;

int MessageBox::Show() {
    result_ = platform::MessageBoxW(owner_, formatter_.str(), caption_, flags_);
    return result_;
}

} // namespace common
