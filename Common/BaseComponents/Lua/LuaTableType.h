#pragma once
#include <string>
#include <vector>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Common/Exception.h"

class Lua;

namespace scripts {

// A Lua table kept outside Lua: a numbered part (element i holds key i + 1) and a keyed part
// of string keys in the order they were first added. Keyed lookup is a linear search: these
// tables are small (script data of missions and events).
//
// Archive form: "Numbered" (a collection of values), "Keyed" (a collection of pairs "Key",
// "Value").
template <class V>
class LuaTableType {
public:
    struct KeyValuePair {
        std::wstring Key;
        V Value;

        bool operator==(const KeyValuePair& o) const { return Key == o.Key && Value == o.Value; }

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    class incorrect_index : public common::exception {
    public:
        incorrect_index() : common::exception(L"Incorrect index") {}
    };

    // The value of key index; an index past the numbered part grows it with nils. An index
    // below 1 throws incorrect_index.
    V& GetNumbered(int index) {
        if (index <= 0) throw incorrect_index();
        if (static_cast<std::size_t>(index) > Numbered.size()) Numbered.resize(index);
        return Numbered[index - 1];
    }

    // The value under key; a new key is added with a nil value.
    V& GetKeyed(const std::wstring& key) {
        for (KeyValuePair& pair : Keyed) {
            if (pair.Key == key) return pair.Value;
        }
        Keyed.push_back(KeyValuePair{key, V()});
        return Keyed.back().Value;
    }

    // Pushes a new Lua table of the same entries; returns 1.
    int Push(Lua& lua) const;

    bool operator==(const LuaTableType& o) const {
        return Numbered == o.Numbered && Keyed == o.Keyed;
    }

    std::vector<V> Numbered;
    std::vector<KeyValuePair> Keyed;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace scripts
