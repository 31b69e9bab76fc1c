#pragma once
#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Counted.h"

namespace gui {

class Window;

// Message codes.
enum MessageCode : std::int32_t {
    MsgMouseMove = 1,
    MsgMouseWheel = 2,
    MsgLeftDown = 3,
    MsgLeftUp = 4,
    MsgLeftDoubleClick = 7,
    MsgRightDown = 15,
    MsgRightUp = 16,
    MsgKeyDown = 21,
    MsgKeyUp = 22,
    MsgChar = 24,
    MsgContextMenu = 25,
    MsgBroadcast = 26,
    MsgNotify = 27,
    MsgTimer = 28,
};

// The data a message carries; its kinds add their fields.
class BaseMsgData : public common::basic_counted {
public:
    ~BaseMsgData() override = default;
};

using MsgDataPtr = boost::intrusive_ptr<BaseMsgData>;

// The input messages' data: the mouse position first (screen pixels), then the key or wheel
// value and the modifier flags (0x2 shift, 0x4 control).
class DefKeyData : public BaseMsgData {
public:
    DefKeyData() = default;
    DefKeyData(float x, float y, std::int32_t value = 0, std::uint32_t flags = 0)
        : X(x), Y(y), Value(value), Flags(flags) {}
    float X = 0.0f;
    float Y = 0.0f;
    std::int32_t Value = 0;
    std::uint32_t Flags = 0;
};

// Message 25: where the menu was asked for, and by which window.
class DefContextMenuData : public BaseMsgData {
public:
    DefContextMenuData(std::int32_t x, std::int32_t y, Window* window)
        : X(x), Y(y), TargetWindow(window) {}
    std::int32_t X = 0;
    std::int32_t Y = 0;
    Window* TargetWindow = nullptr;
};

// Message 28: the timer that fell due.
class TimerData : public BaseMsgData {
public:
    explicit TimerData(std::int32_t id) : TimerId(id) {}
    std::int32_t TimerId = 0;
};

struct Message {
    std::int32_t Code = 0;
    std::int32_t Param1 = 0;
    std::int32_t Param2 = 0;
    MsgDataPtr Data;
};

} // namespace gui
