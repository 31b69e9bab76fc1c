// The map records whose collections are written by the archives' collection items and loops,
// against mirrors holding the standard containers the serialization library writes itself.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/set.hpp>
#include <boost/serialization/vector.hpp>

#include "../../BaseComponents/Archives/CollectionMirrors.h"
#include "Common/GameComponents/Map/GameSpline.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/Zone.h"

namespace {

using mirror_testing::ExpectMirrorBytes;

// The cell grid: "Cells" as the library's vector of vectors of cells.
struct MirrorGrid {
    // The test copies the grid's blocks in here, one inner vector per block. Empty blocks stay in
    // the outer vector, so their zero lengths are written too.
    std::vector<std::vector<map::Cell>> Cells;
    // Held by reference, so the four numbers below come straight from the grid under test; the
    // grid must outlive the mirror.
    const map::GridMap::Grid& grid;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        using boost::serialization::make_nvp;
        // The order and names of these fields are part of the expected output and have to follow
        // the grid's own serialization.
        ar& make_nvp("Cells", Cells);
        ar& make_nvp("PatchCount", grid.PatchCount);
        ar& make_nvp("PatchSize", grid.PatchSize);
        ar& make_nvp("Dimension", grid.Dimension);
        ar& make_nvp("CellSize", grid.CellSize);
    }
};

struct MirrorSpline {
    long long Id;
    std::vector<math::vec3> Points;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& boost::serialization::make_nvp("Id", Id);
        ar& boost::serialization::make_nvp("Points", Points);
    }
};

// The splines: "GameSplines" as the library's set.
struct MirrorSplines {
    // Uses the container's own set type, so the mirror walks the splines in the same order as the
    // container.
    map::GameSplineContainer::SplineSet GameSplines;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& boost::serialization::make_nvp("GameSplines", GameSplines);
    }
};

struct MirrorZone {
    const map::Zone& zone;
    // Copied from the zone by the default initializer, which is why MirrorZone{zone} is enough. It
    // must stay declared after the reference, because members are initialized in declaration
    // order.
    std::vector<std::int32_t> Leaves = zone.Leaves;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        using boost::serialization::make_nvp;
        ar& make_nvp("Id", zone.Id);
        ar& make_nvp("Name", zone.Name);
        ar& make_nvp("Color", zone.Color);
        ar& make_nvp("Leaves", Leaves);
    }
};

// Derives the heights from the position with different factors, so swapped fields would show:
// MakeCell(12, 4, 9) gets MinHeight 36 and MaxHeight 20.
map::Cell MakeCell(std::int16_t x, std::int16_t y, std::uint8_t terrain) {
    map::Cell cell;
    cell.X = x;
    cell.Y = y;
    cell.MinHeight = static_cast<std::int16_t>(x * 3);
    cell.MaxHeight = static_cast<std::int16_t>(y * 5);
    cell.TerrainTypeDecalCount = terrain;
    return cell;
}

TEST(MapCollectionMirror, EveryMapRecordWritesItsCollectionsAsTheLibrary) {
    {
        SCOPED_TRACE("Grid");
        map::GridMap paths;
        map::GridMap::Grid& grid = paths.GetGrid();
        // Two patches a side make the four blocks below, and two cells a side make four cells in a
        // full block. With cells 8 wide the positions are cell centres: 4, 12, and 20 in the next
        // patch.
        grid.PatchCount = 2;
        grid.PatchSize = 2;
        grid.Dimension = 4;
        grid.CellSize = 8;
        // A full block, a block of one cell and two empty blocks.
        grid.Cells = {
            {MakeCell(4, 4, 2), MakeCell(12, 4, 9), MakeCell(4, 12, 3), MakeCell(12, 12, 4)},
            {MakeCell(20, 4, 5)},
            {},
            {}};
        ExpectMirrorBytes("Grid", grid, MirrorGrid{grid.Cells, grid});
    }
    map::GameSplineContainer splines;
    splines.Insert({4, {{1, 0, 1}, {2, 0, 2}}});
    // A negative id and no points cover the signed number and the empty vector.
    splines.Insert({-7, {}});
    {
        SCOPED_TRACE("GameSplineContainer");
        ExpectMirrorBytes("Splines", splines, MirrorSplines{splines.GetSplines()});
    }
    for (const map::GameSpline& spline : splines.GetSplines()) {
        SCOPED_TRACE("GameSpline");
        ExpectMirrorBytes("Spline", spline, MirrorSpline{spline.Id, spline.Points});
    }
    map::Zone zone(3);
    zone.Name = L"North";
    // Filled before the mirror is built, since the mirror takes its copy of the leaves at
    // construction.
    zone.Leaves = {0, 5, 9};
    {
        SCOPED_TRACE("Zone");
        ExpectMirrorBytes("Zone", zone, MirrorZone{zone});
    }
}

} // namespace
