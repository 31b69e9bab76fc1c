/*
 * The end of every chain of class records: no base, and a map holding just the end entry.
 */
#include "Common/GUI/WindowBase.h"

namespace gui {

namespace {
const MessageMapEntry kWindowBaseMap[] = {{0, 0, 0, nullptr}};
} // namespace

const ClassInfo WindowBase::kClassInfo = {nullptr, kWindowBaseMap};

const ClassInfo* WindowBase::GetClassInfo() const {
    return &kClassInfo;
}

} // namespace gui
