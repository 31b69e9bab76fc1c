#pragma once

namespace lua_fields {
template <class Record>
class Fields;
}

namespace objects {

// One crew or passenger seat of a unit: the model locator and the seat animation code.
struct CargoDescription {
    int Locator = -1;
    int Animation = 3;

    // The seat's keys in Lua tables: "Locator", "Animation".
    static const lua_fields::Fields<CargoDescription>& LuaFields();

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects
