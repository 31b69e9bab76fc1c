// What the objects on the map give the grid cells under them: cover from objects, decks from
// bridges.
#include <algorithm>
#include <cmath>

#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/Map/CellCover.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/ObjectCategories.h"

namespace map {

namespace {

// Half height of a cell's box when it reaches every object above and below.
constexpr float kCellsAnyHeight = 1.0e7f;
// Share of the sample square (4 s^2) a deck must cover to count: 1.2 s^2.
constexpr float kCellsDeckShare = 1.2f;

std::int32_t CellGridIndex(std::int32_t offset, float v, std::int32_t cellSize) {
    return static_cast<std::int32_t>(static_cast<float>(offset) + v) / cellSize;
}

} // namespace

// Recomputes the cover of the cells under the box and of their neighbours, and tells the
// visibility data which ones changed. The moving object is handed on to the cover filter of each
// cell. Without cells in the grid there is nothing to do.
void GameMap::UpdateCellsFromObjects(const math::box& box, const MapObject* moving) {
    if (!grid_.HasCells()) return;
    const GridMap::Grid& grid = grid_.GetGrid();
    const std::int32_t offset = grid_.GetHalfMapSize();
    const std::int32_t size = grid.CellSize;
    const std::int32_t dimension = grid.Dimension;
    const math::vec3 low = box.GetMin();
    const math::vec3 high = box.GetMax();
    // One cell of margin around the box, clamped to the grid.
    const std::int32_t x0 = std::max(CellGridIndex(offset, low.x, size) - 1, 0);
    const std::int32_t z0 = std::max(CellGridIndex(offset, low.z, size) - 1, 0);
    // The lower bounds are already raised to 0, so this catches a box wholly past the far edge;
    // the test on the upper bounds below catches one before the near edge.
    if (x0 >= dimension || z0 >= dimension) return;
    std::int32_t x1 = std::min(CellGridIndex(offset, high.x, size) + 1, dimension);
    std::int32_t z1 = std::min(CellGridIndex(offset, high.z, size) + 1, dimension);
    if (x1 < 0 || z1 < 0) return;
    // Turns the last index into an excluded bound. In a grid of 100, a box ending in cell 10 gives
    // 11 and then 12, so the loop stops after the margin cell 11. A box ending in cell 99 is held
    // at 100 and must not grow, or the loop would leave the grid.
    if (x1 < dimension) ++x1;
    if (z1 < dimension) ++z1;
    for (std::int32_t row = z0; row < z1; ++row)
        for (std::int32_t column = x0; column < x1; ++column)
            if (UpdateCellCover(column, row, 0.0f, kCellsAnyHeight, moving))
                visibility_.MarkCellChanged(column, row);
}

// Gathers the objects over one cell, adds up their cover and stores it in the cell. The result
// speaks of transparency alone: a change in passability is stored but not reported. The centre and
// half height let the caller limit which objects count by their height.
bool GameMap::UpdateCellCover(std::int32_t column, std::int32_t row, float centreY,
                              float halfHeight, const MapObject* moving) {
    const CellPtr cell = grid_.GetGrid().GetCell(column, row);
    const float offset = static_cast<float>(grid_.GetHalfMapSize());
    const float half = static_cast<float>(grid_.GetGrid().CellSize) / 2.0f;
    ObjectCoverFilter filter;
    // Cell coordinates start at the map's corner while objects are placed around its centre, hence
    // the shift by half the map. The cell's Y is the world's z.
    filter.Box = math::box(
        {static_cast<float>(cell->X) - offset, centreY, static_cast<float>(cell->Y) - offset},
        {half, halfHeight, half});
    filter.Moving = moving;
    ObjectList covering;
    FindObjectsFiltered(filter, covering);
    CellCoverAccumulator cover(filter.Box);
    for (const MapObjectPtr& object : covering)
        cover.AddObject(*object, filter.PlacementOf(*object), filter.HeadingOf(*object));
    cover.Finish();
    // Has to be worked out before the next statement overwrites the stored percentage. The cell
    // holds whole percent, the accumulator a fraction, so 55 is compared as 0.55.
    const bool changed = std::fabs(cover.Transparency -
                                   static_cast<float>(cell->Transparency) * 0.01f) > math::EPSILON;
    cell->Transparency = static_cast<std::uint8_t>(cover.Transparency * 100.0f);
    // Capped while still a 32-bit integer: a sum of 300 becomes 100, where narrowing it first
    // would wrap it to 44.
    const auto limited = [](float value) {
        return static_cast<std::uint8_t>(std::min(static_cast<std::int32_t>(value), 100));
    };
    // The default is the cell's own value without objects. Taking the larger of the two means
    // cover can raise the number but not lower it, and the cell falls back to its default once the
    // objects are gone.
    cell->VehiclePassability = std::max(cell->DefVehiclePassability, limited(cover.Vehicle));
    cell->HumanPassability = std::max(cell->DefHumanPassability, limited(cover.Human));
    return changed;
}

// Filters out whatever is not a placed bridge, then passes on the bounding box in world space,
// since the cells are looked up by world position.
void GameMap::UpdateBridge(const MapObject& object) {
    if (object.GetId() == 0 || object.GetCategory() == 7 ||
        object.GetLeafId() != descs::kBridgeLeaf)
        return;
    UpdateBridgeCells(math::box::Transform(object.GetBoundingBox(), object.GetCurrentMatrix()));
}

// Gives the cells under a bridge the ground of its deck, then recomputes their object cover. A box
// whose centre lies off the grid is ignored as a whole, even where its edge reaches in.
void GameMap::UpdateBridgeCells(const math::box& box) {
    if (!grid_.HasCells()) return;
    GridMap::Grid& grid = grid_.GetGrid();
    const std::int32_t offset = grid_.GetHalfMapSize();
    const std::int32_t size = grid.CellSize;
    const std::int32_t dimension = grid.Dimension;
    const std::int32_t centreColumn = grid_.CellIndex(box.Origin.x);
    const std::int32_t centreRow = grid_.CellIndex(box.Origin.z);
    if (centreColumn < 0 || centreRow < 0 || centreColumn >= dimension || centreRow >= dimension)
        return;
    const math::vec3 low = box.GetMin();
    const math::vec3 high = box.GetMax();
    // No margin, upper bounds excluded; cells past the grid would be passing copies.
    const std::int32_t x0 = std::max(CellGridIndex(offset, low.x, size), 0);
    const std::int32_t z0 = std::max(CellGridIndex(offset, low.z, size), 0);
    const std::int32_t x1 = std::min(CellGridIndex(offset, high.x, size), dimension);
    const std::int32_t z1 = std::min(CellGridIndex(offset, high.z, size), dimension);
    const MapInfo& info = MapInfo::Instance();
    // The box for the cover search spans the heights from sea level to the map's maximum: 10 and
    // 110 give a centre of 60 and a half height of 50.
    const float centreY = (info.SeaLevel() + info.MaxHeight()) / 2.0f;
    const float halfHeight = std::fabs(info.MaxHeight() - info.SeaLevel()) / 2.0f;
    const float half = static_cast<float>(size) / 2.0f;
    for (std::int32_t row = z0; row < z1; ++row) {
        for (std::int32_t column = x0; column < x1; ++column) {
            const CellPtr cell = grid.GetCell(column, row);
            BridgeDeck deck;
            // A cell with too little deck over it keeps its terrain type and defaults, but its
            // cover is still recomputed below.
            if (SampleBridge(static_cast<float>(cell->X - offset),
                             static_cast<float>(cell->Y - offset), half, deck)) {
                const auto type = static_cast<std::uint8_t>(deck.TerrainType & 0x0F);
                // One byte holds two values: the terrain type in the low four bits and the decal
                // count in the high four. With 0x35 and a deck of type 2 the result is 0x32, so
                // the decals already counted are kept.
                cell->TerrainTypeDecalCount =
                    static_cast<std::uint8_t>((cell->TerrainTypeDecalCount & 0xF0) | type);
                if (type == 0) {
                    cell->Flags |= 0x2;
                } else {
                    cell->Flags &= static_cast<std::uint8_t>(~0x2);
                }
                // The defaults must take the deck's values too, and before UpdateCellCover runs,
                // because that call rebuilds the current values from the defaults.
                cell->VehiclePassability = cell->DefVehiclePassability = deck.VehiclePassability;
                cell->HumanPassability = cell->DefHumanPassability = deck.HumanPassability;
                cell->Transparency = static_cast<std::uint8_t>(deck.Transparency * 100.0f);
            }
            UpdateCellCover(column, row, centreY, halfHeight, nullptr);
        }
    }
}

// Finds the bridge surface that covers most of the square around the point. The answer counts only
// when the function returns true: out may already have been filled by a deck whose area then
// proves too small.
bool GameMap::SampleBridge(float x, float z, float half, BridgeDeck& out) {
    ObjectList bridges;
    FindObjectsInBox(math::box({x, 0.0f, z}, {half, kCellsAnyHeight, half}), bridges,
                     kBridgeCategory, kBridgeCategory);
    if (bridges.empty()) return false;
    // For a half size of 2 the square measures 16 and the limit is 4.8, or 30 percent of it.
    const float limit = kCellsDeckShare * half * half;
    float best = 0.0f;
    const math::ConvexPolygon square = math::ConvexPolygon::FromRect({x, z}, {half, half});
    for (const MapObjectPtr& bridge : bridges) {
        const math::vec3 position = bridge->GetCurrentMatrix().GetTranslation();
        math::ConvexPolygon local = square;
        // The square is moved into the bridge's own space, so the path meshes can be measured as
        // they are. Position and heading are undone, and nothing else of the matrix.
        local.InverseTransform({position.x, position.z}, bridge->GetCurrentHeading());
        const models::Model* model = bridge->GetPathModel();
        float areas[3] = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 3; ++i) {
            if (const geometry::Mesh* deck = FindPathSurface(model, i))
                areas[i] = local.MeshOverlapArea(*deck);
        }
        // The larger of the first two surfaces wins, the first one on a tie. For bridge kind 1 the
        // third surface takes precedence as soon as it passes the limit: with a limit of 4.8 and
        // areas of 9, 0 and 5 it is chosen although the first is larger.
        int k = areas[1] > areas[0] ? 1 : 0;
        if (bridge->GetBridgeKind() == 1 && (areas[2] > limit || areas[2] >= areas[k])) k = 2;
        if (areas[k] > best) {
            BridgeDeck deck;
            // Skipped before best is raised, so a bridge that yields no deck cannot shut out a
            // later one with a smaller overlap.
            if (!bridge->GetBridgeDeck(k, deck)) continue;
            best = areas[k];
            out = deck;
        }
    }
    return best > limit;
}

} // namespace map
