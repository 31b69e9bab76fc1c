#pragma once
// What the script classes of objects, players and groups share: the object classes they count,
// spheres given as a point and a radius, tables of objects and of counters, their tables of
// properties and methods, and the outcome of a property write.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObject.h"

namespace objects {

// A house, or a unit that is no crew member.
bool IsActiveObject(const GameObject& object);
// A unit that is no crew member.
bool IsFreeUnit(const GameObject& object);

// A ball a script gives as a point and a radius.
struct ScriptSphere {
    math::vec3 Centre;
    float Radius = 0.0f;

    // The object's current position lies strictly inside (squared distances, in float).
    bool Contains(const GameObject& object) const;
    bool Contains(const math::vec3& point) const;
};
// A point at the index (scripts::ReadPoint) and a finite number right after it: the slots
// taken, 0 when either is missing (the sphere is then unchanged).
int ReadSphere(Lua& lua, int index, ScriptSphere& sphere);

// Objects ordered by id, each once.
struct ObjectIdOrder {
    bool operator()(const GameObjectPtr& a, const GameObjectPtr& b) const { return a->Id < b->Id; }
};
using ObjectIdSet = std::set<GameObjectPtr, ObjectIdOrder>;

// Appends the object at the next key when it is neither dying nor dead and the state has its
// class.
void AppendLivingObject(Lua& lua, GameObject& object, int& count);

// A new table of the living objects at the keys 1, 2 …, in the order given.
template <class Objects>
int PushObjectListToLua(Lua& lua, const Objects& objects) {
    lua.CreateTable(static_cast<int>(objects.size()), 0);
    int count = 0;
    for (const auto& object : objects)
        AppendLivingObject(lua, *object, count);
    return 1;
}
inline int PushObjectSetToLua(Lua& lua, const ObjectIdSet& objects) {
    return PushObjectListToLua(lua, objects);
}

// A new table of the counters at the keys 0 … count - 1.
int PushCountersToLua(Lua& lua, const std::int32_t* counters, std::int32_t count);

// A new table t: t[0] … t[15] the living objects that are no crew members (inside the sphere
// when one is given) by their desc's "TargetType", each at 1, 2 …; t.count how many there are.
int PushObjectTableByTargetType(Lua& lua, const std::vector<GameObjectPtr>& objects,
                                const ScriptSphere* sphere);

// A value as the percentage of its maximum that scripts read: 0 when the maximum is 0.
inline double ScriptPercent(double value, double maximum) {
    return maximum != 0.0 ? value * 100.0 / maximum : 0.0;
}

// One property of a script class: the reader pushes the value and answers how many values it
// pushed; the writer takes the value at stack index 3 and answers a GameObject::ValueResult. A
// property without writer is read-only.
template <class Holder>
struct ScriptProperty {
    std::string_view key;
    int (*read)(Lua& lua, Holder& holder);
    int (*write)(Lua& lua, Holder& holder);
};

// A class's table of properties by the length of their keys, each length in the table's
// order: a lookup compares the letters of the keys as long as the one asked for only, as a
// read passes on through the tables of its object's classes.
template <class Holder, std::size_t Count>
class ScriptPropertiesByLength {
public:
    explicit ScriptPropertiesByLength(const ScriptProperty<Holder> (&table)[Count])
        : table_(table) {
        std::size_t longest = 0;
        for (const ScriptProperty<Holder>& property : table)
            longest = std::max(longest, property.key.size());
        starts_.assign(longest + 2, 0);
        for (const ScriptProperty<Holder>& property : table)
            ++starts_[property.key.size() + 1];
        for (std::size_t length = 1; length < starts_.size(); ++length)
            starts_[length] += starts_[length - 1];
        std::vector<std::size_t> next(starts_.begin(), starts_.end() - 1);
        for (std::size_t i = 0; i < Count; ++i)
            order_[next[table[i].key.size()]++] = i;
    }

    bool Holds(const ScriptProperty<Holder> (&table)[Count]) const { return table == table_; }

    // The first property of the key in the table; null when none.
    const ScriptProperty<Holder>* Find(std::string_view key) const {
        if (key.size() + 1 >= starts_.size()) return nullptr;
        for (std::size_t at = starts_[key.size()]; at != starts_[key.size() + 1]; ++at) {
            const ScriptProperty<Holder>& property = table_[order_[at]];
            // The first letters first: most keys of a length differ there already.
            if (key.empty() || (property.key[0] == key[0] && property.key == key)) return &property;
        }
        return nullptr;
    }

private:
    const ScriptProperty<Holder>* table_;
    // starts_[n]: where the keys n long begin in order_.
    std::vector<std::size_t> starts_;
    std::size_t order_[Count];
};

// The property of the key in a class's table; null for a key that is none of them.
template <class Holder, std::size_t Count>
const ScriptProperty<Holder>* FindScriptProperty(const ScriptProperty<Holder> (&table)[Count],
                                                 std::string_view key) {
    // Made for the first table of its type that is looked into, as each class has one; any
    // other of the same type is walked.
    static const ScriptPropertiesByLength<Holder, Count> byLength(table);
    if (byLength.Holds(table)) return byLength.Find(key);
    for (const ScriptProperty<Holder>& property : table)
        if (key == property.key) return &property;
    return nullptr;
}

// A read through the table: nothing for a key that is none of them.
template <class Holder, std::size_t Count>
int ReadScriptProperty(const ScriptProperty<Holder> (&table)[Count], Lua& lua, Holder& holder,
                       std::string_view key) {
    const ScriptProperty<Holder>* property = FindScriptProperty(table, key);
    return property != nullptr ? property->read(lua, holder) : 0;
}

// A write through the table, as a GameObject::ValueResult.
template <class Holder, std::size_t Count>
int WriteScriptProperty(const ScriptProperty<Holder> (&table)[Count], Lua& lua, Holder& holder,
                        std::string_view key) {
    const ScriptProperty<Holder>* property = FindScriptProperty(table, key);
    if (property == nullptr) return GameObject::kValueUnknown;
    if (property->write == nullptr) return GameObject::kValueWriteProtected;
    return property->write(lua, holder);
}

// One method of a script class, registered under its name in the class table.
struct ScriptMethod {
    const char* name;
    Lua::Function function;
};

// What "__SetValue" does with a GameObject::ValueResult for the key: "write protected
// value(<key>)" or an argument error at the property's line, false (handled) or true (not a
// key of the class) pushed; any other code is the Lua error "Incorrect code".
int AnswerSetValue(Lua& lua, int code, const std::string& key);

} // namespace objects
