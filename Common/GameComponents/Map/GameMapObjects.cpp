// The object index of the map: the all-objects and fogged sets, the object leaves and the
// queries over them.
#include <algorithm>

#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace map {

namespace {

// Half height of a query box "at any height": large enough for every object, small enough
// that the box tests stay finite.
constexpr float kObjectMapAnyHalfHeight = 1.0e7f;
constexpr std::size_t kObjectMapReservedResults = 16;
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
    constexpr int kRuinLeafId = 11;
    return !object.IsFogged() || object.GetLeafId() == kRuinLeafId;
}

void ObjectMapStartResults(GameMap::ObjectList& out) {
    out.clear();
    out.reserve(kObjectMapReservedResults);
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

void GameMap::RegisterObjects(const ObjectList& objects) {
    allObjects_.Clear();
    allObjects_.InsertAll(objects);
    ObjectList fogged;
    for (const MapObjectPtr& object : objects) {
        if (object->IsFogged()) {
            fogged.push_back(object);
        } else {
            AddToObjectLeaves(object);
        }
    }
    foggedObjects_.InsertAll(fogged);
}

void GameMap::RegisterObject(const MapObjectPtr& object) {
    allObjects_.Insert(object);
    if (object->IsFogged()) {
        foggedObjects_.Insert(object);
        return;
    }
    AddToObjectLeaves(object);
}

void GameMap::AddToObjectLeaves(const MapObjectPtr& object) {
    const math::box world = ObjectMapWorldBox(*object, object->GetCurrentMatrix());
    ObjectTree::LeafList leaves;
    objectTree_.QueryBox(ObjectMapAnyHeight(world), leaves);
    for (ObjectLeaf* leaf : leaves) {
        if (leaf->Insert(object, world.Origin.y - world.Size.y, world.Origin.y + world.Size.y))
            objectTree_.PropagateHeight(objectTree_.GetFirstLeaf() +
                                        objectTree_.GetLeafIndex(*leaf));
    }
}

void GameMap::UnregisterObject(MapObject& object) {
    // The sets may hold the last references.
    const MapObjectPtr keep(&object);
    object.Deactivate();
    const bool fogged = object.IsFogged();
    if (fogged) {
        foggedObjects_.Remove(object);
    } else {
        RemoveFromObjectLeaves(object);
    }
    allObjects_.Remove(object);
    SetFlags(fogged ? MapDynamicListsStale : MapStaticListsStale);
}

void GameMap::RemoveFromObjectLeaves(MapObject& object) {
    const math::box world = ObjectMapWorldBox(object, object.GetCurrentMatrix());
    ObjectTree::LeafList leaves;
    objectTree_.QueryBox(ObjectMapAnyHeight(world), leaves);
    for (ObjectLeaf* leaf : leaves)
        leaf->Objects.Remove(object);
    if (ObjectMapCoversCells(object)) UpdateCellsFromObjects(world);
}

void GameMap::InsertIntoObjectLeaves(const MapObjectPtr& object, const math::box& world) {
    ObjectTree::LeafList leaves;
    objectTree_.QueryBox(ObjectMapAnyHeight(world), leaves);
    for (ObjectLeaf* leaf : leaves) {
        if (leaf->Insert(object, world.Origin.y - world.Size.y, world.Origin.y + world.Size.y))
            objectTree_.PropagateHeight(objectTree_.GetFirstLeaf() +
                                        objectTree_.GetLeafIndex(*leaf));
    }
    if (ObjectMapCoversCells(*object)) UpdateCellsFromObjects(world);
}

void GameMap::MoveObject(MapObject& object) {
    const bool fogged = object.IsFogged();
    if (!fogged) {
        const MapObjectPtr keep(&object);
        RemoveFromObjectLeaves(object);
        InsertIntoObjectLeaves(keep, ObjectMapWorldBox(object, object.GetNextMatrix()));
    }
    visibility_.UpdatePosition(object, object.GetNextMatrix().GetTranslation(),
                               object.GetTargetHeight());
    SetFlags(fogged ? MapDynamicListsStale : MapStaticListsStale);
}

MapObjectPtr GameMap::GetObject(std::int32_t id) const {
    return allObjects_.GetById(id);
}

template <class Test>
void GameMap::CollectObjects(const ObjectTree::LeafList& leaves, std::int32_t first,
                             std::int32_t last, const Test& test, ObjectList& out) const {
    // Objects in several leaves are tested again; the result keeps one entry each.
    auto visit = [&](MapObject& object) {
        if (test(object)) objects::InsertById(out, MapObjectPtr(&object));
    };
    for (const ObjectLeaf* leaf : leaves)
        leaf->Objects.ForEachInCategories(first, last, visit);
    foggedObjects_.ForEachInCategories(first, last, visit);
}

void GameMap::FindObjects(const math::vec3& centre, float radius, ObjectList& out,
                          std::int32_t first, std::int32_t last) {
    ObjectMapStartResults(out);
    ObjectTree::LeafList leaves;
    objectTree_.Query(centre, radius, leaves);
    CollectObjects(
        leaves, first, last,
        [&](const MapObject& object) {
            return object.GetBoundingBox().OverlapsSphere(
                centre.Transformed(object.GetCurrentInverse()), radius);
        },
        out);
}

void GameMap::FindObjectsInBox(const math::box& box, ObjectList& out, std::int32_t first,
                               std::int32_t last) {
    ObjectMapStartResults(out);
    ObjectTree::LeafList leaves;
    objectTree_.QueryBox(box, leaves);
    CollectObjects(
        leaves, first, last,
        [&](const MapObject& object) {
            return box.OverlapsTransformed(object.GetBoundingBox(), object.GetCurrentMatrix());
        },
        out);
}

void GameMap::FindObjectsTouchingSphere(const math::vec3& centre, float radius, ObjectList& out,
                                        ObjectExclusion excluded) {
    ObjectMapStartResults(out);
    ObjectTree::LeafList leaves;
    objectTree_.Query(centre, radius, leaves);
    CollectObjects(
        leaves, kAllCategories, kAllCategories,
        [&](const MapObject& object) {
            return !(excluded != nullptr && excluded(object)) &&
                   object.GetBoundingBox().OverlapsSphere(
                       centre.Transformed(object.GetCurrentInverse()), radius);
        },
        out);
}

void GameMap::FindObjectsInSphere(const math::vec3& centre, float radius, ObjectList& out) {
    ObjectMapStartResults(out);
    ObjectTree::LeafList leaves;
    objectTree_.Query(centre, radius, leaves);
    CollectObjects(
        leaves, 0, 0,
        [&](const MapObject& object) {
            math::vec3 sphereCentre;
            float sphereRadius = 0.0f;
            if (!object.GetBoundingSphere(sphereCentre, sphereRadius)) return false;
            const float reach = sphereRadius + radius;
            return (sphereCentre - centre).LengthSquared() <= reach * reach + math::EPSILON;
        },
        out);
}

void GameMap::FindObjectsFiltered(const ObjectCoverFilter& filter, ObjectList& out) {
    ObjectMapStartResults(out);
    ObjectTree::LeafList leaves;
    objectTree_.QueryBox(filter.Box, leaves);
    CollectObjects(
        leaves, kAllCategories, kAllCategories,
        [&](const MapObject& object) {
            return filter.Accepts(object) &&
                   filter.Box.OverlapsTransformed(object.GetBoundingBox(),
                                                  object.GetCurrentMatrix());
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
    ObjectTree::LeafList leaves;
    objectTree_.QueryBox(ObjectMapAnyHeight(mapLeaf.Box), leaves);
    ObjectList standing;
    for (const ObjectLeaf* leaf : leaves)
        for (const MapObjectPtr& object : leaf->Objects.GetObjects())
            objects::InsertById(standing, object);
    for (const MapObjectPtr& object : standing) {
        object->FixPlacement();
        object->ApplyChanges();
    }
}

void GameMap::FinishObjectsOnLeaf(const MapLeaf& mapLeaf) {
    ObjectTree::LeafList leaves;
    objectTree_.QueryBox(ObjectMapAnyHeight(mapLeaf.Box), leaves);
    for (const ObjectLeaf* leaf : leaves) {
        // Placing may move the object out of this leaf's set: walk a copy of the run.
        ObjectList pending;
        leaf->Objects.ForEachInCategories(0, 2, [&](MapObject& object) {
            if (object.GameObjectFlags & objects::object_flags::kPlacementRenderPending)
                pending.emplace_back(&object);
        });
        for (const MapObjectPtr& object : pending) {
            object->FixPlacementRender();
            if (!(object->GameObjectFlags & objects::object_flags::kTransformChanged))
                object->CopyLeafState();
        }
    }
}

void GameMap::ClearObjects() {
    // Deactivating may make objects drop others; each set is emptied after its walk.
    for (objects::ObjectSet* set : {&foggedObjects_, &allObjects_}) {
        const ObjectList held = set->GetObjects();
        for (const MapObjectPtr& object : held)
            object->Deactivate();
        set->Clear();
    }
    for (ObjectList* list : {&removedObjects_, &addedObjects_}) {
        const ObjectList held = *list;
        for (const MapObjectPtr& object : held)
            object->Deactivate();
        *list = ObjectList();
    }
}

} // namespace map
