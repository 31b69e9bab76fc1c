#pragma once
#include <cstdint>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Math/Ray.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Map/Cell.h"
#include "Common/GameComponents/Map/Path.h"

namespace map {

namespace detail {
class PathHelper;
}

// Whether a path request spends the grid's budgets or runs on a small one of its own.
enum class PathRequest { Budgeted, Forced };

// The map's coarse cell grid: heights, water, passability and terrain type per square cell,
// read by movement, path finding and the height queries' fallback. A mission stores it in its
// own archive under "Paths".
//
// Archive form: "MapSize", "MaxCellSize" (int32), "Grid", "VMData".
class GridMap {
public:
    // The one cell that stands for places without cell data: deep under water and blocking.
    class DefaultCell : public Cell {
    public:
        DefaultCell();
    };

    // Archive form: "Cells" (a collection of blocks, each a collection of cells), "PatchCount",
    // "PatchSize", "Dimension", "CellSize" (int32).
    class Grid {
    public:
        // One block per patch in row order. A block holds PatchSize x PatchSize cells in row
        // order, one cell standing for every cell of the block, or none (the default cell).
        std::vector<std::vector<Cell>> Cells;
        std::int32_t Dimension = 0;  // cells per map side
        std::int32_t CellSize = 0;   // cell edge in map units
        std::int32_t PatchCount = 0; // blocks per map side
        std::int32_t PatchSize = 0;  // cells per block side
        DefaultCell Default;

        // The cell at cell indices (column, row); outside the grid, in a one-cell block or in
        // an empty block the counted copy for that place, made on first demand.
        CellPtr GetCell(std::int32_t column, std::int32_t row);
        // The cell whose stored fields GetCell's would have, read without holding it or making
        // a copy: the block's own cell, the copy held for the place, or else the cell a copy
        // would be made from. Only the first two carry the place's X and Y.
        const Cell& PeekCell(std::int32_t column, std::int32_t row) const;

        // Throws common::failure unless every block has PatchSize^2, one or no cells, there
        // are PatchCount^2 blocks, and blocks come with a CellSize and PatchSize of at least 1.
        void Validate() const;

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);

    private:
        friend class GridMap;
        Grid() = default;
        // The block's own cell at (column, row), or null where the place's cell is a copy of
        // source (a one-cell block's cell or the default).
        const Cell* OwnCell(std::int32_t column, std::int32_t row, const Cell*& source) const;
        GridMap* owner_ = nullptr;
    };

    // A visibility cell: a height and an opacity.
    struct VMCell {
        float Height = 0.0f;
        float Opacity = 0.0f;
    };
    static_assert(sizeof(VMCell) == 8, "visibility cells are stored as a raw block");

    // The visibility map's cells kept with the grid.
    //
    // Archive form: "Size" (int32), then "Data": "Size" (the count), then the cells as one
    // binary block of 8 bytes each.
    struct VMData {
        std::vector<VMCell> Data;
        std::int32_t Size = 0;

        template <class Archive>
        void save(Archive& ar, unsigned int version) const;
        template <class Archive>
        void load(Archive& ar, unsigned int version);
        BOOST_SERIALIZATION_SPLIT_MEMBER()
    };

    GridMap();
    ~GridMap();
    GridMap(const GridMap&) = delete;
    GridMap& operator=(const GridMap&) = delete;

    // The cell at integer map coordinates (0 at the west and south edges); null when the map
    // has no grid.
    CellPtr GetCellAt(std::int32_t x, std::int32_t z);
    // The same from world coordinates (the map centred on 0).
    CellPtr GetCellAtWorld(float x, float z);
    CellPtr GetCellAtPoint(const math::vec3& point) { return GetCellAtWorld(point.x, point.z); }
    // The same places read in passing, for a tick that only looks at the cell: the stored
    // fields of the cell GetCellAt would give, without touching a count or making a copy
    // (see Grid::PeekCell); null where GetCellAt gives null.
    const Cell* PeekCellAt(std::int32_t x, std::int32_t z) const;
    const Cell* PeekCellAtWorld(float x, float z) const;
    const Cell* PeekCellAtPoint(const math::vec3& point) const {
        return PeekCellAtWorld(point.x, point.z);
    }

    // The cell height at a point, or the sea level where there is no cell.
    float GetCellHeight(const math::vec3& point);
    // The terrain type at a point, 0 where there is no cell.
    std::int32_t GetTerrainType(const math::vec3& point);

    // Grid cell indices of a world coordinate: floor((half map size + v) / CellSize), so
    // that a point just outside the west or south edge lies outside the grid; -1 without a
    // cell size.
    std::int32_t CellIndex(float v) const;
    // A path from one point to another for a unit, through the cells of the grid; null
    // without a grid, when a budget is spent or when nothing beyond the start was reached.
    // A path that reaches the goal cell ends exactly at to; one that stops early ends at the
    // centre of the cell nearest to the goal by the unit's estimate. A forced request leaves
    // the grid's budgets alone and expands at most two cells. A step or estimate of
    // PathAgent::kUnreachable keeps its cell out of the search.
    PathPtr FindPath(const math::vec3& from, const math::vec3& to, PathAgent& agent,
                     PathRequest request);
    // The search between two cells: one point per cell after start, at each cell's centre
    // and water surface or highest ground.
    PathPtr SearchPath(const CellPtr& start, const CellPtr& goal, detail::PathHelper& request);
    // Refills the budgets path requests spend: cells expanded by all requests, and requests.
    // A grid made, cleared or loaded starts both at kUnlimitedBudget, so that requests made
    // outside a game tick (tools, tests) are served; the game tick sets its own values.
    static constexpr std::int32_t kUnlimitedBudget = std::numeric_limits<std::int32_t>::max();
    void SetSearchBudgets(std::int32_t expansions, std::int32_t requests);
    std::int32_t GetExpansionBudget() const { return expansionBudget_; }
    std::int32_t GetRequestBudget() const { return requestBudget_; }

    // The ground point on a ray over the cell heights (clamped into the grid) or the sea:
    // false when the ray never meets the sea plane or leaves the walk without a hit.
    bool IntersectRay(const math::ray& r, math::vec3& point);
    // The same along the segment from from to to clipped to the map's bounds, over the cells
    // outside the grid too; false when nothing of the segment is on the map. A level or rising
    // shot above the sea walks its cells with no sea cell; one under the sea that never rises
    // to it finds nothing.
    bool RaycastTerrain(const math::vec3& from, const math::vec3& to, math::vec3& point);

    // At least one block of cells.
    bool HasCells() const { return !grid_.Cells.empty(); }

    // Back to empty: no map size, no blocks, the index let go (cells still held stay valid
    // and are freed by their last holder).
    void Clear();
    void Swap(GridMap& other);

    std::int32_t GetMapSize() const { return mapSize_; }
    std::int32_t GetHalfMapSize() const { return halfMapSize_; }
    std::int32_t GetMaxCellSize() const { return maxCellSize_; }
    void SetMapSize(std::int32_t mapSize);
    void SetMaxCellSize(std::int32_t size) { maxCellSize_ = size; }
    Grid& GetGrid() { return grid_; }
    const Grid& GetGrid() const { return grid_; }
    VMData& GetVMData() { return vmData_; }
    const VMData& GetVMData() const { return vmData_; }
    std::size_t GetCountedCellCount() const { return counted_.size(); }

private:
    friend class Cell;
    friend void intrusive_ptr_release(Cell* cell);
    friend class boost::serialization::access;

    using CellKey = std::int64_t;
    friend class detail::PathHelper;
    // The search from start toward goal: the cells after start up to the goal or the best
    // cell reached, in order.
    void RunSearch(const CellPtr& start, const CellPtr& goal, detail::PathHelper& request,
                   std::vector<CellPtr>& cells);
    void PushOpen(CellPtr cell);
    // Moves the entry at index up to the place of its cell's (new, lower) total.
    void RaiseOpen(std::size_t index);
    CellPtr PopOpen();
    void EndSearch();
    // The walk of both ray tests from the cell of current to lastCell.
    enum class WalkLookup { Clamped, Unclamped };
    struct WalkCells;
    bool WalkRay(const math::ray& r, const WalkCells& cells, WalkLookup lookup, math::vec3& point);

    // A place's centre in map units, and the key of its counted copy: (X << 16) + Y.
    std::pair<std::int64_t, std::int64_t> CellCentre(std::int32_t column, std::int32_t row) const;
    CellKey CountedKey(std::int32_t column, std::int32_t row) const;
    CellPtr GetCountedCopy(const Cell& source, std::int32_t column, std::int32_t row);
    // The counted copy held for the place, or null.
    const Cell* FindCountedCopy(std::int32_t column, std::int32_t row) const;
    void ForgetCountedCell(const Cell& cell);
    void ReleaseIndex();

    template <class Archive>
    void save(Archive& ar, unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    VMData vmData_;
    std::int32_t mapSize_ = 0;
    std::int32_t halfMapSize_ = 0;
    std::int32_t maxCellSize_ = 0;
    Grid grid_;
    // The path search: the open set as a binary min-heap by total cost (each cell keeps its
    // place in HeapIndex), the cells expanded or dropped, and the budgets.
    std::vector<std::pair<std::int32_t, CellPtr>> open_;
    std::vector<CellPtr> touched_;
    std::int32_t expansionBudget_ = kUnlimitedBudget;
    std::int32_t requestBudget_ = kUnlimitedBudget;
    // Counted copies by the place they stand for: (X << 16) + Y. Not counting: a cell leaves
    // the index with its last reference.
    std::map<CellKey, Cell*> counted_;
};

} // namespace map
