#pragma once
#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Lua/LuaValue.h"

class Lua;

namespace scripts {

// One script event's value: true for an event raised without one, or a copy of the Lua value
// a script gave. Counted: the store and the orders that raise it share one.
class Event : public common::basic_counted {
public:
    // Holds true.
    Event();
    // Holds a copy of the Lua value at the stack index.
    Event(Lua& lua, int index);
    explicit Event(const LuaValue& value) : value_(value) {}

    const LuaValue& GetValue() const { return value_; }

private:
    LuaValue value_;

    friend class boost::serialization::access;
    // "Data": the value. Stored only through the set-event orders that hold an event.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

using EventPtr = boost::intrusive_ptr<Event>;

} // namespace scripts
