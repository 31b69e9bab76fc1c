#include "Common/GameComponents/Map/ObjectSet.h"

#include <algorithm>

namespace objects {

namespace {

bool ObjectSetIdBelow(const map::MapObjectPtr& object, std::int32_t id) {
    return object->Id < id;
}

bool ObjectSetIdAbove(std::int32_t id, const map::MapObjectPtr& object) {
    return id < object->Id;
}

bool ObjectSetStoresCategory(std::int32_t category) {
    return category >= 0 && category < ObjectSet::kCategoryCount - 1;
}

} // namespace

std::size_t ObjectSet::RunBegin(std::int32_t category) const {
    if (category < 0 || category >= kCategoryCount) return 0;
    return static_cast<std::size_t>(runStart_[category]);
}

std::size_t ObjectSet::RunEnd(std::int32_t category) const {
    if (category < 0 || category >= kCategoryCount - 1) return objects_.size();
    return static_cast<std::size_t>(runStart_[category + 1]);
}

std::size_t ObjectSet::FindInRun(std::int32_t category, std::int32_t id) const {
    const auto begin = objects_.begin() + static_cast<std::ptrdiff_t>(RunBegin(category));
    const auto end = objects_.begin() + static_cast<std::ptrdiff_t>(RunEnd(category));
    return static_cast<std::size_t>(std::lower_bound(begin, end, id, ObjectSetIdBelow) -
                                    objects_.begin());
}

bool ObjectSet::Insert(const map::MapObjectPtr& object) {
    const std::int32_t category = object->Category;
    if (!ObjectSetStoresCategory(category)) return false;
    const std::size_t at = FindInRun(category, object->Id);
    if (at < RunEnd(category) && objects_[at]->Id == object->Id) return false;
    objects_.insert(objects_.begin() + static_cast<std::ptrdiff_t>(at), object);
    for (std::int32_t k = category + 1; k < kCategoryCount; ++k)
        ++runStart_[k];
    byId_.insert(std::upper_bound(byId_.begin(), byId_.end(), object->Id, ObjectSetIdAbove),
                 object);
    return true;
}

bool ObjectSet::Remove(const map::MapObject& object) {
    const std::int32_t category = object.Category;
    if (!ObjectSetStoresCategory(category)) return false;
    const std::size_t at = FindInRun(category, object.Id);
    if (at >= RunEnd(category) || objects_[at].get() != &object) return false;
    objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::int32_t k = category + 1; k < kCategoryCount; ++k)
        --runStart_[k];
    // Objects of other categories may share the id.
    const auto first = std::lower_bound(byId_.begin(), byId_.end(), object.Id, ObjectSetIdBelow);
    const auto last = std::upper_bound(first, byId_.end(), object.Id, ObjectSetIdAbove);
    byId_.erase(std::find_if(
        first, last, [&](const map::MapObjectPtr& entry) { return entry.get() == &object; }));
    return true;
}

bool ObjectSet::Contains(const map::MapObject& object) const {
    if (!ObjectSetStoresCategory(object.Category)) return false;
    const std::size_t at = FindInRun(object.Category, object.Id);
    return at < RunEnd(object.Category) && objects_[at].get() == &object;
}

map::MapObjectPtr ObjectSet::GetById(std::int32_t id) const {
    if (id >= 1) {
        const auto found = std::lower_bound(byId_.begin(), byId_.end(), id, ObjectSetIdBelow);
        if (found != byId_.end() && (*found)->Id == id) return *found;
    }
    return map::GetNullObject();
}

void ObjectSet::Clear() {
    objects_.clear();
    byId_.clear();
    runStart_.fill(0);
}

void InsertById(MapObjectList& list, const map::MapObjectPtr& object) {
    const auto at = std::lower_bound(list.begin(), list.end(), object->Id, ObjectSetIdBelow);
    if (at != list.end() && (*at)->Id == object->Id) return;
    list.insert(at, object);
}

} // namespace objects
