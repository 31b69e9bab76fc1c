/*
 * Builds a script event's value, true by default or read from a Lua stack slot, and archives it as
 * one item.
 */
#include "Common/GameComponents/ScriptEvents/Event.h"

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace scripts {

Event::Event() {
    value_.SetBoolean(true);
}

Event::Event(Lua& lua, int index) {
    value_.FromLua(lua, index);
}

template <class Archive>
void Event::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("Data", value_);
}

} // namespace scripts

HV3_INSTANTIATE_SERIALIZE(scripts::Event)
