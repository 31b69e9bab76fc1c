/*
 * Routes notifications to one handler through a generated message map, and stores them in arrival
 * order for the test to read.
 */
#include "Common/GUI/Support/NotifyRecorder.h"

namespace gui_test {

namespace {

std::vector<gui::MessageMapEntry> MakeRecorderMap() {
    std::vector<gui::MessageMapEntry> map;
    for (std::int32_t code = 0; code < 32; ++code) {
        for (std::int32_t id = 0; id < 16; ++id) {
            map.push_back({gui::MsgNotify, code, id, gui::Handler(&NotifyRecorder::OnNotify)});
        }
    }
    // The entry with a null handler ends the table, because the class info gets a bare pointer
    // without a length.
    map.push_back({0, 0, 0, nullptr});
    return map;
}

// Must stay above kClassInfo: initialisation runs in order of definition, and kClassInfo takes
// this vector's data pointer.
const std::vector<gui::MessageMapEntry> kRecorderMap = MakeRecorderMap();

} // namespace

const gui::ClassInfo NotifyRecorder::kClassInfo = {&gui::Window::kClassInfo, kRecorderMap.data()};

const gui::ClassInfo* NotifyRecorder::GetClassInfo() const {
    return &kClassInfo;
}

void NotifyRecorder::OnNotify(const gui::Message& message) {
    Notices.push_back(Notice{message.Param1, message.Param2, message.Data});
}

std::vector<std::int32_t> NotifyRecorder::Codes() const {
    std::vector<std::int32_t> codes;
    for (const Notice& notice : Notices)
        codes.push_back(notice.Code);
    return codes;
}

} // namespace gui_test
