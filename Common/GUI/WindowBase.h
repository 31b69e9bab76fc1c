#pragma once
#include <cstdint>

#include "Common/GUI/Message.h"

namespace gui {

class Window;

// A handler of a message map: a member operation of the window class.
using MessageHandler = void (Window::*)(const Message&);

// One entry of a message map: it matches a message whose code and both parameters are equal.
// A map ends with an entry without handler.
struct MessageMapEntry {
    std::int32_t Code;
    std::int32_t Param1;
    std::int32_t Param2;
    MessageHandler Handler;
};

// The record of a window class: its base class's record and its own message map.
struct ClassInfo {
    const ClassInfo* Base;
    const MessageMapEntry* Map;
};

// The root of the window classes.
class WindowBase {
public:
    virtual ~WindowBase() = default;
    virtual const ClassInfo* GetClassInfo() const;

    static const ClassInfo kClassInfo;
};

// The handler of a derived class's map entry.
template <class T>
constexpr MessageHandler Handler(void (T::*handler)(const Message&)) {
    return static_cast<MessageHandler>(handler);
}

} // namespace gui
