#include "Common/GameComponents/Map/ObjectSet.h"

#include <algorithm>
#include <array>
#include <utility>

namespace objects {

namespace {

// From this many objects on, a set keeps room behind its runs.
constexpr std::size_t kObjectSetRoomFrom = 32;

// Whether so many of a list's entries are empty that packing it costs less than skipping them:
// a third, so that packing is paid by as many removals as it moves entries, at most twice over.
bool ObjectSetWorthPacking(std::size_t empty, std::size_t entries) {
    return empty > 8 && 3 * empty > entries;
}

bool ObjectSetIdBelow(const map::MapObjectPtr& object, std::int32_t id) {
    return object->Id < id;
}

bool ObjectSetStoresCategory(std::int32_t category) {
    return category >= 0 && category < ObjectSet::kCategoryCount - 1;
}

bool ObjectSetIdLess(const map::MapObjectPtr& a, const map::MapObjectPtr& b) {
    return a->Id < b->Id;
}

// The positions of the objects (of stored categories) by category, in list order within each:
// a stable sort by category in one pass.
std::vector<std::size_t> ObjectSetOrderByCategory(const MapObjectList& objects) {
    std::array<std::size_t, ObjectSet::kCategoryCount> start{};
    for (const map::MapObjectPtr& object : objects)
        ++start[static_cast<std::size_t>(object->Category) + 1];
    for (std::size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    std::vector<std::size_t> order(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        order[start[static_cast<std::size_t>(objects[i]->Category)]++] = i;
    return order;
}

} // namespace

std::size_t ObjectSet::FindInRun(std::int32_t category, std::int32_t id) const {
    const auto first = slots_.begin() + static_cast<std::ptrdiff_t>(begin_[category]);
    const auto last = slots_.begin() + static_cast<std::ptrdiff_t>(end_[category]);
    return static_cast<std::size_t>(
        std::lower_bound(first, last, id,
                         [](const Slot& slot, std::int32_t key) { return slot.Id < key; }) -
        slots_.begin());
}

void ObjectSet::MakeRoom(std::int32_t category) {
    if (GetSize() + 1 < kObjectSetRoomFrom) {
        // A small set stays packed: the later runs move up by one.
        const std::size_t from = RoomEnd(category);
        slots_.emplace_back();
        std::move_backward(slots_.begin() + static_cast<std::ptrdiff_t>(from), slots_.end() - 1,
                           slots_.end());
        for (std::int32_t k = category + 1; k < kStoredCategories; ++k) {
            ++begin_[k];
            ++end_[k];
        }
        return;
    }
    // Laid out afresh: every run keeps its room, the full one gets half its size more, so that
    // a run growing one by one is laid out again only each time it has grown by half.
    std::vector<Slot> laid;
    Bounds begin{};
    Bounds end{};
    std::size_t at = 0;
    for (std::int32_t k = 0; k < kStoredCategories; ++k) {
        const std::size_t size = end_[k] - begin_[k];
        std::size_t room = RoomEnd(k) - begin_[k];
        if (k == category) room = size + std::max<std::size_t>(8, size / 2);
        begin[k] = static_cast<std::uint32_t>(at);
        end[k] = static_cast<std::uint32_t>(at + size);
        at += room;
    }
    laid.resize(at);
    for (std::int32_t k = 0; k < kStoredCategories; ++k)
        std::move(slots_.begin() + static_cast<std::ptrdiff_t>(begin_[k]),
                  slots_.begin() + static_cast<std::ptrdiff_t>(end_[k]),
                  laid.begin() + static_cast<std::ptrdiff_t>(begin[k]));
    slots_.swap(laid);
    begin_ = begin;
    end_ = end;
}

std::int32_t ObjectSet::GetRunStart(std::int32_t category) const {
    std::size_t start = 0;
    for (std::int32_t k = 0; k < category && k < kStoredCategories; ++k)
        start += live_[k];
    return static_cast<std::int32_t>(start);
}

void ObjectSet::PackRun(std::int32_t category) {
    const auto first = slots_.begin() + static_cast<std::ptrdiff_t>(begin_[category]);
    const auto last = slots_.begin() + static_cast<std::ptrdiff_t>(end_[category]);
    const auto packed = std::remove_if(first, last, [](const Slot& slot) { return !slot.Object; });
    std::fill(packed, last, Slot());
    end_[category] = begin_[category] + live_[category];
}

void ObjectSet::PackById() const {
    if (emptyById_ == 0) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < byId_.size(); ++i) {
        if (!byId_[i]) continue;
        byIdKeys_[kept] = byIdKeys_[i];
        byId_[kept++] = std::move(byId_[i]);
    }
    byId_.resize(kept);
    byIdKeys_.resize(kept);
    emptyById_ = 0;
}

const MapObjectList& ObjectSet::GetObjectsById() const {
    PackById();
    return byId_;
}

const MapObjectList& ObjectSet::GetObjects() const {
    if (!objectsStale_) return objects_;
    objects_.clear();
    objects_.reserve(GetSize());
    ForEachInCategories(kAllCategories, kAllCategories,
                        [this](map::MapObject& object) { objects_.emplace_back(&object); });
    objectsStale_ = false;
    return objects_;
}

void ObjectSet::MarkChanged() {
    // The copy lets go of its references at once: a removed object must not outlive its set.
    if (objectsStale_) return;
    objects_.clear();
    objectsStale_ = true;
}

bool ObjectSet::Insert(const map::MapObjectPtr& object) {
    const std::int32_t category = object->Category;
    if (!ObjectSetStoresCategory(category)) return false;
    const std::int32_t id = object->Id;
    std::size_t at = FindInRun(category, id);
    if (at < end_[category] && slots_[at].Id == id) {
        if (slots_[at].Object) return false;
        // Back where it was, or another object of the id that left.
        slots_[at].Object = object;
    } else if (at > begin_[category] && !slots_[at - 1].Object) {
        // An emptied slot just before keeps the run in id order.
        slots_[at - 1] = Slot{id, object};
    } else {
        InsertSlot(category, at, Slot{id, object});
    }
    ++live_[category];
    // After the entries of an equal id: the earlier insertion stays first.
    const auto key = std::upper_bound(byIdKeys_.begin(), byIdKeys_.end(), id);
    const std::size_t place = static_cast<std::size_t>(key - byIdKeys_.begin());
    if (place > 0 && !byId_[place - 1]) {
        // The emptied entry just before: still in id order.
        byIdKeys_[place - 1] = id;
        byId_[place - 1] = object;
        --emptyById_;
    } else {
        byId_.insert(byId_.begin() + static_cast<std::ptrdiff_t>(place), object);
        byIdKeys_.insert(key, id);
    }
    MarkChanged();
    return true;
}

void ObjectSet::InsertSlot(std::int32_t category, std::size_t at, Slot slot) {
    if (end_[category] == RoomEnd(category) &&
        live_[category] < end_[category] - begin_[category]) {
        // Packing frees room, and moves the insertion point with the slots before it.
        const auto first = slots_.begin() + static_cast<std::ptrdiff_t>(begin_[category]);
        at -= static_cast<std::size_t>(
            std::count_if(first, slots_.begin() + static_cast<std::ptrdiff_t>(at),
                          [](const Slot& held) { return !held.Object; }));
        PackRun(category);
    }
    if (end_[category] == RoomEnd(category)) {
        const std::size_t offset = at - begin_[category];
        MakeRoom(category);
        at = begin_[category] + offset;
    }
    const auto place = slots_.begin() + static_cast<std::ptrdiff_t>(at);
    std::move_backward(place, slots_.begin() + static_cast<std::ptrdiff_t>(end_[category]),
                       slots_.begin() + static_cast<std::ptrdiff_t>(end_[category] + 1));
    *place = std::move(slot);
    ++end_[category];
}

std::size_t ObjectSet::InsertAll(const MapObjectList& objects) {
    // The entries held first, then the new ones in order: the first of a category and id stays,
    // and among equal ids the id order keeps that order, as one-by-one insertion does.
    PackById();
    MapObjectList all = byId_;
    const std::size_t held = all.size();
    for (const map::MapObjectPtr& object : objects)
        if (ObjectSetStoresCategory(object->Category)) all.push_back(object);
    const auto byRun = [&](std::size_t a, std::size_t b) {
        if (all[a]->Category != all[b]->Category) return all[a]->Category < all[b]->Category;
        return all[a]->Id < all[b]->Id;
    };
    // A loaded list comes in id order (and a fresh set holds nothing): then the runs are the
    // objects of each category in list order, and the list is its own id order.
    const bool inIdOrder = std::is_sorted(all.begin(), all.end(), ObjectSetIdLess);
    std::vector<std::size_t> order;
    if (inIdOrder) {
        order = ObjectSetOrderByCategory(all);
    } else {
        order.resize(all.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), byRun);
    }
    std::vector<bool> kept(all.size(), false);
    std::vector<Slot> slots;
    slots.reserve(all.size());
    Bounds begin{};
    Bounds end{};
    std::int32_t run = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && !byRun(order[i - 1], order[i])) continue;
        kept[order[i]] = true;
        const map::MapObjectPtr& object = all[order[i]];
        for (; run <= object->Category; ++run)
            begin[run] = end[run] = static_cast<std::uint32_t>(slots.size());
        slots.push_back(Slot{object->Id, object});
        ++end[object->Category];
    }
    for (; run < kStoredCategories; ++run)
        begin[run] = end[run] = static_cast<std::uint32_t>(slots.size());
    MapObjectList byId;
    byId.reserve(slots.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        if (kept[i]) byId.push_back(all[i]);
    if (!inIdOrder) std::stable_sort(byId.begin(), byId.end(), ObjectSetIdLess);
    byIdKeys_.clear();
    byIdKeys_.reserve(byId.size());
    for (const map::MapObjectPtr& object : byId)
        byIdKeys_.push_back(object->Id);
    const std::size_t inserted = slots.size() - held;
    slots_.swap(slots);
    begin_ = begin;
    end_ = end;
    for (std::int32_t k = 0; k < kStoredCategories; ++k)
        live_[k] = end_[k] - begin_[k];
    byId_.swap(byId);
    MarkChanged();
    return inserted;
}

bool ObjectSet::Remove(const map::MapObject& object) {
    const std::int32_t category = object.Category;
    if (!ObjectSetStoresCategory(category)) return false;
    const std::size_t at = FindInRun(category, object.Id);
    if (at >= end_[category] || slots_[at].Object.get() != &object) return false;
    // The set lets go of the object at once, as an erasure did.
    slots_[at].Object.reset();
    --live_[category];
    // Emptied slots at the run's end are free room again.
    while (end_[category] > begin_[category] && !slots_[end_[category] - 1u].Object)
        slots_[--end_[category]] = Slot();
    if (ObjectSetWorthPacking(end_[category] - begin_[category] - live_[category],
                              end_[category] - begin_[category]))
        PackRun(category);
    // Objects of other categories may share the id.
    const auto first = std::lower_bound(byIdKeys_.begin(), byIdKeys_.end(), object.Id);
    std::size_t entry = static_cast<std::size_t>(first - byIdKeys_.begin());
    while (byId_[entry].get() != &object)
        ++entry;
    byId_[entry].reset();
    ++emptyById_;
    while (!byId_.empty() && !byId_.back()) {
        byId_.pop_back();
        byIdKeys_.pop_back();
        --emptyById_;
    }
    if (ObjectSetWorthPacking(emptyById_, byId_.size())) PackById();
    MarkChanged();
    return true;
}

bool ObjectSet::Contains(const map::MapObject& object) const {
    if (!ObjectSetStoresCategory(object.Category)) return false;
    const std::size_t at = FindInRun(object.Category, object.Id);
    return at < end_[object.Category] && slots_[at].Object.get() == &object;
}

map::MapObjectPtr ObjectSet::GetById(std::int32_t id) const {
    if (id >= 1) {
        // The first object of the id still held.
        for (auto found = std::lower_bound(byIdKeys_.begin(), byIdKeys_.end(), id);
             found != byIdKeys_.end() && *found == id; ++found)
            if (const map::MapObjectPtr& object = byId_[found - byIdKeys_.begin()]) return object;
    }
    return map::GetNullObject();
}

void ObjectSet::Clear() {
    slots_.clear();
    begin_.fill(0);
    end_.fill(0);
    live_.fill(0);
    byId_.clear();
    byIdKeys_.clear();
    emptyById_ = 0;
    objects_.clear();
    objectsStale_ = false;
}

void InsertById(MapObjectList& list, const map::MapObjectPtr& object) {
    const auto at = std::lower_bound(list.begin(), list.end(), object->Id, ObjectSetIdBelow);
    if (at != list.end() && (*at)->Id == object->Id) return;
    list.insert(at, object);
}

} // namespace objects
