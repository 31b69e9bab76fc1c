/*
 * Stores the map's cell grid in blocks and answers lookups by cell index, map coordinate or world
 * coordinate. A full block hands out its own cells; elsewhere a lookup that must hold a cell gets
 * a counted copy, shared by all holders of that place through an index that owns nothing. Peeking
 * follows the same route but makes no copy. Each copy points back to its map, so clearing,
 * swapping, loading and destroying the map must all keep those pointers right. Loading builds and
 * checks a separate map before it replaces the current one.
 */
#include "Common/GameComponents/Map/GridMap.h"

#include <cmath>
#include <limits>
#include <utility>

#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/tracking.hpp>

#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/Map/MapInfo.h"

namespace map {

namespace {

// Floor of a float as an int32, clamped to the int32 range (NaN gives the lowest value, a
// place outside every grid).
std::int32_t GridFloorToInt(float v) {
    // Done in double, which holds both int32 limits exactly; as a float the upper limit would
    // round up to 2147483648.
    const double f = std::floor(static_cast<double>(v));
    // Written as a negated comparison so that NaN, which fails every ordering test, takes this
    // branch and never reaches the cast.
    if (!(f > std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (f >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(f);
}

// Integer division rounding toward minus infinity.
std::int32_t GridFloorDiv(std::int64_t a, std::int32_t b) {
    // Division truncates toward zero, so -1 / 32 gives 0 with a remainder and is lowered to -1,
    // while -32 / 32 is exact and stays -1. The divisor must not be 0; callers check CellSize
    // first.
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return static_cast<std::int32_t>(q);
}

// "Cells": the blocks as a collection of collections, each loaded item by item.
struct GridBlocksItem {
    std::vector<std::vector<Cell>>& blocks;

    template <class Archive>
    void save(Archive& ar, const unsigned int) const {
        poly::SaveCollection(ar, blocks.size(), [&](std::size_t i) {
            const auto block = poly::Collection(blocks[i]);
            ar << boost::serialization::make_nvp("item", block);
        });
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int) {
        // Filled aside and swapped in at the end, so an exception midway leaves the caller's
        // blocks untouched.
        std::vector<std::vector<Cell>> loaded;
        poly::LoadCollection(ar, [&] {
            loaded.emplace_back();
            auto block = poly::Collection(loaded.back());
            ar >> boost::serialization::make_nvp("item", block);
        });
        blocks.swap(loaded);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// The visibility cells' block in the form of the simple arrays: "Size", then the raw "Data".
struct GridVMCellsItem {
    std::vector<GridMap::VMCell>& cells;

    template <class Archive>
    void save(Archive& ar, const unsigned int) const {
        using boost::serialization::make_nvp;
        const std::uint32_t size = static_cast<std::uint32_t>(cells.size());
        ar << make_nvp("Size", size);
        ar << make_nvp("Data", boost::serialization::make_binary_object(
                                   cells.data(), std::size_t(size) * sizeof(GridMap::VMCell)));
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int) {
        using boost::serialization::make_nvp;
        std::uint32_t size = 0;
        ar >> make_nvp("Size", size);
        // The count comes straight from the archive, so the byte total it implies, 8 per cell,
        // goes to RequireInput before a vector of that size is allocated.
        poly::RequireInput(ar, std::size_t(size) * sizeof(GridMap::VMCell));
        std::vector<GridMap::VMCell> loaded(size);
        // The cells are copied as raw bytes, so the layout of VMCell is part of the file format.
        ar >> make_nvp("Data", boost::serialization::make_binary_object(
                                   loaded.data(), std::size_t(size) * sizeof(GridMap::VMCell)));
        cells.swap(loaded);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

} // namespace

} // namespace map

// Wrappers made for one save or load: never tracked, so they stand in the file as the
// library's own containers did.
BOOST_CLASS_TRACKING(map::GridBlocksItem, boost::serialization::track_never)
BOOST_CLASS_TRACKING(map::GridVMCellsItem, boost::serialization::track_never)

namespace map {

// These values reach callers both directly, through PeekCell, and as the starting contents of the
// copies GetCell makes for places without data.
GridMap::DefaultCell::DefaultCell() {
    MinHeight = MaxHeight = -20000;
    WaterDepth = 20000;
    VehiclePassability = HumanPassability = 100;
    TerrainTypeDecalCount = 9;
}

// Finds the block, then the cell within it. With PatchSize 8 and PatchCount 4, column 19 and row
// 10 fall in block 2 + 1 * 4 = 6, at cell 3 + 8 * 2 = 19. When it returns null, source names the
// cell to copy: the block's single cell, or the default for an empty block or a place outside.
const Cell* GridMap::Grid::OwnCell(std::int32_t column, std::int32_t row,
                                   const Cell*& source) const {
    source = &Default;
    // Negative indices must be refused before dividing, since -1 / 8 is 0 and would land in the
    // first block. The empty test also keeps a cleared grid, whose PatchSize is 0, away from the
    // division.
    if (column < 0 || row < 0 || Cells.empty()) return nullptr;
    const std::int32_t blockColumn = column / PatchSize;
    const std::int32_t blockRow = row / PatchSize;
    if (blockColumn >= PatchCount || blockRow >= PatchCount) return nullptr;
    const std::vector<Cell>& block =
        Cells[std::size_t(blockColumn) + std::size_t(blockRow) * std::size_t(PatchCount)];
    // With a PatchSize of 1 a full block has one cell as well, and it is then handled as a shared
    // cell through the copy path.
    if (block.size() > 1) {
        return &block[std::size_t(column % PatchSize) +
                      std::size_t(PatchSize) * std::size_t(row % PatchSize)];
    }
    if (block.size() == 1) source = &block.front();
    return nullptr;
}

// An own cell lives inside Cells, so the pointer to it is good only while that block exists; a
// counted copy lives as long as it is held.
CellPtr GridMap::Grid::GetCell(std::int32_t column, std::int32_t row) {
    const Cell* source = nullptr;
    // The grid's own cell, reached through this non-const grid.
    if (const Cell* own = OwnCell(column, row, source)) return CellPtr(const_cast<Cell*>(own));
    return owner_->GetCountedCopy(*source, column, row);
}

const Cell& GridMap::Grid::PeekCell(std::int32_t column, std::int32_t row) const {
    const Cell* source = nullptr;
    if (const Cell* own = OwnCell(column, row, source)) return *own;
    // A held copy may have been changed by its holders since it was made.
    const Cell* held = owner_->FindCountedCopy(column, row);
    return held != nullptr ? *held : *source;
}

void GridMap::Grid::Validate() const {
    // A grid without blocks passes whatever its other numbers are, because lookups stop at the
    // empty test before using them.
    if (Cells.empty()) return;
    if (CellSize < 1 || PatchSize < 1) {
        throw COMMON_FAILURE(L"Invalid cell grid: cell size %d, patch size %d") % CellSize %
            PatchSize;
    }
    // The sign is tested first because a negative count would wrap when cast; the product is taken
    // in 64 bits so that it cannot overflow.
    if (PatchCount < 0 || std::uint64_t(PatchCount) * std::uint64_t(PatchCount) != Cells.size()) {
        throw COMMON_FAILURE(L"Invalid cell grid: %u blocks for %d blocks per side") %
            static_cast<unsigned>(Cells.size()) % PatchCount;
    }
    const std::uint64_t full = std::uint64_t(PatchSize) * std::uint64_t(PatchSize);
    for (std::size_t i = 0; i < Cells.size(); ++i) {
        const std::size_t n = Cells[i].size();
        // OwnCell indexes any block of more than one cell without a bounds check and relies on
        // this rule: with PatchSize 8 a block has 0, 1 or 64 cells.
        if (n != 0 && n != 1 && n != full) {
            throw COMMON_FAILURE(L"Invalid cell grid: block %u has %u cells") %
                static_cast<unsigned>(i) % static_cast<unsigned>(n);
        }
    }
}

template <class Archive>
void GridMap::Grid::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // The wrapper refers to Cells itself, so reading through it fills the grid directly.
    GridBlocksItem blocks{Cells};
    ar& make_nvp("Cells", blocks);
    ar& make_nvp("PatchCount", PatchCount);
    ar& make_nvp("PatchSize", PatchSize);
    ar& make_nvp("Dimension", Dimension);
    ar& make_nvp("CellSize", CellSize);
}

template <class Archive>
void GridMap::VMData::save(Archive& ar, const unsigned int) const {
    ar << boost::serialization::make_nvp("Size", Size);
    // The wrapper holds a non-const reference because it also serves loading; saving only reads
    // through it.
    const GridVMCellsItem cells{const_cast<std::vector<VMCell>&>(Data)};
    ar << boost::serialization::make_nvp("Data", cells);
}

template <class Archive>
void GridMap::VMData::load(Archive& ar, const unsigned int) {
    ar >> boost::serialization::make_nvp("Size", Size);
    GridVMCellsItem cells{Data};
    ar >> boost::serialization::make_nvp("Data", cells);
}

GridMap::GridMap() {
    // Cell lookups reach the index of copies through this pointer, so it must be set before the
    // grid is used. It stays with this map for life.
    grid_.owner_ = this;
}

GridMap::~GridMap() {
    // Copies still held outlive the map, so their pointers back to it are cleared first.
    ReleaseIndex();
}

void GridMap::SetMapSize(std::int32_t mapSize) {
    mapSize_ = mapSize;
    // Half of an odd size is rounded down: 1025 gives 512.
    halfMapSize_ = mapSize / 2;
}

std::int32_t GridMap::CellIndex(float v) const {
    if (grid_.CellSize < 1) return -1; // no grid: no cell anywhere
    // With a map size of 1024 and cells of 32, v = 0 gives 512 / 32 = 16, while v = -512.5 gives
    // -0.5, floored to -1 and so to column -1.
    const std::int32_t mapUnits = GridFloorToInt(static_cast<float>(halfMapSize_) + v);
    return GridFloorDiv(mapUnits, grid_.CellSize);
}

CellPtr GridMap::GetCellAt(std::int32_t x, std::int32_t z) {
    // Without a cell size there is no place to name either.
    if (mapSize_ <= 0 || grid_.CellSize < 1) return nullptr;
    // A place outside the grid still gets a cell, a copy of the default, so a result that is not
    // null does not mean the place is on the map.
    return grid_.GetCell(GridFloorDiv(x, grid_.CellSize), GridFloorDiv(z, grid_.CellSize));
}

CellPtr GridMap::GetCellAtWorld(float x, float z) {
    return GetCellAt(GridFloorToInt(static_cast<float>(halfMapSize_) + x),
                     GridFloorToInt(static_cast<float>(halfMapSize_) + z));
}

const Cell* GridMap::PeekCellAt(std::int32_t x, std::int32_t z) const {
    if (mapSize_ <= 0 || grid_.CellSize < 1) return nullptr;
    // The pointer holds no reference: it may name a copy that goes with its last holder, so use it
    // at once and do not store it.
    return &grid_.PeekCell(GridFloorDiv(x, grid_.CellSize), GridFloorDiv(z, grid_.CellSize));
}

const Cell* GridMap::PeekCellAtWorld(float x, float z) const {
    return PeekCellAt(GridFloorToInt(static_cast<float>(halfMapSize_) + x),
                      GridFloorToInt(static_cast<float>(halfMapSize_) + z));
}

float GridMap::GetCellHeight(const math::vec3& point) {
    const Cell* cell = PeekCellAtPoint(point);
    // The sea level stands in only when the map has no size or no cell size; a point merely
    // outside the grid gets the height of the default cell or of the copy held there.
    return cell ? cell->GetHeight() : MapInfo::Instance().SeaLevel();
}

std::int32_t GridMap::GetTerrainType(const math::vec3& point) {
    const Cell* cell = PeekCellAtPoint(point);
    return cell ? cell->GetTerrainType() : 0;
}

std::pair<std::int64_t, std::int64_t> GridMap::CellCentre(std::int32_t column,
                                                          std::int32_t row) const {
    // Widened before multiplying, so large indices do not overflow int32. Column 3 with cells of
    // 32 gives 96 + 16 = 112.
    return {std::int64_t(column) * grid_.CellSize + grid_.CellSize / 2,
            std::int64_t(row) * grid_.CellSize + grid_.CellSize / 2};
}

GridMap::CellKey GridMap::CountedKey(std::int32_t column, std::int32_t row) const {
    const auto [x, y] = CellCentre(column, row);
    // For cells of 32, column 3 and row 1 have the centre (112, 48) and the key 112 * 65536 + 48 =
    // 7340080. It multiplies instead of shifting because x can be negative.
    return x * 65536 + y;
}

const Cell* GridMap::FindCountedCopy(std::int32_t column, std::int32_t row) const {
    if (counted_.empty()) return nullptr;
    const auto found = counted_.find(CountedKey(column, row));
    return found != counted_.end() ? found->second : nullptr;
}

CellPtr GridMap::GetCountedCopy(const Cell& source, std::int32_t column, std::int32_t row) {
    const CellKey key = CountedKey(column, row);
    const auto found = counted_.find(key);
    // All holders of a place share one copy, so a change made by one is seen by the others and by
    // PeekCell.
    if (found != counted_.end()) return CellPtr(found->second);
    const auto [x, y] = CellCentre(column, row);
    auto* cell = new Cell(source);
    // X and Y keep only 16 bits of the centre, which is why the full key is stored in the cell as
    // well and not worked out from them again.
    cell->X = static_cast<std::int16_t>(x);
    cell->Y = static_cast<std::int16_t>(y);
    // The count starts at 0 because the index holds a plain pointer; the CellPtr returned below is
    // the first reference.
    cell->refCount_ = 0;
    cell->index_ = this;
    cell->key_ = key;
    counted_.emplace(key, cell);
    return CellPtr(cell);
}

void GridMap::ForgetCountedCell(const Cell& cell) {
    const auto found = counted_.find(cell.key_);
    // Only the entry is removed, not the cell, and only if it names this very cell, so another
    // copy under the same key keeps its place.
    if (found != counted_.end() && found->second == &cell) counted_.erase(found);
}

void GridMap::ReleaseIndex() {
    // The back pointers are cleared while the index can still reach the cells. The cells
    // themselves are not deleted; their holders do that.
    for (auto& [key, cell] : counted_)
        cell->index_ = nullptr;
    counted_.clear();
}

void GridMap::Clear() {
    ReleaseIndex();
    SetMapSize(0);
    maxCellSize_ = 0;
    grid_.Cells.clear();
    grid_.Cells.shrink_to_fit();
    // A CellSize of 0 is what makes the coordinate lookups return null from here on.
    grid_.Dimension = grid_.CellSize = grid_.PatchCount = grid_.PatchSize = 0;
    vmData_ = VMData();
    expansionBudget_ = requestBudget_ = kUnlimitedBudget;
}

void GridMap::Swap(GridMap& other) {
    std::swap(vmData_, other.vmData_);
    std::swap(mapSize_, other.mapSize_);
    std::swap(halfMapSize_, other.halfMapSize_);
    std::swap(maxCellSize_, other.maxCellSize_);
    // The grid is swapped field by field because owner_ must stay with its own map; swapping whole
    // grids would exchange it.
    std::swap(grid_.Cells, other.grid_.Cells);
    std::swap(grid_.Dimension, other.grid_.Dimension);
    std::swap(grid_.CellSize, other.grid_.CellSize);
    std::swap(grid_.PatchCount, other.grid_.PatchCount);
    std::swap(grid_.PatchSize, other.grid_.PatchSize);
    std::swap(expansionBudget_, other.expansionBudget_);
    std::swap(requestBudget_, other.requestBudget_);
    counted_.swap(other.counted_);
    // The copies changed maps with the index, so each must be pointed at its new one, on both
    // sides.
    for (auto& [key, cell] : counted_)
        cell->index_ = this;
    for (auto& [key, cell] : other.counted_)
        cell->index_ = &other;
}

template <class Archive>
void GridMap::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    // The order must match load. Counted copies are not written, so changes made to them are lost
    // on saving, while changes to a block's own cells are kept.
    ar << make_nvp("MapSize", mapSize_);
    ar << make_nvp("MaxCellSize", maxCellSize_);
    ar << make_nvp("Grid", grid_);
    ar << make_nvp("VMData", vmData_);
}

// Read into a fresh grid and taken over only when it is whole and consistent: a refused
// record leaves this grid as it was.
template <class Archive>
void GridMap::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    GridMap loaded;
    std::int32_t mapSize = 0;
    ar >> make_nvp("MapSize", mapSize);
    // Only the full size is stored; going through the setter derives the half size with it.
    loaded.SetMapSize(mapSize);
    ar >> make_nvp("MaxCellSize", loaded.maxCellSize_);
    ar >> make_nvp("Grid", loaded.grid_);
    ar >> make_nvp("VMData", loaded.vmData_);
    loaded.grid_.Validate();
    // Copies still held describe places of the old map, so they are detached before the new data
    // comes in. The swap also brings the fresh map's unlimited budgets, and the old blocks are
    // freed with loaded on return.
    ReleaseIndex();
    Swap(loaded);
}

} // namespace map

// The two wrappers need no entry here: they are instantiated in this file through Grid and VMData,
// which use them.
HV3_INSTANTIATE_SERIALIZE(map::GridMap::Grid)
HV3_INSTANTIATE_SAVE_LOAD(map::GridMap::VMData)
HV3_INSTANTIATE_SAVE_LOAD(map::GridMap)
