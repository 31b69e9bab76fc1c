#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/Texture.h"
#include "Common/Engine/WarFog.h"

namespace map {

class GridMap;
class MapObject;

// Flags of a contour and of its pending change.
enum VisibilityFlags : std::uint32_t {
    VisibilityModeMask = 0x7,      // the object's visibility mode
    VisibilityRemoval = 0x20,      // change: the object leaves the map's sight
    VisibilityPending = 0x40,      // contour: a change waits; change: new position
    VisibilityStampOut = 0x80,     // contour: its stamp is out of its alliance's grid;
                                   // change: new range with the caller's flag
    VisibilityExtent = 0x100,      // change: new vertical extent
    VisibilityRangeNoFlag = 0x400, // change: new range without the flag
    VisibilityViewInterval = 0x800 // change: the view interval moved
};

// Visibility modes (the low bits of a contour's flags) that change how its stamp is laid.
enum VisibilityMode : std::uint32_t {
    VisibilityModeFlying = 1,     // sees over whatever stands between
    VisibilityModeBinoculars = 4, // sees only inside its view interval
};

// The caller's mark on a range change or a removal (soldiers set it in some postures): a
// flagged range change is recorded as 0x80 rather than 0x400, a flagged removal as 0xA0 with
// an empty stamp.
enum class VisibilityMark { Unmarked, Marked };

// The cells one sighted object sees, around the visibility cell it stands in.
class VisibilityContour {
public:
    VisibilityContour(std::int32_t objectId, std::int32_t alliance)
        : ObjectId(objectId), Alliance(alliance) {}

    // Sizes the stamp for radius r: (2r + 1)^2 bytes; a stamp of that size already is kept.
    void SetStampRadius(std::int32_t r);
    std::uint32_t GetMode() const { return Flags & VisibilityModeMask; }

    std::int32_t ObjectId;
    std::int32_t Alliance;
    // Bit 0 of a byte: the cell at that offset from the centre is seen; rows of StampEdge.
    std::vector<std::uint8_t> Stamp = std::vector<std::uint8_t>(1, 0);
    std::int32_t CentreColumn = 0;
    std::int32_t CentreRow = 0;
    float EyeHeight = 0.0f;
    std::int32_t Radius = 0; // in cells
    float Range = 0.0f;
    float HalfRange = 0.0f;
    float SecondRange = 0.0f;
    std::int32_t StampSpan = 0; // (2r + 2) x r
    std::int32_t StampEdge = 1; // 2r + 1
    std::uint32_t Flags = 0;
    // The object's vertical extent as last applied.
    float Low = 0.0f;
    float High = 0.0f;
    // Directions (radians about the up axis, 0 along +x, growing toward +z) seen through
    // binoculars: from ViewFrom to ViewTo.
    float ViewFrom = 0.0f;
    float ViewTo = 0.0f;
    // The object that points to this contour; null once it let go.
    MapObject* Object = nullptr;
};

// What waits to be applied to one contour.
struct VisibilityChange {
    VisibilityContour* Contour = nullptr;
    std::uint32_t Flags = 0;
    std::int32_t Column = 0;
    std::int32_t Row = 0;
    float EyeHeight = 0.0f;
    std::int32_t Radius = 0;
    float SecondRange = 0.0f;
    std::int32_t RangeSet = 0;
    float Low = 0.0f;
    float High = 0.0f;
};

// What each alliance sees, on a grid of 4 x 4 m visibility cells with a border of one cell
// around the map: one contour per sighted object, one counter grid per alliance (how many
// contours see each cell), the changes waiting for the contours and the parts of the grids
// that changed. The visibility cells themselves (height and opacity) are the grid's VMData.
//
// The operations record changes and take old stamps out; ApplyChanges, once a tick, lays the
// new stamps into the grids, and UpdateTexture copies the changed parts of one alliance's grid
// into the war-fog texture.
//
// As the war fog's source it gives the map's texture transform and the war-fog texture.
class VisibilityMap : public render::WarFogSource {
public:
    // A changed part of the counter grids, corners included.
    struct Rect {
        std::int32_t X0 = 0;
        std::int32_t Y0 = 0;
        std::int32_t X1 = 0;
        std::int32_t Y1 = 0;
        bool operator==(const Rect& o) const {
            return X0 == o.X0 && Y0 == o.Y0 && X1 == o.X1 && Y1 == o.Y1;
        }
    };
    // A visibility cell, ordered by row, then column.
    struct CellPlace {
        std::int32_t Column = 0;
        std::int32_t Row = 0;
        bool operator<(const CellPlace& o) const {
            return Row != o.Row ? Row < o.Row : Column < o.Column;
        }
    };
    // What TraceLine found.
    enum TraceResult : std::int32_t {
        TraceClear = 1,
        TraceOpaque = 4,  // the line's transparency ran out
        TraceBlocked = 8, // a cell stood above the line
    };
    using AllianceGrid = std::vector<std::int32_t>;

    explicit VisibilityMap(GridMap& grid);
    ~VisibilityMap() override;
    VisibilityMap(const VisibilityMap&) = delete;
    VisibilityMap& operator=(const VisibilityMap&) = delete;

    // Cells per side from the map size; called when a map is loaded.
    void Resize();
    // The war-fog texture, one texel per cell; made only when the map has cells.
    void CreateTexture();
    void ReleaseTexture();
    const render::TexturePtr& GetTexture() const { return texture_; }
    math::vec3 GetWarFogParams() const override;
    render::TexturePtr GetWarFogTexture() const override { return texture_; }

    // A contour for an object that has none: its stamp waits for the change. An object that
    // had one before gets it back, its old stamp taken out of its alliance's grid. Throws
    // common::failure when a new contour would meet a change left for that id, or when the
    // old stamp's alliance has no grid.
    void AddContour(MapObject& object, std::uint32_t mode, float range, float secondRange,
                    const math::vec3& position, float eyeOffset);
    void UpdatePosition(MapObject& object, const math::vec3& position, float eyeOffset);
    void UpdateRange(MapObject& object, float range, float secondRange, VisibilityMark mark);
    void UpdateHeight(MapObject& object, float centre, float halfExtent);
    void SetObjectMode(MapObject& object, std::uint32_t mode);
    // The directions the object sees through binoculars: centre +- half width (radians).
    void SetViewInterval(MapObject& object, float centre, float halfWidth);
    // Queues the removal and detaches the contour from the object.
    void RemoveObject(MapObject& object, VisibilityMark mark);
    // The grid cell (column, row) had its cover changed.
    void MarkCellChanged(std::int32_t column, std::int32_t row);

    // Whether a contour of the alliance sees the point's cell.
    bool IsVisible(const math::vec3& point, std::int32_t alliance) const;
    // The line from one point to another over the visibility cells; point := to.
    TraceResult TraceLine(const math::vec3& from, const math::vec3& to, math::vec3& point) const;

    // Empties grids, rectangles, contours, the changed cells and both change queues.
    void Clear();

    // Applies every queued change and restamps the contours over changed cells; the queue
    // and the changed cells are left empty.
    void ApplyChanges();
    // Copies the alliance's grid into the war-fog texture over the changed rectangles (white
    // where seen, black elsewhere), then forgets the rectangles.
    void UpdateTexture(std::int32_t alliance);
    // The contour's stamp from its centre, radius, eye, mode and view interval.
    void ComputeStamp(VisibilityContour& contour) const;

    // The visibility cell of a world coordinate: 1 + floor((v + half map size) / 4) on the
    // map, 0 and cells per side + 1 the border.
    std::int32_t CellIndex(float v) const;
    std::int32_t GetCellsPerSide() const { return cellsPerSide_; }
    std::int32_t GetRowLength() const { return rowLength_; }

    // The queued changes, handed to the step that applies them; the queue is left empty.
    std::vector<VisibilityChange> TakeChanges();

    VisibilityContour* FindContour(std::int32_t objectId) const;
    VisibilityChange* FindChange(std::int32_t objectId);
    const std::vector<std::unique_ptr<VisibilityContour>>& GetContours() const { return contours_; }
    const std::vector<VisibilityChange>& GetChanges() const { return changes_; }
    std::vector<VisibilityChange>& GetRemovedChanges() { return removed_; }
    const std::set<CellPlace>& GetChangedCells() const { return changedCells_; }
    const std::vector<Rect>& GetChangedRects() const { return changedRects_; }
    std::map<std::int32_t, AllianceGrid>& GetAllianceGrids() { return allianceGrids_; }
    // The alliance's counter grid, made zero-filled when it has none yet.
    AllianceGrid& MakeAllianceGrid(std::int32_t alliance);

    // Takes the contour's stamp out of its alliance's grid, or lays it in, and records the
    // changed part.
    void RemoveStamp(const VisibilityContour& contour, AllianceGrid& grid);
    void AddStamp(const VisibilityContour& contour, AllianceGrid& grid);
    // Records a changed part, merging it with those it overlaps by more than a cell.
    void AddChangedRect(const Rect& rect);

private:
    static bool Merges(const Rect& a, const Rect& b);
    void StampGrid(const VisibilityContour& contour, AllianceGrid& grid, std::int32_t sign);
    // The stamp taken out (when it is in), the change's values taken, the stamp laid again
    // unless the contour was removed.
    void ApplyChange(const VisibilityChange& change);
    void Restamp(VisibilityContour& contour);
    // Whether a changed cell lies in the contour's stamp square.
    bool CoversChangedCell(const VisibilityContour& contour) const;
    // The world point at the centre of a visibility cell.
    math::vec3 CellCentre(std::int32_t column, std::int32_t row, float y) const;
    std::vector<VisibilityChange>::iterator LowerChange(std::vector<VisibilityChange>& changes,
                                                        std::int32_t objectId);
    VisibilityChange& InsertChange(VisibilityContour& contour);
    VisibilityChange& FindOrInsertChange(VisibilityContour& contour);
    // Removes the change when nothing is left in it and the contour waits no more.
    void RetireChange(VisibilityContour& contour);
    std::wstring DescribeAlliances() const;

    GridMap& grid_;
    std::vector<std::unique_ptr<VisibilityContour>> contours_; // by object id
    std::vector<VisibilityChange> changes_;                    // by object id
    std::vector<VisibilityChange> removed_;                    // by object id
    std::set<CellPlace> changedCells_;
    std::int32_t cellsPerSide_ = 0;
    std::int32_t rowLength_ = 2;
    float halfMapSize_ = 0.0f;
    std::map<std::int32_t, AllianceGrid> allianceGrids_;
    std::vector<Rect> changedRects_;
    render::TexturePtr texture_;
};

} // namespace map
