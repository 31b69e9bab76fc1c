#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Common/GameComponents/GameObjects/GameObject.h"

namespace objects {

// Lists of counted objects kept sorted by id.

// The first place whose object's id is not less than the id.
template <class Iterator>
Iterator LowerBoundById(Iterator first, Iterator last, std::int32_t id) {
    return std::lower_bound(first, last, id,
                            [](const auto& object, std::int32_t key) { return object->Id < key; });
}

// Inserts the object at its place unless an object of that id is listed; true when inserted.
template <class Pointer>
bool InsertById(std::vector<Pointer>& list, const Pointer& object) {
    // Objects mostly come in rising ids, as they are made or read: such a one goes to the end
    // without a search through the list.
    if (list.empty() || list.back()->Id < object->Id) {
        list.push_back(object);
        return true;
    }
    const auto place = LowerBoundById(list.begin(), list.end(), object->Id);
    if (place != list.end() && (*place)->Id == object->Id) return false;
    list.insert(place, object);
    return true;
}

} // namespace objects
