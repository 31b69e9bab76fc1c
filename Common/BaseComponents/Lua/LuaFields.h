#pragma once
// A record's fields as keys of a Lua table, listed once: each row names the key, the member and
// how the value crosses between them, and the same rows write the table and read it back.
//
//   // Tank.cpp
//   const lua_fields::Fields<TankDesc>& TankDesc::LuaFields() {
//       using namespace lua_fields;
//       static const Fields<TankDesc> fields = {
//           Value("Name", &TankDesc::Name),
//           Value<Seconds>("ReloadTime", &TankDesc::ReloadTime), // ticks held, seconds shown
//           Table("Armor", &TankDesc::Armour, ArmorFields()),    // a table of its own
//           TableList("Crew", &TankDesc::Crew, SeatFields(), MissingList::Keep),
//       };
//       return fields;
//   }
//   TankDesc::LuaFields().Export(lua, tank);   // sets the keys on the table at the stack top
//   TankDesc::LuaFields().Import(lua, 1, tank); // reads them from the table at index 1
//
// Writing sets the keys in the rows' order, and the tables it makes are sized for their rows,
// so a script walking a table meets its keys in the same order on every run. Reading is
// forgiving: a key that is missing or holds a value of another Lua type keeps the member's
// value. Numbers read into integers go through Lua::ToInteger (rounded to nearest). Lists count
// their keys from 0. Archive order is not kept here: it stays in the record's serialize.
//
// A conversion is a type naming the value Lua holds and the two directions:
//
//   struct Seconds {
//       using LuaType = double;
//       static double ToLua(int ticks);
//       static int FromLua(double seconds);
//   };
//
// Plain, the default, shows the member as it is (a float as a Lua number). Lua values are
// numbers (double), integers (int), booleans, strings (std::wstring) and lists of strings,
// floats or ints.

#include "Common/BaseComponents/Lua/Lua.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace lua_fields {

// The values Lua holds: Push pushes one; Read takes the value on the stack top when it has the
// type, else answers false and leaves the value alone.
void Push(Lua& lua, double value);
void Push(Lua& lua, int value);
void Push(Lua& lua, bool value);
void Push(Lua& lua, const std::wstring& value);
void Push(Lua& lua, const std::vector<std::wstring>& list);
void Push(Lua& lua, const std::vector<float>& list);
void Push(Lua& lua, const std::vector<int>& list);
bool Read(Lua& lua, double& value);
bool Read(Lua& lua, int& value);
bool Read(Lua& lua, bool& value);
bool Read(Lua& lua, std::wstring& value);
// A list takes the values at the keys 0, 1, 2 ... up to the first of another type.
bool Read(Lua& lua, std::vector<std::wstring>& list);
bool Read(Lua& lua, std::vector<float>& list);
bool Read(Lua& lua, std::vector<int>& list);

// An index that stays valid while values are pushed.
int AbsoluteIndex(Lua& lua, int index);

// The member as it is.
struct Plain {};

template <class Held>
struct PlainValue {
    using LuaType = Held;
    static const Held& ToLua(const Held& value) { return value; }
    static Held FromLua(const Held& value) { return value; }
};

template <>
struct PlainValue<float> {
    using LuaType = double;
    static double ToLua(float value) { return value; }
    static float FromLua(double value) { return static_cast<float>(value); }
};

template <class Conversion, class Held>
struct ConversionOf {
    using type = Conversion;
};

template <class Held>
struct ConversionOf<Plain, Held> {
    using type = PlainValue<Held>;
};

// One row: writes its key on the table at the stack top, reads its key of the table at an
// absolute index.
template <class Record>
struct Field {
    std::function<void(Lua& lua, const Record& record)> write;
    std::function<void(Lua& lua, int table, Record& record)> read;
};

// The rows of one record.
template <class Record>
class Fields {
public:
    Fields(std::initializer_list<Field<Record>> fields) : fields_(fields) {}
    explicit Fields(std::vector<Field<Record>> fields) : fields_(std::move(fields)) {}

    std::size_t Size() const { return fields_.size(); }

    // Sets every key on the table at the stack top.
    void Export(Lua& lua, const Record& record) const {
        for (const Field<Record>& field : fields_)
            field.write(lua, record);
    }
    // Pushes a new table holding every key.
    void Push(Lua& lua, const Record& record) const {
        lua.CreateTable(0, static_cast<int>(fields_.size()));
        Export(lua, record);
    }
    // Reads every key of the table at the index; the stack is left as it was.
    void Import(Lua& lua, int tableIndex, Record& record) const {
        Lua::StackTopGuard guard(lua);
        const int table = AbsoluteIndex(lua, tableIndex);
        for (const Field<Record>& field : fields_)
            field.read(lua, table, record);
    }

private:
    std::vector<Field<Record>> fields_;
};

namespace detail {

// How a row reaches its value in the record.
template <class Record, class Held>
struct MemberAccess {
    Held Record::*member;
    Held& operator()(Record& record) const { return record.*member; }
    const Held& operator()(const Record& record) const { return record.*member; }
};

template <class Record, class Part, class Held>
struct PartMemberAccess {
    Part Record::*part;
    Held Part::*member;
    Held& operator()(Record& record) const { return (record.*part).*member; }
    const Held& operator()(const Record& record) const { return (record.*part).*member; }
};

template <class Record, class Held, std::size_t Count>
struct ElementAccess {
    Held (Record::*array)[Count];
    std::size_t index;
    Held& operator()(Record& record) const { return (record.*array)[index]; }
    const Held& operator()(const Record& record) const { return (record.*array)[index]; }
};

// A row over one value of the record that access reaches.
template <class Conversion, class Record, class Access>
Field<Record> ValueField(const char* key, Access access) {
    using Held = std::decay_t<decltype(access(std::declval<Record&>()))>;
    using Converted = typename ConversionOf<Conversion, Held>::type;
    return Field<Record>{[key, access](Lua& lua, const Record& record) {
                             lua_fields::Push(lua, Converted::ToLua(access(record)));
                             lua.SetField(key, -2);
                         },
                         [key, access](Lua& lua, int table, Record& record) {
                             lua.GetField(key, table);
                             typename Converted::LuaType value{};
                             if (lua_fields::Read(lua, value))
                                 access(record) = Converted::FromLua(value);
                             lua.Pop(1);
                         }};
}

} // namespace detail

// A member under a key.
template <class Conversion = Plain, class Record, class Held>
Field<Record> Value(const char* key, Held Record::*member) {
    return detail::ValueField<Conversion, Record>(key, detail::MemberAccess<Record, Held>{member});
}

// A member of a member structure, shown among the record's own keys.
template <class Conversion = Plain, class Record, class Part, class Held>
Field<Record> Value(const char* key, Part Record::*part, Held Part::*member) {
    return detail::ValueField<Conversion, Record>(
        key, detail::PartMemberAccess<Record, Part, Held>{part, member});
}

// One entry of an array member.
template <class Conversion = Plain, class Record, class Held, std::size_t Count>
Field<Record> Element(const char* key, Held (Record::*array)[Count], std::size_t index) {
    return detail::ValueField<Conversion, Record>(
        key, detail::ElementAccess<Record, Held, Count>{array, index});
}

// A member structure as a table of its own. Reading takes the keys of a table under the key;
// any other value keeps the structure.
template <class Record, class Part>
Field<Record> Table(const char* key, Part Record::*member, Fields<Part> fields) {
    return Field<Record>{[key, member, fields](Lua& lua, const Record& record) {
                             fields.Push(lua, record.*member);
                             lua.SetField(key, -2);
                         },
                         [key, member, fields](Lua& lua, int table, Record& record) {
                             lua.GetField(key, table);
                             if (lua.IsTable(-1)) fields.Import(lua, -1, record.*member);
                             lua.Pop(1);
                         }};
}

// What reading a list does when its key holds no table.
enum class MissingList { Keep, Clear };

// A list of structures as a table of tables at the keys 0, 1, 2 ... Reading rebuilds the list
// from default entries, up to the first key that holds no table.
template <class Record, class Entry>
Field<Record> TableList(const char* key, std::vector<Entry> Record::*member, Fields<Entry> fields,
                        MissingList whenMissing) {
    return Field<Record>{[key, member, fields](Lua& lua, const Record& record) {
                             const std::vector<Entry>& entries = record.*member;
                             lua.CreateTable(0, static_cast<int>(entries.size()));
                             for (std::size_t i = 0; i < entries.size(); ++i) {
                                 fields.Push(lua, entries[i]);
                                 lua.RawSetI(static_cast<int>(i), -2);
                             }
                             lua.SetField(key, -2);
                         },
                         [key, member, fields, whenMissing](Lua& lua, int table, Record& record) {
                             std::vector<Entry>& entries = record.*member;
                             lua.GetField(key, table);
                             if (lua.IsTable(-1)) {
                                 const int list = lua.GetTop();
                                 entries.clear();
                                 for (int i = 0;; ++i) {
                                     lua.RawGetI(i, list);
                                     const bool present = lua.IsTable(-1);
                                     if (present) fields.Import(lua, -1, entries.emplace_back());
                                     lua.Pop(1);
                                     if (!present) break;
                                 }
                             } else if (whenMissing == MissingList::Clear) {
                                 entries.clear();
                             }
                             lua.Pop(1);
                         }};
}

// Keys added to the table that a base record made under the key.
template <class Record>
Field<Record> Extend(const char* key, Fields<Record> fields) {
    return Field<Record>{[key, fields](Lua& lua, const Record& record) {
                             lua.GetField(key, -1);
                             fields.Export(lua, record);
                             lua.Pop(1);
                         },
                         [key, fields](Lua& lua, int table, Record& record) {
                             lua.GetField(key, table);
                             if (lua.IsTable(-1)) fields.Import(lua, -1, record);
                             lua.Pop(1);
                         }};
}

// A key with rules of its own, named with its record (Custom<TankDesc>(...)): push(lua, record)
// leaves the key's value on the stack; take(lua, record) reads the value on the stack top,
// whatever its type.
template <class Record, class Push, class Take>
Field<Record> Custom(const char* key, Push push, Take take) {
    return Field<Record>{[key, push](Lua& lua, const Record& record) {
                             push(lua, record);
                             lua.SetField(key, -2);
                         },
                         [key, take](Lua& lua, int table, Record& record) {
                             lua.GetField(key, table);
                             take(lua, record);
                             lua.Pop(1);
                         }};
}

} // namespace lua_fields
