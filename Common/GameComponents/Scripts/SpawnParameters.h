#pragma once
// What a spawn table says of each object it makes: how much of its health, fuel and
// ammunition it has, its crew's experience, whether it may be selected, and whose it is.
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/GameComponents/GameObjects/Units/UnitGroup.h"

class Lua;

namespace objects {
class GameObject;
class Player;
class Unit;
} // namespace objects

namespace scripts {

// The percent keys of a spawn table, as shares of the desc's maxima.
struct SpawnParameters {
    float Health = 100.0f;
    float Fuel = 100.0f;
    float Ammo = 100.0f;
    float Ammo1 = 100.0f; // ammunition of gun class 1, units only
    float Ammo2 = 100.0f; // of gun class 2
    float Experience = 0.0f;
    bool Selectable = true;

    // "health", "fuel", "ammo", "ammo1", "ammo2" and "experience" of the table at the index:
    // each finite number is clamped to 0 … 100, anything else (NaN and the infinities too)
    // leaves the default. "selectable" turns false only for a value that is neither nil nor
    // true in Lua's sense.
    void Read(Lua& lua, int tableIndex);

    // Health, fuel and ammunition below 100 become that share of the desc's maxima (a changed
    // health marks the values changed); not selectable clears the selectable bit.
    void ApplyToObject(objects::GameObject& object) const;
    // Ammunition of both gun classes below 100 becomes that share of the unit's maxima.
    void ApplyAmmunition(objects::Unit& unit) const;
    // Experience above 0 becomes that share of the maximum for the whole crew.
    void ApplyExperience(objects::Unit& unit) const;
};

// The owner a spawn table gives its units: "group" (a group object or the name of a group)
// decides it when it names one, else "player" (a name, an id or a player object).
struct SpawnOwner {
    objects::UnitGroupPtr Group;
    boost::intrusive_ptr<objects::Player> Player; // read only without a group; null when absent

    // Reads "group", then "player" unless the group was found, from the table at the index. A
    // "group" that is no string and no group object, or a "player" that is no string, number or
    // player object, raises the Lua error "incorrect object" at the calling line.
    void Read(Lua& lua, int tableIndex);
    // The unit becomes the group's owner's and joins the group, or becomes the player's;
    // nothing when neither was given.
    void Apply(objects::Unit& unit) const;
};

// A desc name a spawn table gives: throws common::failure when it leaves the descs' folder
// ("..") or names no desc of a game object, before anything is made.
void CheckSpawnDescName(const std::wstring& name);

} // namespace scripts
