#pragma once

class Lua;

namespace objects {

// One crew or passenger seat of a unit: the model locator and the seat animation code.
struct CargoDescription {
    int Locator = -1;
    int Animation = 3;

    // Pushes a new table {"Locator", "Animation"}.
    void WriteLua(Lua& lua) const;
    // Reads the keys of the table at the index that hold numbers.
    void ReadLua(Lua& lua, int tableIndex);

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects
