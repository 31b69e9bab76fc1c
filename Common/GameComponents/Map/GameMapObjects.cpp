// The object index of the map: the all-objects and fogged sets, the object leaves, the fogged
// buckets, the queues of objects coming and going, and the queries over them.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/ObjectCategories.h"

namespace map {

namespace {

// Half height of a query box "at any height": large enough for every object, small enough
// that the box tests stay finite.
constexpr float kObjectMapAnyHalfHeight = 1.0e7f;
constexpr std::size_t kObjectMapReservedResults = 16;
// Results up to this many are sorted in place.
constexpr std::size_t kObjectMapInsertionSortUpTo = 32;
// Object leaves RefreshObjectLeaves examines per call.
constexpr int kObjectMapLeavesPerRefresh = 5;

math::box ObjectMapAnyHeight(const math::box& box) {
    return math::box({box.Origin.x, 0.0f, box.Origin.z},
                     {box.Size.x, kObjectMapAnyHalfHeight, box.Size.z});
}

math::box ObjectMapWorldBox(const MapObject& object, const math::mat4x4& placement) {
    return math::box::Transform(object.GetBoundingBox(), placement);
}

// Objects in the fog leave the cells alone, ruins aside.
bool ObjectMapCoversCells(const MapObject& object) {
    return !object.IsFogged() || object.GetLeafId() == descs::kRuinLeaf;
}

// Sorts the entries from start on by id, stably, and keeps the first of each id: what
// inserting them one by one into a list sorted by id gives, without moving the list each time.
void ObjectMapSortById(GameMap::ObjectList& out, std::size_t start) {
    const auto first = out.begin() + static_cast<std::ptrdiff_t>(start);
    const auto byId = [](const MapObjectPtr& a, const MapObjectPtr& b) { return a->Id < b->Id; };
    if (out.size() - start <= kObjectMapInsertionSortUpTo) {
        for (auto next = first; next != out.end(); ++next)
            for (auto at = next; at != first && byId(*at, *(at - 1)); --at)
                std::iter_swap(at, at - 1);
    } else {
        std::stable_sort(first, out.end(), byId);
    }
    out.erase(
        std::unique(first, out.end(),
                    [](const MapObjectPtr& a, const MapObjectPtr& b) { return a->Id == b->Id; }),
        out.end());
}

void ObjectMapStartResults(GameMap::ObjectList& out) {
    out.clear();
    out.reserve(kObjectMapReservedResults);
}

// Added to the ground rectangle of every query over the fogged buckets: beyond the tolerance of
// the object tests and the rounding of world boxes far from the centre.
constexpr float kObjectMapFoggedMargin = 0.1f;
// Fogged objects a query usually meets.
constexpr std::size_t kObjectMapReservedFogged = 32;

// Where a fogged object lies on the ground at a placement: its world box, and for a unit also
// its bounding sphere, both where it is now and around the placement: the moving update moves
// the sphere to where the unit went only after the move.
GroundRect ObjectMapFoggedRect(const MapObject& object, const math::mat4x4& placement) {
    GroundRect rect = GroundRect::Of(ObjectMapWorldBox(object, placement));
    math::vec3 centre;
    float radius = 0.0f;
    if (object.GetBoundingSphere(centre, radius)) {
        radius = std::fabs(radius);
        const math::vec3 at = placement.GetTranslation();
        rect.Include(at.x, at.z, radius);
        rect.Include(centre.x, centre.z, radius);
    }
    return rect;
}

GroundRect ObjectMapSphereRect(const math::vec3& centre, float radius) {
    GroundRect rect{centre.x, centre.z, centre.x, centre.z};
    rect.Grow(std::fabs(radius) + kObjectMapFoggedMargin);
    return rect;
}

GroundRect ObjectMapBoxRect(const math::box& box) {
    GroundRect rect = GroundRect::Of(box);
    rect.Grow(kObjectMapFoggedMargin);
    return rect;
}

// A queued object that stays on the map: added, not yet gone for good, and not carried (flying
// ones aside). A dead one that is not dying is a body still playing out its death there: a
// member killed at its seat comes out dead.
bool ObjectMapStaysIndexed(const MapObject& object, bool added) {
    return added && !(object.GameObjectFlags & objects::object_flags::kDying) &&
           (object.GetHolderObject() == nullptr ||
            (object.GameObjectFlags & objects::object_flags::kAir));
}

// The lists a query fills on the way, kept from one query to the next so that a query
// allocates nothing once they have grown. A query asked while another holds them (a test that
// asks the map again) takes lists of its own.
thread_local GameMap::ObjectTree::LeafList gObjectMapLeaves;
thread_local FoggedBuckets::EntryList gObjectMapFogged;

template <class List>
class ObjectMapScratch {
public:
    explicit ObjectMapScratch(List& home) : home_(home), list_(std::move(home)) {}
    ObjectMapScratch(const ObjectMapScratch&) = delete;
    ObjectMapScratch& operator=(const ObjectMapScratch&) = delete;
    ~ObjectMapScratch() { home_ = std::move(list_); }
    List& Get() { return list_; }

private:
    List& home_;
    List list_;
};

using ObjectMapLeaves = ObjectMapScratch<GameMap::ObjectTree::LeafList>;

// Asks memory for an object the query is about to test: a search tests objects scattered over
// the heap, and asking for all of them first lets their reads overlap.
void ObjectMapPrefetch(const MapObject& object) {
    __builtin_prefetch(&object);
}

} // namespace

void GameMap::AddObject(const MapObjectPtr& object) {
    addedObjects_.push_back(object);
    SetFlags(MapObjectsAdded);
}

void GameMap::RemoveObject(const MapObjectPtr& object) {
    object->GameObjectFlags |= objects::object_flags::kRemoved;
    removedObjects_.push_back(object);
    SetFlags(MapObjectsRemoved);
}

void GameMap::ApplyObjectQueues() {
    // The queues let go of their references only when the objects are in place.
    ObjectList added;
    ObjectList removed;
    added.swap(addedObjects_);
    removed.swap(removedObjects_);
    ClearFlags(MapObjectsAdded | MapObjectsRemoved);
    if (added.empty() && removed.empty()) return;

    struct Queued {
        MapObjectPtr object;
        bool added;
    };
    std::vector<Queued> queued;
    queued.reserve(added.size() + removed.size());
    for (const MapObjectPtr& object : added)
        queued.push_back({object, true});
    for (const MapObjectPtr& object : removed)
        queued.push_back({object, false});
    // Each object once, by id; added wins over removed.
    std::sort(queued.begin(), queued.end(), [](const Queued& a, const Queued& b) {
        if (a.object->Id != b.object->Id) return a.object->Id < b.object->Id;
        if (a.object != b.object) return a.object.get() < b.object.get();
        return a.added && !b.added;
    });
    queued.erase(std::unique(queued.begin(), queued.end(),
                             [](const Queued& a, const Queued& b) { return a.object == b.object; }),
                 queued.end());

    // Out first, so that an object that came back is indexed afresh where it now stands.
    std::vector<math::box> cellBoxes;
    for (const Queued& entry : queued) {
        MapObject& object = *entry.object;
        if (!allObjects_.Contains(object)) continue;
        // Leaves update the cells themselves; fogged ruins and supplies leave them here.
        if (object.IsFogged() && CountsInCells(object))
            cellBoxes.push_back(ObjectMapWorldBox(object, object.GetCurrentMatrix()));
        TakeOutOfIndex(object);
    }
    for (const Queued& entry : queued) {
        MapObject& object = *entry.object;
        if (!ObjectMapStaysIndexed(object, entry.added)) continue;
        object.GameObjectFlags &= ~objects::object_flags::kRemoved;
        RegisterObject(entry.object);
        if (CountsInCells(object))
            cellBoxes.push_back(ObjectMapWorldBox(object, object.GetCurrentMatrix()));
    }
    for (const math::box& box : cellBoxes)
        UpdateCellsFromObjects(box);
    SetFlags(MapStaticListsStale | MapDynamicListsStale);
}

void GameMap::RegisterObjects(const ObjectList& objects) {
    allObjects_.Clear();
    allObjects_.InsertAll(objects);
    ObjectList fogged;
    fogged.reserve(objects.size());
    for (const MapObjectPtr& object : objects) {
        if (object->IsFogged()) {
            fogged.push_back(object);
        } else {
            AddToObjectLeaves(object);
        }
    }
    const bool tookAll = foggedObjects_.InsertAll(fogged) == fogged.size();
    // Only the objects the set took: a second one of a category and id stays out of both.
    foggedBuckets_.Reserve(fogged.size());
    for (const MapObjectPtr& object : fogged)
        if (tookAll || foggedObjects_.Contains(*object))
            foggedBuckets_.Place(*object, ObjectMapFoggedRect(*object, object->GetCurrentMatrix()));
}

void GameMap::RebucketFoggedObjects() {
    for (const MapObjectPtr& object : foggedObjects_.GetObjects())
        foggedBuckets_.Place(*object, ObjectMapFoggedRect(*object, object->GetCurrentMatrix()));
}

void GameMap::RegisterObject(const MapObjectPtr& object) {
    allObjects_.Insert(object);
    if (object->IsFogged()) {
        if (foggedObjects_.Insert(object))
            foggedBuckets_.Place(*object, ObjectMapFoggedRect(*object, object->GetCurrentMatrix()));
        return;
    }
    AddToObjectLeaves(object);
}

void GameMap::AddToObjectLeaves(const MapObjectPtr& object) {
    InsertIntoObjectLeaves(object, ObjectMapWorldBox(*object, object->GetCurrentMatrix()));
}

void GameMap::UnregisterObject(MapObject& object) {
    // The sets may hold the last references.
    const MapObjectPtr keep(&object);
    object.Deactivate();
    TakeOutOfIndex(object);
    SetFlags(object.IsFogged() ? MapDynamicListsStale : MapStaticListsStale);
}

void GameMap::TakeOutOfIndex(MapObject& object) {
    const MapObjectPtr keep(&object);
    if (object.IsFogged()) {
        foggedObjects_.Remove(object);
        foggedBuckets_.Remove(object);
    } else {
        RemoveFromObjectLeaves(object);
    }
    allObjects_.Remove(object);
}

void GameMap::RemoveFromObjectLeaves(MapObject& object) {
    const math::box world = ObjectMapWorldBox(object, object.GetCurrentMatrix());
    ObjectMapLeaves scratch(gObjectMapLeaves);
    ObjectTree::LeafList& leaves = scratch.Get();
    objectTree_.QueryBox(ObjectMapAnyHeight(world), leaves);
    for (ObjectLeaf* leaf : leaves) {
        leaf->Objects.Remove(object);
        NoteObjectLeafKinds(*leaf);
    }
    if (ObjectMapCoversCells(object)) UpdateCellsFromObjects(world);
}

void GameMap::InsertIntoObjectLeaves(const MapObjectPtr& object, const math::box& world) {
    ObjectMapLeaves scratch(gObjectMapLeaves);
    ObjectTree::LeafList& leaves = scratch.Get();
    objectTree_.QueryBox(ObjectMapAnyHeight(world), leaves);
    for (ObjectLeaf* leaf : leaves) {
        if (leaf->Insert(object, world.Origin.y - world.Size.y, world.Origin.y + world.Size.y))
            objectTree_.PropagateHeight(objectTree_.GetFirstLeaf() +
                                        objectTree_.GetLeafIndex(*leaf));
        NoteObjectLeafKinds(*leaf);
    }
}

void GameMap::NoteObjectLeafKinds(const ObjectLeaf& leaf) {
    const auto index = static_cast<std::size_t>(objectTree_.GetLeafIndex(leaf));
    if (index < objectLeafKinds_.size()) objectLeafKinds_[index] = leaf.Objects.GetCategoryBits();
}

bool GameMap::ObjectLeafHolds(const ObjectLeaf& leaf, std::uint8_t categoryBits) const {
    const auto index = static_cast<std::size_t>(objectTree_.GetLeafIndex(leaf));
    return index >= objectLeafKinds_.size() || (objectLeafKinds_[index] & categoryBits) != 0;
}

void GameMap::MoveObject(MapObject& object) {
    const bool fogged = object.IsFogged();
    if (fogged) {
        // Only an object in the fogged set has buckets to leave.
        foggedBuckets_.Move(object, ObjectMapFoggedRect(object, object.GetNextMatrix()));
    } else {
        const MapObjectPtr keep(&object);
        RemoveFromObjectLeaves(object);
        const math::box world = ObjectMapWorldBox(object, object.GetNextMatrix());
        InsertIntoObjectLeaves(keep, world);
        // The cells must not wait for the next state to become current: the object stands
        // there from this tick on.
        if (ObjectMapCoversCells(object)) UpdateCellsFromObjects(world, &object);
    }
    visibility_.UpdatePosition(object, object.GetNextMatrix().GetTranslation(),
                               object.GetTargetHeight());
    SetFlags(fogged ? MapDynamicListsStale : MapStaticListsStale);
}

void GameMap::RefreshObjectPlace(MapObject& object) {
    if (object.IsFogged())
        foggedBuckets_.Move(object, ObjectMapFoggedRect(object, object.GetCurrentMatrix()));
}

MapObjectPtr GameMap::GetObject(std::int32_t id) const {
    return allObjects_.GetById(id);
}

void GameMap::CollectAllFogged(FoggedBuckets::EntryList& out) const {
    out.clear();
    out.reserve(foggedObjects_.GetSize());
    foggedObjects_.ForEachInCategories(kAllCategories, kAllCategories, [&out](MapObject& object) {
        out.push_back({&object, object.Category, object.Id});
    });
}

void GameMap::CollectFoggedUnder(const GroundRect& rect, FoggedBuckets::EntryList& out) const {
    out.reserve(kObjectMapReservedFogged);
    if (!foggedBuckets_.CollectUnder(rect, out)) CollectAllFogged(out);
}

void GameMap::CollectFoggedAlong(const math::vec3& from, const math::vec3& to,
                                 FoggedBuckets::EntryList& out) const {
    out.reserve(kObjectMapReservedFogged);
    if (!foggedBuckets_.CollectAlong(from, to, kObjectMapFoggedMargin, out)) CollectAllFogged(out);
}

template <class Test>
void GameMap::CollectObjects(const ObjectTree::LeafList& leaves, const GroundRect& rect,
                             std::int32_t first, std::int32_t last, const Test& test,
                             ObjectList& out) const {
    // Objects in several leaves are tested again; the result keeps one entry each: the first
    // found of an id, sorted by id at the end.
    const std::size_t start = out.size();
    auto visit = [&](MapObject& object) {
        if (test(object)) out.emplace_back(&object);
    };
    const std::uint8_t wanted = objects::ObjectSet::CategoryBits(first, last);
    for (const ObjectLeaf* leaf : leaves)
        if (ObjectLeafHolds(*leaf, wanted))
            leaf->Objects.ForEachInCategories(first, last, ObjectMapPrefetch);
    for (const ObjectLeaf* leaf : leaves)
        if (ObjectLeafHolds(*leaf, wanted)) leaf->Objects.ForEachInCategories(first, last, visit);
    ObjectMapScratch<FoggedBuckets::EntryList> fogged(gObjectMapFogged);
    FoggedBuckets::EntryList& near = fogged.Get();
    CollectFoggedUnder(rect, near);
    for (const FoggedBuckets::Entry& entry : near)
        if (objects::ObjectSet::InCategories(first, last, entry.Category))
            ObjectMapPrefetch(*entry.Object);
    for (const FoggedBuckets::Entry& entry : near)
        if (objects::ObjectSet::InCategories(first, last, entry.Category)) visit(*entry.Object);
    ObjectMapSortById(out, start);
}

void GameMap::FindObjects(const math::vec3& centre, float radius, ObjectList& out,
                          std::int32_t first, std::int32_t last) {
    ObjectMapStartResults(out);
    ObjectMapLeaves scratch(gObjectMapLeaves);
    ObjectTree::LeafList& leaves = scratch.Get();
    objectTree_.Query(centre, radius, leaves);
    CollectObjects(
        leaves, ObjectMapSphereRect(centre, radius), first, last,
        [&](const MapObject& object) {
            return object.GetBoundingBox().OverlapsSphere(
                centre.Transformed(object.GetCurrentInverse()), radius);
        },
        out);
}

void GameMap::FindObjectsInBox(const math::box& box, ObjectList& out, std::int32_t first,
                               std::int32_t last) {
    ObjectMapStartResults(out);
    ObjectMapLeaves scratch(gObjectMapLeaves);
    ObjectTree::LeafList& leaves = scratch.Get();
    objectTree_.QueryBox(box, leaves);
    CollectObjects(
        leaves, ObjectMapBoxRect(box), first, last,
        [&](const MapObject& object) {
            return box.OverlapsTransformed(object.GetBoundingBox(), object.GetCurrentMatrix());
        },
        out);
}

void GameMap::FindObjectsTouchingSphere(const math::vec3& centre, float radius, ObjectList& out,
                                        ObjectExclusion excluded) {
    ObjectMapStartResults(out);
    ObjectMapLeaves scratch(gObjectMapLeaves);
    ObjectTree::LeafList& leaves = scratch.Get();
    objectTree_.Query(centre, radius, leaves);
    CollectObjects(
        leaves, ObjectMapSphereRect(centre, radius), kAllCategories, kAllCategories,
        [&](const MapObject& object) {
            return !(excluded != nullptr && excluded(object)) &&
                   object.GetBoundingBox().OverlapsSphere(
                       centre.Transformed(object.GetCurrentInverse()), radius);
        },
        out);
}

void GameMap::CollectObjectsNear(const math::vec3& centre, float radius, ObjectList& out) {
    FindObjectsTouchingSphere(centre, radius, out, [](const MapObject& object) {
        return object.GetCategory() == 1 || object.GetCategory() == 2;
    });
}

void GameMap::FindObjectsInSphere(const math::vec3& centre, float radius, ObjectList& out) {
    CollectUnits(centre, radius, out, nullptr);
}

void GameMap::CollectUnits(const math::vec3& centre, float radius, ObjectList& out,
                           const UnitTest& test) {
    ObjectMapStartResults(out);
    ObjectMapLeaves scratch(gObjectMapLeaves);
    ObjectTree::LeafList& leaves = scratch.Get();
    objectTree_.Query(centre, radius, leaves);
    CollectObjects(
        leaves, ObjectMapSphereRect(centre, radius), 0, 0,
        [&](const MapObject& object) {
            if (test && !test(object)) return false;
            math::vec3 sphereCentre;
            float sphereRadius = 0.0f;
            if (!object.GetBoundingSphere(sphereCentre, sphereRadius)) return false;
            const float reach = sphereRadius + radius;
            return (sphereCentre - centre).LengthSquared() <= reach * reach + math::EPSILON;
        },
        out);
}

std::int32_t GameMap::CountAlliedUnits(const math::vec3& centre, float radius,
                                       const MapObject& unit) {
    const std::int32_t alliance = unit.GetAllianceId();
    if (alliance == 0) return 0;
    // Counted by id, as a search's result holds them: an object in several leaves counts once,
    // and so do objects that share an id. Only the ids are kept, not the objects.
    std::vector<std::int32_t> ids;
    ids.reserve(kObjectMapReservedResults);
    const float reach = radius * radius;
    const auto count = [&](const MapObject& object) {
        if (object.GetId() == unit.GetId() || object.GetAllianceId() != alliance) return;
        const math::vec3 position = object.GetPosition();
        const float dx = position.x - centre.x;
        const float dz = position.z - centre.z;
        if (dx * dx + dz * dz < reach) ids.push_back(object.GetId());
    };
    ObjectTree::LeafList leaves;
    objectTree_.Query(centre, radius, leaves);
    for (const ObjectLeaf* leaf : leaves)
        leaf->Objects.ForEachInCategories(kAllCategories, kAllCategories, count);
    FoggedBuckets::EntryList near;
    CollectFoggedUnder(ObjectMapSphereRect(centre, radius), near);
    for (const FoggedBuckets::Entry& entry : near)
        count(*entry.Object);
    std::sort(ids.begin(), ids.end());
    return static_cast<std::int32_t>(std::unique(ids.begin(), ids.end()) - ids.begin());
}

void GameMap::FindCollidableObjectsInSphere(const math::vec3& centre, float radius, ObjectList& out,
                                            bool infantry) {
    constexpr std::int32_t kCollidableFirst = 2;
    constexpr std::int32_t kCollidableLastForInfantry = 2;
    constexpr std::int32_t kCollidableLast = 6;
    ObjectMapStartResults(out);
    ObjectMapLeaves scratch(gObjectMapLeaves);
    ObjectTree::LeafList& leaves = scratch.Get();
    const float extent = std::fabs(radius);
    objectTree_.QueryBox(math::box(centre, {extent, extent, extent}), leaves);
    CollectObjects(
        leaves, ObjectMapSphereRect(centre, radius), kCollidableFirst,
        infantry ? kCollidableLastForInfantry : kCollidableLast,
        [&](const MapObject& object) {
            return object.Category != kBridgeCategory &&
                   ObjectMapWorldBox(object, object.GetCurrentMatrix())
                       .OverlapsSphere(centre, radius);
        },
        out);
}

void GameMap::FindObjectsFiltered(const ObjectCoverFilter& filter, ObjectList& out) {
    ObjectMapStartResults(out);
    ObjectMapLeaves scratch(gObjectMapLeaves);
    ObjectTree::LeafList& leaves = scratch.Get();
    objectTree_.QueryBox(filter.Box, leaves);
    CollectObjects(
        leaves, ObjectMapBoxRect(filter.Box), kAllCategories, kAllCategories,
        [&](const MapObject& object) {
            return filter.Accepts(object) &&
                   filter.Box.OverlapsTransformed(object.GetBoundingBox(),
                                                  filter.PlacementOf(object));
        },
        out);
}

std::int32_t GameMap::FindObjectLeafIndex(float x, float z) {
    const ObjectLeaf* leaf = objectTree_.FindLeaf(x, z);
    return leaf != nullptr ? objectTree_.GetLeafIndex(*leaf) : -1;
}

void GameMap::RefreshObjectLeaves() {
    std::vector<ObjectLeaf>& leaves = objectTree_.GetLeaves();
    if (leaves.empty() || refreshCursor_ == nullptr) return;
    for (int i = 0; i < kObjectMapLeavesPerRefresh; ++i) {
        if (refreshCursor_->RefreshHeight())
            objectTree_.PropagateHeight(objectTree_.GetFirstLeaf() +
                                        objectTree_.GetLeafIndex(*refreshCursor_));
        ++refreshCursor_;
        if (refreshCursor_ == leaves.data() + leaves.size()) refreshCursor_ = leaves.data();
    }
}

void GameMap::RefreshObjectsOnLeaf(const MapLeaf& mapLeaf) {
    ObjectMapLeaves scratch(gObjectMapLeaves);
    ObjectTree::LeafList& leaves = scratch.Get();
    objectTree_.QueryBox(ObjectMapAnyHeight(mapLeaf.Box), leaves);
    ObjectList standing;
    for (const ObjectLeaf* leaf : leaves)
        leaf->Objects.ForEachInCategories(kAllCategories, kAllCategories, [&](MapObject& object) {
            standing.emplace_back(&object);
        });
    ObjectMapSortById(standing, 0);
    for (const MapObjectPtr& object : standing) {
        object->FixPlacement();
        object->ApplyChanges();
    }
}

void GameMap::FinishObjectsOnLeaf(const MapLeaf& mapLeaf) {
    const auto finish = [](const MapObjectPtr& object) {
        object->FixPlacementRender();
        if (!(object->GameObjectFlags & objects::object_flags::kTransformChanged))
            object->CopyLeafState();
    };
    const auto pending = [](const MapObject& object) {
        return (object.GameObjectFlags & objects::object_flags::kPlacementRenderPending) != 0;
    };
    ObjectMapLeaves scratch(gObjectMapLeaves);
    ObjectTree::LeafList& leaves = scratch.Get();
    objectTree_.QueryBox(ObjectMapAnyHeight(mapLeaf.Box), leaves);
    for (const ObjectLeaf* leaf : leaves) {
        // Placing may move the object out of this leaf's set: walk a copy of the run.
        ObjectList waiting;
        leaf->Objects.ForEachInCategories(0, 2, [&](MapObject& object) {
            if (pending(object)) waiting.emplace_back(&object);
        });
        for (const MapObjectPtr& object : waiting)
            finish(object);
    }
    // Units, effects and the like are fogged: they stand on the leaf outside its object leaves.
    const GroundRect square = GroundRect::Of(mapLeaf.Box);
    FoggedBuckets::EntryList near;
    CollectFoggedUnder(ObjectMapBoxRect(mapLeaf.Box), near);
    ObjectList waiting;
    for (const FoggedBuckets::Entry& entry : near) {
        const MapObject& object = *entry.Object;
        if (objects::ObjectSet::InCategories(0, 2, entry.Category) && pending(object) &&
            square.Overlaps(GroundRect::Of(ObjectMapWorldBox(object, object.GetCurrentMatrix()))))
            waiting.emplace_back(entry.Object);
    }
    for (const MapObjectPtr& object : waiting)
        finish(object);
}

void GameMap::ClearObjects() {
    // Deactivating may make objects drop others; each set is emptied after its walk.
    for (objects::ObjectSet* set : {&foggedObjects_, &allObjects_}) {
        const ObjectList held = set->GetObjects();
        for (const MapObjectPtr& object : held)
            object->Deactivate();
        set->Clear();
    }
    foggedBuckets_.Clear();
    for (ObjectList* list : {&removedObjects_, &addedObjects_}) {
        const ObjectList held = *list;
        for (const MapObjectPtr& object : held)
            object->Deactivate();
        *list = ObjectList();
    }
}

} // namespace map
