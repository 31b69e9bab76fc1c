#pragma once
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/variant.hpp>

#include "Common/BaseComponents/Lua/LuaTableType.h"

class Lua;

namespace scripts {

// The nil kind.
//
// Archive form (in the generic variant only): one byte item "Value".
struct LuaNil {
    bool operator==(const LuaNil&) const { return true; }

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

// A byte array: a function's precompiled chunk as lua_dump writes it.
//
// It remembers where the chunk came from. Only a chunk that Lua::DumpFunction made in this
// process from a script's own function is ever loaded again (Lua::LoadChunk): bytes filled in
// by hand or read from a file are kept and written back unchanged, but a precompiled chunk is
// unchecked code, so they never run. The mark travels with copies; it is neither stored nor
// compared.
//
// Archive form: "Size" (bytes), then, unless empty, "Data" (the bytes as one binary object).
struct LuaByteArray {
    std::vector<char> Bytes;

    bool IsDumpedHere() const { return dumpedHere_; }

    bool operator==(const LuaByteArray& o) const { return Bytes == o.Bytes; }

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

private:
    friend class ::Lua;
    bool dumpedHere_ = false;
};

// A Lua value kept outside any Lua state: read from one state, pushed into another later,
// copied (the whole tree) and stored in archives.
//
// Archive form: "Which" (the kind), then for every kind but nil "Value": a boolean, a double,
// a wide string, a table or a byte array.
class LuaValue {
public:
    // The kind numbers, the value's "Which".
    enum Kind { Nil = 0, Boolean = 1, Number = 2, String = 3, Table = 4, Function = 5 };
    using TableType = LuaTableType<LuaValue>;

    LuaValue() = default;

    void SetNil() { value_ = LuaNil(); }
    void SetBoolean(bool value) { value_ = value; }
    void SetNumber(double value) { value_ = value; }
    void SetString(const std::wstring& value) { value_ = value; }
    // An empty table to fill.
    TableType& SetTable();
    // An empty byte array to fill with a precompiled chunk; bytes filled in this way never
    // load (LuaByteArray).
    LuaByteArray& SetFunction();

    int GetWhich() const { return value_.which(); }
    // The held value; asking for another kind throws boost::bad_get.
    bool GetBoolean() const { return boost::get<bool>(value_); }
    double GetNumber() const { return boost::get<double>(value_); }
    const std::wstring& GetString() const { return boost::get<std::wstring>(value_); }
    const TableType& GetTable() const { return boost::get<TableType>(value_); }
    TableType& GetTable() { return boost::get<TableType>(value_); }
    const LuaByteArray& GetFunction() const { return boost::get<LuaByteArray>(value_); }

    // Reads the value at the stack index. Tables are read entry by entry: number keys by their
    // integer value (those below 1 dropped), string keys into the keyed part, other keys
    // dropped, and an entry holding the table itself skipped. Functions are dumped (a native
    // one gives an empty chunk), marked as made here; userdata and threads leave the value as
    // it was. Throws
    // common::failure, leaving the value as it was, for a table that reaches one of the
    // tables holding it, a number key more than 2^20 past the numbered part read so far,
    // tables nested more than 200 deep, or more than 1,000,000 values in all (a table reached
    // twice is copied twice).
    void FromLua(Lua& lua, int index);
    // Pushes a new Lua value. A function dumped here loads again (one that no longer loads
    // pushes the load error's message); any other function bytes, at any table depth, push
    // kStoredFunctionText in their place. Returns 1.
    int Push(Lua& lua) const;

    bool operator==(const LuaValue& o) const { return value_ == o.value_; }
    bool operator!=(const LuaValue& o) const { return !(*this == o); }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

    boost::variant<LuaNil, bool, double, std::wstring, TableType, LuaByteArray> value_;
};

template <>
int LuaTableType<LuaValue>::Push(Lua& lua) const;

// The serialization library's own recursive form of a script value (no function kind), stored
// in its variant form: "which", then "value" (the nil kind as its one byte item).
using LuaVariant = boost::make_recursive_variant<LuaNil, bool, double, std::wstring,
                                                 LuaTableType<boost::recursive_variant_>>::type;

} // namespace scripts
