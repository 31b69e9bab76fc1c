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
    const auto place = LowerBoundById(list.begin(), list.end(), object->Id);
    if (place != list.end() && (*place)->Id == object->Id) return false;
    list.insert(place, object);
    return true;
}

// The place of the object itself among those of its id; the end when it is not listed.
template <class Pointer, class Object>
auto FindById(const std::vector<Pointer>& list, const Object& object) {
    auto place = LowerBoundById(list.begin(), list.end(), object.Id);
    while (place != list.end() && (*place)->Id == object.Id && place->get() != &object)
        ++place;
    return place != list.end() && place->get() == &object ? place : list.end();
}

template <class Pointer, class Object>
bool ContainsById(const std::vector<Pointer>& list, const Object& object) {
    return FindById(list, object) != list.end();
}

// Takes the object's entry out; false when it was not listed.
template <class Pointer, class Object>
bool EraseById(std::vector<Pointer>& list, const Object& object) {
    const auto place = FindById(list, object);
    if (place == list.end()) return false;
    list.erase(place);
    return true;
}

} // namespace objects
