#pragma once
#include <cstdint>
#include <memory>

#include "Common/BaseComponents/Math/Box.h"

namespace map {

class BasePatch;

// Where a map leaf's patch comes from, and the two states of a leaf whose patch is loaded.
// While no patch is resident the leaf's State equals its LoadFrom.
enum LeafSource : std::uint8_t {
    SourceNew = 1,        // no file: a flat patch is made
    StateResident = 2,    // patch loaded and in use by a view
    SourceEditCopy = 3,   // the editing copy in "edit/" + "temp/"
    SourceSavedFiles = 4, // "patches/" and "edit/" + "heights/"
    StateUnloadPending = 5,
};

// A square of the patch quad tree, PatchSize wide, holding at most one terrain patch. Only the
// patches some view needs are kept; the others are read again from LoadFrom when needed.
struct MapLeaf {
    // x and z: the leaf's square; y: the height range of its terrain.
    math::box Box;
    std::uint8_t ViewCount = 0; // view caches whose visible set holds the leaf
    std::uint8_t State = 0;
    std::uint8_t LoadFrom = 0;
    std::uint8_t Temporary = 0; // the patch was loaded for a one-off operation
    float UnloadStamp = 0.0f;
    float TemporaryStamp = 0.0f;
    std::unique_ptr<BasePatch> Patch;

    MapLeaf();
    // A leaf whose patch comes from source and is not loaded.
    explicit MapLeaf(std::uint8_t source);
    // Copies the square, the state, the source and the temporary mark with its stamp; a copy
    // is seen by no view and holds no patch.
    MapLeaf(const MapLeaf& other);
    MapLeaf& operator=(const MapLeaf& other);
    MapLeaf(MapLeaf&&) noexcept;
    MapLeaf& operator=(MapLeaf&&) noexcept;
    ~MapLeaf();

    // Deletes the patch (which unlinks it from its neighbours); false when there was none.
    bool ReleasePatch();
    // A patch is loaded and not only for a one-off operation: the height queries may use it.
    bool HasResidentPatch() const { return Temporary == 0 && State != LoadFrom && Patch; }
};

} // namespace map
