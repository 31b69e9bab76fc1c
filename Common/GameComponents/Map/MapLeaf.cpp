/*
 * Copying, moving and releasing of a leaf and the patch it owns. The destructor and moves are
 * defaulted here, where BasePatch is complete, because the unique_ptr must be able to delete it.
 */
#include "Common/GameComponents/Map/MapLeaf.h"

#include "Common/GameComponents/Map/BasePatch.h"

namespace map {

MapLeaf::MapLeaf() = default;

MapLeaf::MapLeaf(std::uint8_t source) : State(source), LoadFrom(source) {}

MapLeaf::MapLeaf(const MapLeaf& other) {
    *this = other;
}

MapLeaf& MapLeaf::operator=(const MapLeaf& other) {
    // Without this test, assigning a leaf to itself would delete its patch.
    if (this == &other) return *this;
    Box = other.Box;
    ViewCount = 0;
    State = other.State;
    LoadFrom = other.LoadFrom;
    Temporary = other.Temporary;
    UnloadStamp = 0.0f;
    TemporaryStamp = other.TemporaryStamp;
    Patch.reset();
    return *this;
}

MapLeaf::MapLeaf(MapLeaf&&) noexcept = default;
MapLeaf& MapLeaf::operator=(MapLeaf&&) noexcept = default;
MapLeaf::~MapLeaf() = default;

bool MapLeaf::ReleasePatch() {
    if (!Patch) return false;
    Patch.reset();
    return true;
}

} // namespace map
