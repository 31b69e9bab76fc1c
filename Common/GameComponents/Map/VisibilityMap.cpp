/*
 * Counts for each alliance how many contours see each map cell, and draws one alliance's counts
 * into a texture. Calls that report an object's new values queue them, at most one change for an
 * object, and ApplyChanges turns the queue into stamps. A contour's centre, radius and stamp bits
 * describe what was added to the grid, so they must stay untouched until that same stamp has been
 * subtracted. Each stamping records a rectangle, which UpdateTexture redraws and then forgets.
 * Resize has to run before any stamping, since the grids are sized and indexed by its row length.
 */
#include "Common/GameComponents/Map/VisibilityMap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/Engine/TextureDesc.h"
#include "Common/Engine/TextureLock.h"
#include "Common/GameComponents/Map/GridMap.h"
#include "Common/GameComponents/Map/MapInfo.h"
#include "Common/GameComponents/Map/MapObject.h"
#include "Common/GameComponents/Map/TextureTexels.h"

namespace map {

namespace {

// Visibility cells are 4 m wide.
constexpr float kVisibilityCellScale = 0.25f;

// Converting a float outside the integer range is undefined, so the value is limited first. The
// negated comparison also sends NaN to the low limit. Half the integer range leaves room for the
// small offsets that callers add afterwards.
std::int32_t VisibilityTruncate(float v) {
    constexpr float kLow = static_cast<float>(std::numeric_limits<std::int32_t>::min() / 2);
    constexpr float kHigh = static_cast<float>(std::numeric_limits<std::int32_t>::max() / 2);
    if (!(v > kLow)) return static_cast<std::int32_t>(kLow);
    if (v > kHigh) return static_cast<std::int32_t>(kHigh);
    return static_cast<std::int32_t>(v);
}

// War-fog texels: white where the alliance sees, black elsewhere, both opaque.
constexpr std::uint32_t kSeenTexel = 0xFFFFFFFFu;
constexpr std::uint32_t kUnseenTexel = 0xFF000000u;

// Whole cells only, the fraction is dropped: a range of 10 m is 2.5 cells and gives radius 2.
std::int32_t StampRadius(float range) {
    return VisibilityTruncate(range * kVisibilityCellScale);
}

} // namespace

// ---- VisibilityContour ----

void VisibilityContour::SetStampRadius(std::int32_t r) {
    // A negative radius counts as 0, which leaves a stamp of one cell, the centre's own.
    if (r < 0) r = 0;
    const std::size_t edge = 2 * std::size_t(r) + 1;
    // The bits are wiped only when the size changes. With an equal radius the old bits stay until
    // ComputeStamp writes over all of them.
    if (Stamp.size() != edge * edge) Stamp.assign(edge * edge, 0);
    Radius = r;
    StampEdge = static_cast<std::int32_t>(edge);
    // The index of the stamp's middle cell, r full rows plus r cells: radius 2 has an edge of 5
    // and 25 cells, and the middle one is 12.
    StampSpan = (2 * r + 2) * r;
}

// ---- VisibilityMap ----

VisibilityMap::VisibilityMap(GridMap& grid) : grid_(grid) {
    changedRects_.reserve(10);
}

// Clear also takes the contour pointers out of the objects, which would otherwise point at freed
// contours.
VisibilityMap::~VisibilityMap() {
    Clear();
}

void VisibilityMap::Resize() {
    const float mapSize = MapInfo::Instance().MapSize();
    cellsPerSide_ = std::max(0, VisibilityTruncate(mapSize * kVisibilityCellScale));
    // One border cell on each side: a map of 1024 m has 256 cells a side and rows of 258, with the
    // map's own cells at 1..256.
    rowLength_ = cellsPerSide_ + 2;
    halfMapSize_ = mapSize * 0.5f;
}

void VisibilityMap::CreateTexture() {
    if (cellsPerSide_ <= 0) return;
    render::TextureDesc desc;
    desc.Type = render::TexturePlain;
    desc.Usage = render::UsageDynamic;
    // One texel for each map cell; the border cells have none.
    desc.Width = desc.Height = cellsPerSide_;
    desc.Depth = 1;
    desc.MipLevels = 1;
    desc.Format = render::FormatA8R8G8B8;
    texture_ = new render::Texture(desc);
}

math::vec3 VisibilityMap::GetWarFogParams() const {
    return MapInfo::Instance().MapTexTransform();
}

void VisibilityMap::ReleaseTexture() {
    texture_.reset();
}

// The negative scale and the subtraction cancel out, so this is 1 plus the cells from the low
// edge, the 1 skipping the border. With a half size of 512 m, -512 gives 1, 0 gives 129 and 512
// gives 257, the far border.
std::int32_t VisibilityMap::CellIndex(float v) const {
    return 1 - VisibilityTruncate((v + halfMapSize_) * -kVisibilityCellScale);
}

// Relies on contours_ being sorted by id. The search stops at the first id that is not smaller, so
// the id itself still has to be compared; null when the object has no contour.
VisibilityContour* VisibilityMap::FindContour(std::int32_t objectId) const {
    const auto found = std::lower_bound(contours_.begin(), contours_.end(), objectId,
                                        [](const std::unique_ptr<VisibilityContour>& c,
                                           std::int32_t id) { return c->ObjectId < id; });
    return found != contours_.end() && (*found)->ObjectId == objectId ? found->get() : nullptr;
}

// Gives the object's change if there is one, else the place where it belongs. Inserting there is
// what keeps the list sorted. The comparison reads the id through the contour, so a contour has to
// outlive its changes.
std::vector<VisibilityChange>::iterator
VisibilityMap::LowerChange(std::vector<VisibilityChange>& changes, std::int32_t objectId) {
    return std::lower_bound(
        changes.begin(), changes.end(), objectId,
        [](const VisibilityChange& c, std::int32_t id) { return c.Contour->ObjectId < id; });
}

// The swap hands the queue over without copying and leaves an empty one. The contours keep their
// waiting flag.
std::vector<VisibilityChange> VisibilityMap::TakeChanges() {
    std::vector<VisibilityChange> taken;
    taken.swap(changes_);
    return taken;
}

// The pointer leads into the vector, so it holds only until the next insertion or erasure.
VisibilityChange* VisibilityMap::FindChange(std::int32_t objectId) {
    const auto found = LowerChange(changes_, objectId);
    return found != changes_.end() && found->Contour->ObjectId == objectId ? &*found : nullptr;
}

// The caller has to know that the object has no change yet, since a second one would go in beside
// it. The returned reference lasts until the queue is altered again.
VisibilityChange& VisibilityMap::InsertChange(VisibilityContour& contour) {
    const auto place = LowerChange(changes_, contour.ObjectId);
    VisibilityChange change;
    change.Contour = &contour;
    return *changes_.insert(place, change);
}

VisibilityChange& VisibilityMap::FindOrInsertChange(VisibilityContour& contour) {
    if (VisibilityChange* change = FindChange(contour.ObjectId)) return *change;
    return InsertChange(contour);
}

// Called when a new value equals what the contour already has, after the caller cleared its own
// bit. With other bits left the change still has work to do and the contour goes on waiting; with
// none it is dropped and the contour stops waiting.
void VisibilityMap::RetireChange(VisibilityContour& contour) {
    const auto found = LowerChange(changes_, contour.ObjectId);
    if (found != changes_.end() && found->Contour == &contour) {
        if (found->Flags != 0) return;
        changes_.erase(found);
    }
    contour.Flags &= ~VisibilityPending;
}

std::wstring VisibilityMap::DescribeAlliances() const {
    std::wstring list;
    for (const auto& [alliance, grid] : allianceGrids_)
        list += std::to_wstring(alliance) + L", ";
    return list;
}

VisibilityMap::AllianceGrid& VisibilityMap::MakeAllianceGrid(std::int32_t alliance) {
    AllianceGrid& grid = allianceGrids_[alliance];
    // A new grid starts with zero counters. One that already has this size is left as it is,
    // counts included.
    grid.resize(std::size_t(rowLength_) * std::size_t(rowLength_), 0);
    return grid;
}

// Gives the object a contour and queues its first stamp. A contour with the object's id may still
// exist, since RemoveObject and ApplyChange leave it in contours_; it is then taken up again in
// place of a new one. An object that already has a contour is left alone.
void VisibilityMap::AddContour(MapObject& object, std::uint32_t mode, float range,
                               float secondRange, const math::vec3& position, float eyeOffset) {
    if (object.GetVisibilityContour() != nullptr) return;
    const std::int32_t id = object.GetId();
    VisibilityContour* contour = FindContour(id);
    // The radius the contour keeps until its change is applied; the new radius waits in the
    // change.
    std::int32_t stampRadius = 0;
    if (contour == nullptr) {
        // A change belongs to an existing contour, so one found here means that the queue and the
        // contours no longer match.
        if (FindChange(id) != nullptr)
            throw COMMON_FAILURE(L"found changes for new LVM for object %d") % id;
        auto made = std::make_unique<VisibilityContour>(id, object.GetAllianceId());
        contour = made.get();
        // No grid holds a stamp of it yet.
        contour->Flags = VisibilityStampOut;
        const auto place = std::lower_bound(contours_.begin(), contours_.end(), id,
                                            [](const std::unique_ptr<VisibilityContour>& c,
                                               std::int32_t i) { return c->ObjectId < i; });
        // Growing the vector moves the owning pointers but not the contours, so the plain pointers
        // held by changes and objects stay good.
        contours_.insert(place, std::move(made));
        InsertChange(*contour);
    } else {
        // The object is back, so a removal already applied and recorded for it is withdrawn.
        const auto removed = LowerChange(removed_, id);
        if (removed != removed_.end() && removed->Contour->ObjectId == id) removed_.erase(removed);
        // The stamp is still in the grid when the removal was queued but not yet applied. It has
        // to come out here, while the alliance, centre and radius are those it was added with; all
        // three may be overwritten below.
        if ((contour->Flags & VisibilityStampOut) == 0) {
            const auto grid = allianceGrids_.find(contour->Alliance);
            if (grid == allianceGrids_.end()) {
                throw COMMON_FAILURE(L"AddContour: removing old contour (alliance = %d) for "
                                     L"object (%d, %s, %s, %d) failed: invalid alliance (%s)") %
                    contour->Alliance % id % object.GetObjectName() % object.GetOwnerName() %
                    object.GetAllianceId() % DescribeAlliances();
            }
            RemoveStamp(*contour, grid->second);
            // Keeps ApplyChange from subtracting the same stamp a second time.
            contour->Flags |= VisibilityStampOut;
            stampRadius = contour->Radius;
        }
        // Its old stamp is out: from now on the contour sees for the object's present owner.
        contour->Alliance = object.GetAllianceId();
        FindOrInsertChange(*contour);
    }

    object.SetVisibilityContour(contour);
    contour->Object = &object;
    // Both branches above leave a change in the queue, so this is not null.
    VisibilityChange& change = *FindChange(id);
    change.Contour = contour;
    // Assigned, not added: a removal still waiting in the change is cancelled. The two bits make
    // ApplyChange take the centre, eye height, radius and second range.
    change.Flags = (mode & VisibilityModeMask) | VisibilityPending | VisibilityStampOut;
    change.Column = CellIndex(position.x);
    change.Row = CellIndex(position.z);
    change.EyeHeight = position.y + eyeOffset;
    change.Radius = StampRadius(range);
    change.SecondRange = secondRange;
    change.RangeSet = 1;

    // The stamp is out of the grid, so the centre may change at once. UpdatePosition then compares
    // with the new place, and can drop the waiting move without losing it.
    contour->CentreColumn = change.Column;
    contour->CentreRow = change.Row;
    contour->EyeHeight = change.EyeHeight;
    contour->SetStampRadius(stampRadius);
    contour->SecondRange = secondRange;
    contour->Range = range;
    contour->HalfRange = range * 0.5f;
    contour->Flags |= VisibilityPending;
}

// The comparison is with the contour's own cell, not with a queued one. A move from column 10 to
// 11 queues a change; moving back to 10 before ApplyChanges clears its 0x40 bit and, when nothing
// else is queued, drops it.
void VisibilityMap::UpdatePosition(MapObject& object, const math::vec3& position, float eyeOffset) {
    VisibilityContour* contour = object.GetVisibilityContour();
    if (contour == nullptr) return;
    const std::int32_t column = CellIndex(position.x);
    const std::int32_t row = CellIndex(position.z);
    if (column == contour->CentreColumn && row == contour->CentreRow) {
        // A new eye height alone never registers a change.
        if (VisibilityChange* change = FindChange(contour->ObjectId))
            change->Flags &= ~VisibilityPending;
        RetireChange(*contour);
        return;
    }
    // The new cell goes into the change alone, because the contour's centre is still needed to
    // take the old stamp out.
    VisibilityChange& change = FindOrInsertChange(*contour);
    change.Flags |= VisibilityPending;
    change.Column = column;
    change.Row = row;
    change.EyeHeight = position.y + eyeOffset;
    contour->Flags |= VisibilityPending;
}

void VisibilityMap::UpdateRange(MapObject& object, float range, float secondRange,
                                VisibilityMark mark) {
    const bool flag = mark == VisibilityMark::Marked;
    VisibilityContour* contour = object.GetVisibilityContour();
    if (contour == nullptr) return;
    const std::int32_t r = StampRadius(range);
    // Compared in whole cells: ranges of 10 m and 11 m both have radius 2 and cause no new stamp.
    if (r == contour->Radius && std::fabs(contour->SecondRange - secondRange) <= math::EPSILON) {
        VisibilityChange* change = FindChange(contour->ObjectId);
        if (change != nullptr) change->Flags &= ~(VisibilityStampOut | VisibilityRangeNoFlag);
        // With nothing else queued the exact range is still taken over, though the radius stays
        // the same.
        if (change == nullptr || change->Flags == 0) {
            contour->Range = range;
            contour->HalfRange = range * 0.5f;
            RetireChange(*contour);
        }
        return;
    }
    VisibilityChange* change = FindChange(contour->ObjectId);
    if (change == nullptr) {
        change = &InsertChange(*contour);
        // Either bit makes ApplyChange take the radius and second range; they differ only in the
        // mark the caller gave.
        change->Flags = flag ? VisibilityStampOut : VisibilityRangeNoFlag;
    } else if ((change->Flags & VisibilityRangeNoFlag) != 0 || !flag) {
        // The unmarked bit wins over the marked one: once a change has it, a later marked call
        // keeps it, and an unmarked call replaces a marked bit.
        change->Flags = (change->Flags & ~VisibilityStampOut) | VisibilityRangeNoFlag;
    } else {
        change->Flags |= VisibilityStampOut;
    }
    // The radius and second range wait in the change because the old stamp comes out with the old
    // radius. The exact range and its half play no part in stamping and are set at once.
    change->SecondRange = secondRange;
    change->Radius = r;
    change->RangeSet = 1;
    contour->Range = range;
    contour->HalfRange = range * 0.5f;
    contour->Flags |= VisibilityPending;
}

void VisibilityMap::UpdateHeight(MapObject& object, float centre, float halfExtent) {
    VisibilityContour* contour = object.GetVisibilityContour();
    if (contour == nullptr) return;
    const float low = centre - halfExtent;
    const float high = centre + halfExtent;
    // Equal within the tolerance to the extent already applied, so an extent queued earlier is
    // called off.
    if (std::fabs(low - contour->Low) <= math::EPSILON &&
        std::fabs(high - contour->High) <= math::EPSILON) {
        if (VisibilityChange* change = FindChange(contour->ObjectId))
            change->Flags &= ~VisibilityExtent;
        RetireChange(*contour);
        return;
    }
    // The queued mode bits are tested together with the current ones, so an extent reported in the
    // same tick as a switch to that mode is kept as well.
    VisibilityChange& change = FindOrInsertChange(*contour);
    // Only objects seen by their height (mode bit 4) keep a vertical extent.
    if (((contour->GetMode() | change.Flags) & 0x4) != 0) {
        change.Low = low;
        change.High = high;
        change.Flags |= VisibilityExtent;
    }
    contour->Flags |= VisibilityPending;
}

void VisibilityMap::SetObjectMode(MapObject& object, std::uint32_t mode) {
    VisibilityContour* contour = object.GetVisibilityContour();
    if (contour == nullptr) return;
    // The mode shares its word with the change's other flags, so stray bits would queue something
    // else.
    mode &= VisibilityModeMask;
    if (mode == contour->GetMode()) {
        if (VisibilityChange* change = FindChange(contour->ObjectId))
            change->Flags &= ~VisibilityModeMask;
        RetireChange(*contour);
        return;
    }
    if (VisibilityChange* change = FindChange(contour->ObjectId)) {
        // A mode queued earlier is replaced while the change's other bits stay.
        change->Flags = (change->Flags & ~VisibilityModeMask) | mode;
    } else {
        InsertChange(*contour).Flags = mode;
    }
    contour->Flags |= VisibilityPending;
}

void VisibilityMap::SetViewInterval(MapObject& object, float centre, float halfWidth) {
    VisibilityContour* contour = object.GetVisibilityContour();
    if (contour == nullptr) return;
    const float from = centre - halfWidth;
    const float to = centre + halfWidth;
    if (std::fabs(from - contour->ViewFrom) <= math::EPSILON &&
        std::fabs(to - contour->ViewTo) <= math::EPSILON) {
        // An equal interval leaves the queue alone: the values are already in the contour, and a
        // change queued when they were set still has to restamp it.
        return;
    }
    // Unlike a centre or radius, the interval may be set at once, since subtracting a stamp reads
    // the stored bits and not the angles. The change is queued to have the stamp recomputed.
    contour->ViewFrom = from;
    contour->ViewTo = to;
    FindOrInsertChange(*contour).Flags |= VisibilityViewInterval;
    contour->Flags |= VisibilityPending;
}

// Parts the object from its contour at once and queues the removal of the stamp. The contour
// itself stays, so the object need not outlive this call.
void VisibilityMap::RemoveObject(MapObject& object, VisibilityMark mark) {
    VisibilityContour* contour = object.GetVisibilityContour();
    if (contour == nullptr) return;
    VisibilityChange& change = FindOrInsertChange(*contour);
    if (mark == VisibilityMark::Marked) {
        // Assigning the flags drops moves, modes and ranges queued before. The marked form also
        // shrinks the contour to radius 0 when the change is applied, after its old stamp is out;
        // the unmarked form leaves the radius.
        change.Flags = VisibilityRemoval | VisibilityStampOut;
        change.Radius = 0;
        change.SecondRange = contour->SecondRange;
        change.RangeSet = 1;
    } else {
        change.Flags = VisibilityRemoval;
    }
    contour->Flags |= VisibilityPending;
    contour->Object = nullptr;
    object.SetVisibilityContour(nullptr);
}

void VisibilityMap::MarkCellChanged(std::int32_t column, std::int32_t row) {
    // The arguments count from the map's first cell, the stored place includes the border, hence
    // the 1. A cell marked twice is held once.
    changedCells_.insert(CellPlace{column + 1, row + 1});
}

// A cell is visible while at least one contour of the alliance counts it. Points off the grid and
// alliances without a grid give false.
bool VisibilityMap::IsVisible(const math::vec3& point, std::int32_t alliance) const {
    const std::int32_t column = CellIndex(point.x);
    const std::int32_t row = CellIndex(point.z);
    if (column < 0 || row < 0 || column >= rowLength_ || row >= rowLength_) return false;
    const auto grid = allianceGrids_.find(alliance);
    if (grid == allianceGrids_.end()) return false;
    const std::size_t index = std::size_t(row) * std::size_t(rowLength_) + std::size_t(column);
    return index < grid->second.size() && grid->second[index] != 0;
}

// Walks the cells from one point to the other and tells whether the terrain or the summed opacity
// stops the line. The start cell is not tested, and a line within one cell is clear at once.
VisibilityMap::TraceResult VisibilityMap::TraceLine(const math::vec3& from, const math::vec3& to,
                                                    math::vec3& point) const {
    point = to;
    const std::int32_t c0 = CellIndex(from.x);
    const std::int32_t r0 = CellIndex(from.z);
    std::int32_t c1 = CellIndex(to.x);
    std::int32_t r1 = CellIndex(to.z);
    // Indices can lie about a billion either side of zero, so their difference may not fit 32
    // bits. The steps are counted before the end is clamped, which keeps the slope of the whole
    // line: from height 10 to 2 over 8 cells it falls 1 a cell.
    const std::int64_t steps =
        std::max(std::llabs(std::int64_t(c1) - c0), std::llabs(std::int64_t(r1) - r0));
    const float heightStep = steps > 0 ? (to.y - from.y) / static_cast<float>(steps) : 0.0f;
    const auto clamp = [&](std::int32_t v) { return std::clamp(v, 0, rowLength_ - 1); };
    // The end is moved onto the grid, so the walk finishes on a stored cell; the start may lie
    // outside.
    c1 = clamp(c1);
    r1 = clamp(r1);

    // Cells outside the stored ones (a start off the map, or cells the grid lacks) are empty.
    const std::vector<GridMap::VMCell>& cells = grid_.GetVMData().Data;
    const auto cellAt = [&](std::int32_t column, std::int32_t row) {
        if (column < 0 || row < 0 || column >= rowLength_ || row >= rowLength_)
            return GridMap::VMCell{};
        const std::size_t index = std::size_t(row) * std::size_t(rowLength_) + std::size_t(column);
        return index < cells.size() ? cells[index] : GridMap::VMCell{};
    };

    const std::int64_t dc = std::int64_t(c1) - c0;
    const std::int64_t dr = std::int64_t(r1) - r0;
    // The walk takes one cell a step along the longer axis, so it arrives after exactly major
    // steps.
    const bool majorColumn = std::llabs(dc) > std::llabs(dr);
    const std::int64_t major = majorColumn ? std::llabs(dc) : std::llabs(dr);
    const std::int64_t minor = majorColumn ? std::llabs(dr) : std::llabs(dc);
    const std::int32_t stepC = dc < 0 ? -1 : 1;
    const std::int32_t stepR = dr < 0 ? -1 : 1;

    std::int32_t column = c0;
    std::int32_t row = r0;
    std::int64_t accumulated = 0;
    float lineHeight = from.y;
    float transparency = 1.0f;
    float opacitySum = 0.0f;
    float previousHeight = FLT_MAX;
    bool blocked = false;
    for (;;) {
        // Arrival is tested before blocking, so the end cell's own height cannot hide it.
        if (column == c1 && row == r1) return TraceClear;
        if (blocked) return TraceBlocked;
        if (majorColumn)
            column += stepC;
        else
            row += stepR;
        // Spreads the minor steps evenly: with 5 major and 2 minor cells the sum runs 2, 4, 6, 3,
        // 5 and side steps come at the third and fifth cell, which lands exactly on the end.
        accumulated += minor;
        if (accumulated >= major) {
            accumulated -= major;
            if (majorColumn)
                row += stepR;
            else
                column += stepC;
        }
        // Tested before the cell is read, so the end cell's own opacity does not count, but that
        // of the cells before it does.
        if (transparency <= 0.0f) return TraceOpaque;
        const GridMap::VMCell cell = cellAt(column, row);
        // The ground counts as lower by half its height difference to the previous cell: going
        // from 4 to 10, a line at 8 passes the threshold of 7 and one at 6 is blocked. The huge
        // starting value puts the first threshold far below any terrain, so the first cell does
        // not block.
        blocked = lineHeight < cell.Height - std::fabs(cell.Height - previousHeight) * 0.5f;
        previousHeight = cell.Height;
        opacitySum += cell.Opacity;
        lineHeight += heightStep;
        // The running sum is subtracted, so a cell weighs again on each later step: three cells of
        // opacity 0.2 leave 0.8, then 0.4, then -0.2, and the next step ends the trace.
        transparency -= opacitySum;
    }
}

// Undoes AddStamp only while the contour's centre, radius and bits are unchanged since the stamp
// was added; otherwise counters would stay too high or fall below zero.
void VisibilityMap::RemoveStamp(const VisibilityContour& contour, AllianceGrid& grid) {
    StampGrid(contour, grid, -1);
}

void VisibilityMap::AddStamp(const VisibilityContour& contour, AllianceGrid& grid) {
    StampGrid(contour, grid, 1);
}

// Adds or subtracts the stamp's bits cell by cell. The counters are what lets stamps overlap: a
// cell seen by two contours holds 2, and it stays visible at 1 when one of them leaves.
void VisibilityMap::StampGrid(const VisibilityContour& contour, AllianceGrid& grid,
                              std::int32_t sign) {
    const std::int32_t r = contour.Radius;
    const std::int32_t last = rowLength_ - 1;
    // The square is cut to the grid, border included, while the stamp index below still counts
    // from the uncut corner.
    const std::int32_t firstColumn = std::max(contour.CentreColumn - r, 0);
    const std::int32_t lastColumn = std::min(contour.CentreColumn + r, last);
    const std::int32_t firstRow = std::max(contour.CentreRow - r, 0);
    const std::int32_t lastRow = std::min(contour.CentreRow + r, last);
    const std::int32_t edge = contour.StampEdge;
    for (std::int32_t row = firstRow; row <= lastRow; ++row) {
        for (std::int32_t column = firstColumn; column <= lastColumn; ++column) {
            const std::size_t stampIndex =
                std::size_t(row - (contour.CentreRow - r)) * std::size_t(edge) +
                std::size_t(column - (contour.CentreColumn - r));
            const std::size_t gridIndex =
                std::size_t(row) * std::size_t(rowLength_) + std::size_t(column);
            if (stampIndex < contour.Stamp.size() && gridIndex < grid.size())
                grid[gridIndex] += sign * (contour.Stamp[stampIndex] & 1);
        }
    }
    if (firstColumn > lastColumn || firstRow > lastRow) return; // the stamp lies off the grid
    const auto clampRect = [&](std::int32_t v) { return std::clamp(v, 0, cellsPerSide_); };
    // The rectangle is in texels with exclusive ends. Cells 10..14 are texels 9..13, and one texel
    // of margin on each side makes it 8..15.
    AddChangedRect(Rect{clampRect(firstColumn - 2), clampRect(firstRow - 2),
                        clampRect(lastColumn + 1), clampRect(lastRow + 1)});
}

// Rectangles join when they share more than one texel along both axes: 8..15 and 13..20 overlap by
// 2 and join, 8..15 and 14..20 overlap by 1 and stay apart.
bool VisibilityMap::Merges(const Rect& a, const Rect& b) {
    return a.X1 - b.X0 > 1 && a.Y1 - b.Y0 > 1 && b.X1 - a.X0 > 1 && b.Y1 - a.Y0 > 1;
}

// Keeps the list short and mostly free of overlaps, so that UpdateTexture writes few texels twice.
void VisibilityMap::AddChangedRect(const Rect& rect) {
    const auto merge = [](Rect& into, const Rect& other) {
        into.X0 = std::min(into.X0, other.X0);
        into.Y0 = std::min(into.Y0, other.Y0);
        into.X1 = std::max(into.X1, other.X1);
        into.Y1 = std::max(into.Y1, other.Y1);
    };
    for (Rect& stored : changedRects_) {
        if (!Merges(stored, rect)) continue;
        merge(stored, rect);
        // The grown rectangle may now meet others: merge pairwise until none do.
        bool merged = true;
        while (merged) {
            merged = false;
            for (std::size_t i = 0; i < changedRects_.size() && !merged; ++i) {
                for (std::size_t j = i + 1; j < changedRects_.size() && !merged; ++j) {
                    if (!Merges(changedRects_[i], changedRects_[j])) continue;
                    merge(changedRects_[i], changedRects_[j]);
                    // The last rectangle fills the gap, as their order has no meaning. The search
                    // then starts over, since the grown rectangle may meet one passed before; each
                    // round removes one, so it ends.
                    changedRects_[j] = changedRects_.back();
                    changedRects_.pop_back();
                    merged = true;
                }
            }
        }
        return;
    }
    changedRects_.push_back(rect);
}

// ---- Applying the changes ----
//
// Once a tick, after the objects moved, ApplyChanges turns the queue into stamps:
// - Every pending change, in id order: the contour's old stamp leaves its alliance's grid
//   unless it is out already (0x80); the change's values are taken (the centre and eye height
//   with 0x40, the radius and second range value with 0x80 or 0x400, the vertical extent with
//   0x100, the mode when the change names one: a zero-filled change keeps the mode). A removal
//   keeps the stamp out and moves the change to the second vector; any other change lays the
//   recomputed stamp into its alliance's grid, made on first use.
// - Contours in their grids whose stamp square holds a cell marked changed, and that had no
//   change of their own, are restamped: the cover between them and what they saw moved.
// - Every stamp taken out or laid in records its rectangle for UpdateTexture; the queue and
//   the changed cells are emptied, and no contour waits (0x40) any more.
//
// A stamp sees a cell within its radius (a circle of cells) when TraceLine from the eye (the
// centre cell's middle at eye height plus the second range value) to the middle of the cell at
// the cell's height is clear. Flying contours (mode 1) see every cell of the circle; through
// binoculars (mode 4) only the cells whose direction lies in the view interval, and their own.

void VisibilityMap::ApplyChanges() {
    // Chosen first: the contours that change anyway are left out, by a walk of both sorted
    // lists.
    std::vector<VisibilityContour*> covering;
    if (!changedCells_.empty()) {
        auto change = changes_.begin();
        for (const auto& contour : contours_) {
            while (change != changes_.end() && change->Contour->ObjectId < contour->ObjectId)
                ++change;
            const bool changing =
                change != changes_.end() && change->Contour->ObjectId == contour->ObjectId;
            if (!changing && (contour->Flags & VisibilityStampOut) == 0 &&
                CoversChangedCell(*contour)) {
                covering.push_back(contour.get());
            }
        }
    }
    for (const VisibilityChange& change : changes_)
        ApplyChange(change);
    // The pointers are still good here, because applying a change, even a removal, does not delete
    // the contour.
    for (VisibilityContour* contour : covering)
        Restamp(*contour);
    changes_.clear();
    changedCells_.clear();
}

// Any change, whatever its flags, takes the stamp out and, unless it is a removal, lays in a new
// one. The order matters: the old stamp leaves first, then the values it depended on are
// overwritten.
void VisibilityMap::ApplyChange(const VisibilityChange& change) {
    VisibilityContour& contour = *change.Contour;
    if ((contour.Flags & VisibilityStampOut) == 0) {
        const auto grid = allianceGrids_.find(contour.Alliance);
        if (grid != allianceGrids_.end()) RemoveStamp(contour, grid->second);
        contour.Flags |= VisibilityStampOut;
    }
    if ((change.Flags & VisibilityPending) != 0) {
        contour.CentreColumn = change.Column;
        contour.CentreRow = change.Row;
        contour.EyeHeight = change.EyeHeight;
    }
    if ((change.Flags & (VisibilityStampOut | VisibilityRangeNoFlag)) != 0) {
        // May resize and wipe the stamp bits, which is fine now that they are out of the grid.
        contour.SetStampRadius(change.Radius);
        contour.SecondRange = change.SecondRange;
    }
    if ((change.Flags & VisibilityModeMask) != 0)
        contour.Flags = (contour.Flags & ~VisibilityModeMask) | (change.Flags & VisibilityModeMask);
    if ((change.Flags & VisibilityExtent) != 0) {
        contour.Low = change.Low;
        contour.High = change.High;
    }
    contour.Flags &= ~VisibilityPending;

    if ((change.Flags & VisibilityRemoval) != 0) {
        // Keeps one removal for an object, the latest, in a list sorted by id so that AddContour
        // can find and withdraw it.
        const auto place = LowerChange(removed_, contour.ObjectId);
        if (place != removed_.end() && place->Contour->ObjectId == contour.ObjectId) {
            *place = change;
        } else {
            removed_.insert(place, change);
        }
        return;
    }
    ComputeStamp(contour);
    AddStamp(contour, MakeAllianceGrid(contour.Alliance));
    // Cleared after the stamp went in: the flag is absent exactly while a grid counts this stamp.
    contour.Flags &= ~VisibilityStampOut;
}

// Expects the stamp to be in the grid. It has to be subtracted before ComputeStamp overwrites the
// bits, or the new bits would be subtracted in place of the old.
void VisibilityMap::Restamp(VisibilityContour& contour) {
    AllianceGrid& grid = MakeAllianceGrid(contour.Alliance);
    RemoveStamp(contour, grid);
    ComputeStamp(contour);
    AddStamp(contour, grid);
}

bool VisibilityMap::CoversChangedCell(const VisibilityContour& contour) const {
    const std::int32_t r = contour.Radius;
    for (std::int32_t row = contour.CentreRow - r; row <= contour.CentreRow + r; ++row) {
        // The set is ordered by row first, so this finds the row's first changed cell from the
        // square's left edge on. With columns 3..7, a hit at column 9 or in a later row means that
        // the row has none inside. This costs one lookup for each row of the square.
        const auto found = changedCells_.lower_bound(CellPlace{contour.CentreColumn - r, row});
        if (found != changedCells_.end() && found->Row == row &&
            found->Column <= contour.CentreColumn + r) {
            return true;
        }
    }
    return false;
}

// The reverse of CellIndex: with a half size of 512 m, column 129 gives 128 * 4 + 2 - 512 = 2, and
// CellIndex(2) is 129 again.
math::vec3 VisibilityMap::CellCentre(std::int32_t column, std::int32_t row, float y) const {
    const float cell = 1.0f / kVisibilityCellScale;
    return math::vec3(float(column - 1) * cell + cell * 0.5f - halfMapSize_, y,
                      float(row - 1) * cell + cell * 0.5f - halfMapSize_);
}

// Writes every cell of the stamp, so nothing of an earlier one is left. The contour must not be
// counted in a grid at this time.
void VisibilityMap::ComputeStamp(VisibilityContour& contour) const {
    const std::int32_t r = contour.Radius;
    const std::int32_t edge = contour.StampEdge;
    const std::uint32_t mode = contour.GetMode();
    const std::vector<GridMap::VMCell>& cells = grid_.GetVMData().Data;
    // The eye stands in the middle of its cell, so moves within one cell would not alter the
    // stamp.
    const math::vec3 eye = CellCentre(contour.CentreColumn, contour.CentreRow,
                                      contour.EyeHeight + contour.SecondRange);
    const float width = contour.ViewTo - contour.ViewFrom;
    // The angle is 0 towards higher columns and grows towards higher rows. Its offset from the
    // interval's start is wrapped to 0..2 pi, so intervals across the seam work: from 3.0 to 3.5,
    // the direction -3.0 has offset -6.0, wrapped 0.28, and lies inside.
    const auto inInterval = [&](std::int32_t dx, std::int32_t dy) {
        if ((dx == 0 && dy == 0) || width >= math::TWO_PI) return true;
        float offset = std::atan2(float(dy), float(dx)) - contour.ViewFrom;
        offset = std::fmod(offset, math::TWO_PI);
        if (offset < 0.0f) offset += math::TWO_PI;
        return offset <= width;
    };
    for (std::int32_t dy = -r; dy <= r; ++dy) {
        for (std::int32_t dx = -r; dx <= r; ++dx) {
            const std::int32_t column = contour.CentreColumn + dx;
            const std::int32_t row = contour.CentreRow + dy;
            // Radius 2 keeps 13 of the 25 cells: (2, 0) lies in the circle, (2, 1) with 5 > 4 does
            // not. These cheap tests come first so that lines are traced only to the cells left
            // over.
            bool seen = dx * dx + dy * dy <= r * r && column >= 0 && row >= 0 &&
                        column < rowLength_ && row < rowLength_;
            if (seen && mode == VisibilityModeBinoculars) seen = inInterval(dx, dy);
            if (seen && mode != VisibilityModeFlying) {
                const std::size_t index =
                    std::size_t(row) * std::size_t(rowLength_) + std::size_t(column);
                const float height = index < cells.size() ? cells[index].Height : 0.0f;
                math::vec3 end;
                seen = TraceLine(eye, CellCentre(column, row, height), end) == TraceClear;
            }
            contour.Stamp[std::size_t(dy + r) * std::size_t(edge) + std::size_t(dx + r)] =
                seen ? 1 : 0;
        }
    }
}

// Redraws just the recorded rectangles; texels outside them keep what an earlier call wrote.
// Stamps of all alliances record into the same list, so some texels may be written without
// changing.
void VisibilityMap::UpdateTexture(std::int32_t alliance) {
    if (texture_ && !changedRects_.empty()) {
        TextureTexels texels(*texture_, render::LockWrite);
        // Four bytes are copied for each texel below, so a failed lock or a narrower format must
        // not get there.
        if (texels.IsValid() && texels.BytesPerTexel() >= 4) {
            const auto grid = allianceGrids_.find(alliance);
            // An alliance without a grid sees nothing, and its rectangles are painted black.
            const AllianceGrid* counters = grid != allianceGrids_.end() ? &grid->second : nullptr;
            // Texel (x, y) shows cell (x + 1, y + 1): the border has no texel.
            for (const Rect& rect : changedRects_) {
                const std::int32_t x1 = std::min(rect.X1, texels.Width());
                const std::int32_t y1 = std::min(rect.Y1, texels.Height());
                for (std::int32_t y = std::max(rect.Y0, 0); y < y1; ++y) {
                    for (std::int32_t x = std::max(rect.X0, 0); x < x1; ++x) {
                        const std::size_t index =
                            std::size_t(y + 1) * std::size_t(rowLength_) + std::size_t(x + 1);
                        const bool seen =
                            counters != nullptr && index < counters->size() && (*counters)[index];
                        const std::uint32_t texel = seen ? kSeenTexel : kUnseenTexel;
                        std::memcpy(texels.Texel(x, y), &texel, sizeof texel);
                    }
                }
            }
            texels.MarkModified();
        }
    }
    // Emptied even when nothing was drawn, so the list does not pile up while there is no texture.
    changedRects_.clear();
}

void VisibilityMap::Clear() {
    // The counters go without any stamp being subtracted, which is consistent only because the
    // contours go in the same call.
    allianceGrids_.clear();
    changedRects_.clear();
    // Objects that still point to a contour let go of it first.
    for (const auto& contour : contours_) {
        if (contour->Object != nullptr) contour->Object->SetVisibilityContour(nullptr);
    }
    contours_.clear();
    changedCells_.clear();
    // Changes and removals point at the contours just freed, so they must not survive this call.
    changes_.clear();
    removed_.clear();
}

} // namespace map
