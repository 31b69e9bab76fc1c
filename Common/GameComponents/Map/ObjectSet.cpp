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

std::size_t ObjectSet::InsertAll(const MapObjectList& objects) {
    // The entries held first, then the new ones in order: the first of a category and id stays,
    // and among equal ids the id order keeps that order, as one-by-one insertion does.
    MapObjectList all = byId_;
    const std::size_t held = all.size();
    for (const map::MapObjectPtr& object : objects)
        if (ObjectSetStoresCategory(object->Category)) all.push_back(object);
    std::vector<std::size_t> order(all.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto byRun = [&](std::size_t a, std::size_t b) {
        if (all[a]->Category != all[b]->Category) return all[a]->Category < all[b]->Category;
        return all[a]->Id < all[b]->Id;
    };
    std::stable_sort(order.begin(), order.end(), byRun);
    std::vector<bool> kept(all.size(), false);
    MapObjectList runs;
    runs.reserve(all.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && !byRun(order[i - 1], order[i])) continue;
        kept[order[i]] = true;
        runs.push_back(all[order[i]]);
    }
    MapObjectList byId;
    byId.reserve(runs.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        if (kept[i]) byId.push_back(all[i]);
    std::stable_sort(
        byId.begin(), byId.end(),
        [](const map::MapObjectPtr& a, const map::MapObjectPtr& b) { return a->Id < b->Id; });
    for (std::int32_t k = 0; k < kCategoryCount; ++k) {
        runStart_[k] =
            static_cast<std::int32_t>(std::partition_point(runs.begin(), runs.end(),
                                                           [k](const map::MapObjectPtr& object) {
                                                               return object->Category < k;
                                                           }) -
                                      runs.begin());
    }
    const std::size_t inserted = runs.size() - held;
    objects_.swap(runs);
    byId_.swap(byId);
    return inserted;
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
