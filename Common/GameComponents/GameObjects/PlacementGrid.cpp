#include "Common/GameComponents/GameObjects/PlacementGrid.h"

#include <algorithm>
#include <cmath>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/GameComponents/GameObjects/ObjectModel.h"
#include "Common/GameComponents/GameObjects/Transformation.h"

namespace objects {

namespace {

// The objects whose placements changed, by address only: an object may be gone by the time a
// grid reads its note, and a grid only compares the address with those of its list's objects,
// which its list holds. Past the limit the journal starts a new generation, and every grid
// reads its list afresh.
struct PlacementJournal {
    std::vector<const GameObject*> Moved;
    std::uint64_t Generation = 1;
};

constexpr std::size_t kPlacementJournalLimit = std::size_t(1) << 15;
// Lists shorter than this are walked whole: a walk costs less than the grid.
constexpr std::size_t kPlacementGridMinList = 24;
constexpr float kPlacementGridMinBucket = 8.0f;
// Buckets per object at most.
constexpr std::size_t kPlacementGridBucketsPerObject = 4;
constexpr std::int32_t kPlacementAlways = -1;

// Never destroyed: objects let go at exit still note their last changes.
PlacementJournal& Journal() {
    static PlacementJournal* const journal = new PlacementJournal;
    return *journal;
}

bool PlacementIsFinite(const math::vec3& point) {
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

// Where the target search aims at the object: its box's centre in the world.
math::vec3 PlacementAim(const GameObject& object) {
    return math::TransformCoord(object.GetBoundingBox().Origin,
                                object.CurrentState().Transformation.GetMatrix());
}

// Asks memory for the line holding the address, without waiting for it.
void PlacementPrefetchLine(const void* address) {
    __builtin_prefetch(address);
}

// Both lines a record of up to a line's size may span.
template <class Record>
void PlacementPrefetchRecord(const Record& record) {
    static_assert(sizeof(Record) <= 64, "a record of at most one line");
    PlacementPrefetchLine(&record);
    PlacementPrefetchLine(reinterpret_cast<const char*>(&record) + sizeof(Record) - 1);
}

// Asks memory at once for what the searches read of every object they are about to visit: its
// flags and category, its target cost, its model and owner; then, as those arrive, its current
// placement, its model's state and the state's damage-zone bytes. Each visit reads a few lines of
// another object; read as the visits reach them, the lines of a crowd arrive one object after the
// other. Only lines the target searches read are asked for; what is visited, and in which order,
// stays as it was.
void PlacementPrefetchVisits(const std::vector<GameObjectPtr>& list,
                             const std::vector<std::int32_t>& indices) {
    for (const std::int32_t index : indices) {
        const GameObject* object = list[static_cast<std::size_t>(index)].get();
        if (object == nullptr) continue;
        PlacementPrefetchLine(&object->GameObjectFlags);
        PlacementPrefetchLine(&object->TargetCost);
        PlacementPrefetchLine(&object->GetModel());
        PlacementPrefetchLine(&object->GetPlayer());
    }
    // These follow the lines asked for above: the kind's placement and the model's state.
    for (const std::int32_t index : indices) {
        const GameObject* object = list[static_cast<std::size_t>(index)].get();
        if (object == nullptr) continue;
        const Transformation& place = object->CurrentState().Transformation;
        PlacementPrefetchRecord(place.GetMatrix());
        PlacementPrefetchRecord(place.GetInverse());
        PlacementPrefetchLine(&object->GetModel().GetState().DamageZoneFlags);
    }
    for (const std::int32_t index : indices) {
        const GameObject* object = list[static_cast<std::size_t>(index)].get();
        if (object != nullptr)
            PlacementPrefetchLine(object->GetModel().GetState().DamageZoneFlags.data());
    }
}

// How far ahead a reading of the whole list asks memory for the objects it reads next: twice as
// far for their first lines, so that the kind's placement can be found once they have come.
constexpr std::size_t kPlacementReadAhead = 8;

// At each index of a reading of the whole list (every object's position or aim): the objects
// further on asked for.
void PlacementPrefetchAhead(const std::vector<GameObjectPtr>& list, std::size_t index) {
    const std::size_t far = index + 2 * kPlacementReadAhead;
    if (far < list.size() && list[far]) {
        PlacementPrefetchLine(&list[far]->GameObjectFlags);
        PlacementPrefetchLine(&list[far]->GetModel());
    }
    const std::size_t next = index + kPlacementReadAhead;
    if (next < list.size() && list[next])
        PlacementPrefetchRecord(list[next]->CurrentState().Transformation.GetMatrix());
}

} // namespace

void NotePlacementChanged(const GameObject& object) {
    PlacementJournal& journal = Journal();
    if (journal.Moved.size() >= kPlacementJournalLimit) {
        journal.Moved.clear();
        ++journal.Generation;
    }
    journal.Moved.push_back(&object);
}

void NoteAllPlacementsChanged() {
    PlacementJournal& journal = Journal();
    journal.Moved.clear();
    ++journal.Generation;
}

std::uint64_t NewListStamp() {
    static std::uint64_t last = 0;
    return ++last;
}

std::int32_t PlacementGrid::Column(float x) const {
    const float column = std::floor((x - minX_) / size_);
    return static_cast<std::int32_t>(std::clamp(column, 0.0f, static_cast<float>(columns_ - 1)));
}

std::int32_t PlacementGrid::Row(float z) const {
    const float row = std::floor((z - minZ_) / size_);
    return static_cast<std::int32_t>(std::clamp(row, 0.0f, static_cast<float>(rows_ - 1)));
}

std::int32_t PlacementGrid::BucketOf(float x, float z) const {
    return Row(z) * columns_ + Column(x);
}

void PlacementGrid::Read(Entry& entry, const GameObject* object) const {
    entry.Bucket = kPlacementAlways;
    if (object == nullptr) return;
    const math::vec3 position = object->GetPosition();
    // A distance that is not a number passes the searches' range tests.
    if (!PlacementIsFinite(position) || columns_ == 0) return;
    entry.X = position.x;
    entry.Z = position.z;
    entry.Bucket = BucketOf(position.x, position.z);
}

void PlacementGrid::ReadMoved(std::int32_t key, const GameObject* object) {
    Entry& entry = entries_[static_cast<std::size_t>(key)];
    Read(entry, object);
    if (aimsMeasured_ && entry.Bucket != kPlacementAlways) {
        const math::vec3 aim = PlacementAim(*object);
        if (PlacementIsFinite(aim)) {
            entry.AimReach = std::hypot(aim.x - entry.X, aim.z - entry.Z);
            aimReach_ = std::max(aimReach_, entry.AimReach);
        } else {
            entry.Bucket = kPlacementAlways;
        }
    }
    if (!entry.Moved) {
        entry.Moved = true;
        moved_.push_back(key);
    }
}

void PlacementGrid::Rebuild(const std::vector<GameObjectPtr>& list, std::uint64_t stamp) {
    const PlacementJournal& journal = Journal();
    stamp_ = stamp;
    edits_ = 0;
    generation_ = journal.Generation;
    journalRead_ = journal.Moved.size();
    moved_.clear();
    erasedMoved_ = 0;
    objectsIndexed_ = false;
    firstKey_.clear();
    sameObject_.clear();
    aimsMeasured_ = false;
    aimReach_ = 0.0f;
    const std::size_t count = list.size();
    entries_.assign(count, Entry());
    order_.Reset(count);

    // The ground the finite places span.
    columns_ = rows_ = 0;
    float minX = 0.0f;
    float minZ = 0.0f;
    float maxX = 0.0f;
    float maxZ = 0.0f;
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        PlacementPrefetchAhead(list, i);
        Entry& entry = entries_[i];
        entry.Bucket = kPlacementAlways;
        if (!list[i]) {
            entry.Erased = nulls_ == NullEntries::AreGaps;
            continue;
        }
        const math::vec3 place = list[i]->GetPosition();
        // A distance that is not a number passes the searches' range tests.
        if (!PlacementIsFinite(place)) continue;
        entry.X = place.x;
        entry.Z = place.z;
        entry.Bucket = 0;
        minX = any ? std::min(minX, place.x) : place.x;
        minZ = any ? std::min(minZ, place.z) : place.z;
        maxX = any ? std::max(maxX, place.x) : place.x;
        maxZ = any ? std::max(maxZ, place.z) : place.z;
        any = true;
    }
    const float width = maxX - minX;
    const float depth = maxZ - minZ;
    if (any && std::isfinite(width) && std::isfinite(depth)) {
        minX_ = minX;
        minZ_ = minZ;
        const double area = std::max(double(width) * depth, 1.0);
        size_ = std::max(kPlacementGridMinBucket,
                         static_cast<float>(2.0 * std::sqrt(area / double(count))));
        const double most = double(kPlacementGridBucketsPerObject * count + 16);
        while (std::floor(width / size_ + 1.0) * std::floor(depth / size_ + 1.0) > most)
            size_ *= 2.0f;
        columns_ = static_cast<std::int32_t>(width / size_) + 1;
        rows_ = static_cast<std::int32_t>(depth / size_) + 1;
    }

    // The buckets in index order, each ascending; the objects at no finite place last.
    const std::int32_t always = columns_ * rows_;
    starts_.assign(static_cast<std::size_t>(always) + 2, 0);
    for (Entry& entry : entries_) {
        if (entry.Bucket != kPlacementAlways)
            entry.Bucket = columns_ > 0 ? BucketOf(entry.X, entry.Z) : kPlacementAlways;
        ++starts_[static_cast<std::size_t>(entry.Bucket < 0 ? always : entry.Bucket) + 1];
    }
    for (std::size_t b = 1; b < starts_.size(); ++b)
        starts_[b] += starts_[b - 1];
    bucketed_.assign(count, 0);
    std::vector<std::int32_t> fill(starts_.begin(), starts_.end() - 1);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t bucket = entries_[i].Bucket < 0 ? always : entries_[i].Bucket;
        bucketed_[static_cast<std::size_t>(fill[static_cast<std::size_t>(bucket)]++)] =
            static_cast<std::int32_t>(i);
    }
}

void PlacementGrid::IndexObjects(const std::vector<GameObjectPtr>& list) {
    objectsIndexed_ = true;
    firstKey_.clear();
    firstKey_.reserve(order_.Size());
    sameObject_.assign(entries_.size(), -1);
    order_.ForEachInOrder([&](std::int32_t key, std::size_t index) {
        if (!list[index]) return;
        const auto [first, fresh] = firstKey_.try_emplace(list[index].get(), key);
        if (!fresh) {
            sameObject_[static_cast<std::size_t>(key)] = first->second;
            first->second = key;
        }
    });
}

void PlacementGrid::CatchUp(const std::vector<GameObjectPtr>& list) {
    const PlacementJournal& journal = Journal();
    if (journalRead_ == journal.Moved.size()) return;
    // After many notes (a whole tick's moves) the list is read afresh at once.
    if (journal.Moved.size() - journalRead_ > order_.Size() / 4 + 16) {
        Rebuild(list, stamp_);
        return;
    }
    if (!objectsIndexed_) IndexObjects(list);
    for (std::size_t n = journalRead_; n < journal.Moved.size(); ++n) {
        const GameObject* object = journal.Moved[n];
        const auto found = firstKey_.find(object);
        if (found == firstKey_.end()) continue;
        for (std::int32_t key = found->second; key >= 0;
             key = sameObject_[static_cast<std::size_t>(key)])
            if (!entries_[static_cast<std::size_t>(key)].Erased) ReadMoved(key, object);
    }
    journalRead_ = journal.Moved.size();
    // Many moved entries make every answer long: the buckets are read afresh.
    if (moved_.size() - erasedMoved_ > order_.Size() / 4 + 16) Rebuild(list, stamp_);
}

bool PlacementGrid::FollowsEdit(std::uint64_t before, std::size_t count) const {
    // Past a quarter of the list's worth of edits reading it again costs less.
    return stamp_ == before && generation_ == Journal().Generation && order_.Size() == count &&
           columns_ > 0 && edits_ <= count / 4 + 16;
}

void PlacementGrid::ListInserted(const std::vector<GameObjectPtr>& list, std::size_t index,
                                 std::uint64_t before, std::uint64_t after) {
    if (index >= list.size() || !FollowsEdit(before, list.size() - 1)) return;
    const std::int32_t key = order_.Insert(index);
    entries_.emplace_back();
    const GameObject* object = list[index].get();
    if (objectsIndexed_) {
        sameObject_.push_back(-1);
        if (object != nullptr) {
            const auto [first, fresh] = firstKey_.try_emplace(object, key);
            if (!fresh) {
                sameObject_[static_cast<std::size_t>(key)] = first->second;
                first->second = key;
            }
        }
    }
    // Visited through the moved entries until the list is read again.
    ReadMoved(key, object);
    if (object == nullptr && nulls_ == NullEntries::AreGaps) Forget(key, nullptr);
    stamp_ = after;
    ++edits_;
}

void PlacementGrid::ListErased(const std::vector<GameObjectPtr>& list, std::size_t index,
                               const GameObject* erased, std::uint64_t before,
                               std::uint64_t after) {
    if (index > list.size() || !FollowsEdit(before, list.size() + 1)) return;
    Forget(order_.Erase(index), erased);
    stamp_ = after;
    ++edits_;
}

void PlacementGrid::ListEmptied(const std::vector<GameObjectPtr>& list, std::size_t index,
                                const GameObject* emptied, std::uint64_t before,
                                std::uint64_t after) {
    if (index >= list.size() || !FollowsEdit(before, list.size())) return;
    Forget(order_.KeyAt(index), emptied);
    stamp_ = after;
    ++edits_;
}

void PlacementGrid::ListPacked(const std::vector<GameObjectPtr>& list,
                               const std::vector<std::size_t>& gaps, std::uint64_t before,
                               std::uint64_t after) {
    if (!FollowsEdit(before, list.size() + gaps.size())) return;
    for (const std::size_t index : gaps)
        Forget(order_.Erase(index), nullptr);
    stamp_ = after;
}

void PlacementGrid::Forget(std::int32_t key, const GameObject* object) {
    // Skipped wherever it is kept, in its bucket or among the moved ones.
    Entry& entry = entries_[static_cast<std::size_t>(key)];
    if (entry.Erased) return;
    entry.Erased = true;
    if (entry.Moved) ++erasedMoved_;
    const auto first =
        objectsIndexed_ && object != nullptr ? firstKey_.find(object) : firstKey_.end();
    if (first != firstKey_.end()) {
        // Out of the chain of its object's keys.
        const std::int32_t next = sameObject_[static_cast<std::size_t>(key)];
        if (first->second == key) {
            if (next >= 0)
                first->second = next;
            else
                firstKey_.erase(first);
        } else {
            for (std::int32_t link = first->second; link >= 0;
                 link = sameObject_[static_cast<std::size_t>(link)]) {
                if (sameObject_[static_cast<std::size_t>(link)] == key) {
                    sameObject_[static_cast<std::size_t>(link)] = next;
                    break;
                }
            }
        }
    }
}

void PlacementGrid::MeasureAims(const std::vector<GameObjectPtr>& list) {
    aimsMeasured_ = true;
    aimReach_ = 0.0f;
    order_.ForEachInOrder([&](std::int32_t key, std::size_t index) {
        PlacementPrefetchAhead(list, index);
        Entry& entry = entries_[static_cast<std::size_t>(key)];
        if (entry.Bucket == kPlacementAlways || entry.Erased) return;
        const math::vec3 aim = PlacementAim(*list[index]);
        if (PlacementIsFinite(aim)) {
            entry.AimReach = std::hypot(aim.x - entry.X, aim.z - entry.Z);
            aimReach_ = std::max(aimReach_, entry.AimReach);
            return;
        }
        // Found by every search, wherever its position is.
        entry.Bucket = kPlacementAlways;
        if (!entry.Moved) {
            entry.Moved = true;
            moved_.push_back(key);
        }
    });
}

bool PlacementGrid::Collect(const std::vector<GameObjectPtr>& list, std::uint64_t stamp,
                            const math::vec3& centre, float radius, bool aims,
                            std::vector<std::int32_t>& out) {
    if (list.size() < kPlacementGridMinList || !PlacementIsFinite(centre) || !std::isfinite(radius))
        return false;
    if (stamp != stamp_ || Journal().Generation != generation_ || order_.Size() != list.size()) {
        Rebuild(list, stamp);
    } else {
        CatchUp(list);
    }
    if (columns_ == 0) return false;
    if (aims && !aimsMeasured_) MeasureAims(list);
    float reach = std::fabs(radius) + (aims ? aimReach_ : 0.0f);
    // Beyond the rounding of the searches' own distances.
    reach += 0.5f + 1.0e-3f * reach + 1.0e-5f * (std::fabs(centre.x) + std::fabs(centre.z));
    if (!std::isfinite(reach)) return false;
    const std::int32_t c0 = Column(centre.x - reach);
    const std::int32_t c1 = Column(centre.x + reach);
    const std::int32_t r0 = Row(centre.z - reach);
    const std::int32_t r1 = Row(centre.z + reach);
    if (2 * std::int64_t(c1 - c0 + 1) * (r1 - r0 + 1) > std::int64_t(columns_) * rows_)
        return false;
    out.clear();
    // The objects of the buckets whose places lie within the reach, on the entries alone.
    const double reachSquared = double(reach) * reach;
    const auto near = [&](const Entry& entry) {
        const double dx = double(entry.X) - centre.x;
        const double dz = double(entry.Z) - centre.z;
        return dx * dx + dz * dz <= reachSquared;
    };
    const auto take = [&](std::int32_t bucket, bool always) {
        const std::size_t b = static_cast<std::size_t>(bucket);
        for (std::int32_t k = starts_[b]; k < starts_[b + 1]; ++k) {
            const std::int32_t key = bucketed_[static_cast<std::size_t>(k)];
            const Entry& entry = entries_[static_cast<std::size_t>(key)];
            if (!entry.Moved && !entry.Erased && (always || near(entry))) out.push_back(key);
        }
    };
    for (std::int32_t row = r0; row <= r1; ++row)
        for (std::int32_t column = c0; column <= c1; ++column)
            take(row * columns_ + column, false);
    take(columns_ * rows_, true);
    for (const std::int32_t key : moved_) {
        const Entry& entry = entries_[static_cast<std::size_t>(key)];
        if (!entry.Erased && (entry.Bucket == kPlacementAlways || near(entry))) out.push_back(key);
    }
    if (order_.IsEdited())
        for (std::int32_t& key : out)
            key = static_cast<std::int32_t>(order_.IndexOf(key));
    std::sort(out.begin(), out.end());
    PlacementPrefetchVisits(list, out);
    return true;
}

} // namespace objects
