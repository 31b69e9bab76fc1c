/*
 * Works out how far the objects over one grid cell block movement and sight. ObjectCoverFilter
 * chooses the objects and the placement and heading to use for each;
 * CellCoverAccumulator::AddObject turns these into a covered area and treats the object as
 * ignored, partial or full. Finish must follow the last AddObject, as the public results hold
 * their defaults until it combines the partial and full groups.
 */
#include "Common/GameComponents/Map/CellCover.h"

#include <algorithm>

#include "Common/BaseComponents/Geometry/Mesh.h"
#include "Common/BaseComponents/Math/Matrix.h"
#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/Map/ObjectCategories.h"
#include "Common/GameComponents/Models/Model.h"

namespace map {

namespace {

constexpr float kCoverTrunkHalfSize = 0.5f;

math::vec2 CoverGroundPosition(const math::mat4x4& placement) {
    const math::vec3 p = placement.GetTranslation();
    return {p.x, p.z};
}

} // namespace

const geometry::Mesh* FindPathSurface(const models::Model* model, int index) {
    if (model == nullptr) return nullptr;
    const geometry::Mesh* surfaces[] = {&model->PathSurface0, &model->PathSurface1,
                                        &model->PathSurface2};
    if (index < 0 || index > 2) return nullptr;
    const geometry::Mesh* surface = surfaces[index];
    // Fewer than three points enclose no area, so such a surface counts as absent and CoveredArea
    // falls back to another footprint.
    return surface->GetVertexBuffer().GetSize() > 2 ? surface : nullptr;
}

bool CountsInCells(const MapObject& object) {
    if (object.IsFogged() && object.GetLeafId() != descs::kRuinLeaf &&
        object.GetLeafId() != descs::kSupplyLeaf)
        return false;
    return object.GetCategory() != kBridgeCategory;
}

bool ObjectCoverFilter::Accepts(const MapObject& object) const {
    if (!CountsInCells(object)) return false;
    // A tree is tested at its placement from PlacementOf, so one being moved is accepted by the
    // cell it is going to.
    if (object.GetCategory() == kTreeCategory)
        return math::box(PlacementOf(object).GetTranslation(), TreeExtents).Overlaps(Box);
    return true;
}

const math::mat4x4& ObjectCoverFilter::PlacementOf(const MapObject& object) const {
    return &object == Moving ? object.GetNextMatrix() : object.GetCurrentMatrix();
}

float ObjectCoverFilter::HeadingOf(const MapObject& object) const {
    return &object == Moving ? object.GetNextHeading() : object.GetCurrentHeading();
}

CellCoverAccumulator::CellCoverAccumulator(const math::box& cellBox)
    : cell_(math::ConvexPolygon::FromBox(cellBox)) {}

float CellCoverAccumulator::CoveredArea(const MapObject& object, const math::vec2& position,
                                        float heading) const {
    if (const geometry::Mesh* roof = FindPathSurface(object.GetPathModel(), 2)) {
        // The cell is brought into the object's space, which spares transforming the mesh; a copy
        // is used because cell_ serves later objects too.
        math::ConvexPolygon local = cell_;
        local.InverseTransform(position, heading);
        return local.MeshOverlapArea(*roof);
    }
    if (object.GetCategory() == kTreeCategory)
        return cell_.OverlapArea(
            math::ConvexPolygon::FromRect(position, {kCoverTrunkHalfSize, kCoverTrunkHalfSize}));
    return cell_.OverlapArea(
        math::ConvexPolygon::FromOrientedBox(object.GetBoundingBox(), position, heading));
}

void CellCoverAccumulator::AddObject(const MapObject& object, const math::mat4x4& placement,
                                     float heading) {
    const CoverValues values = object.GetCoverValues();
    const float area = CoveredArea(object, CoverGroundPosition(placement), heading);
    if (area < values.IgnoreSquare) return;
    const float human = static_cast<float>(values.HumanPassability);
    const float vehicle = static_cast<float>(values.VehiclePassability);
    const float opacity = 1.0f - values.Transparency;
    if (area > values.FullSquare) {
        fullHuman_ += human;
        fullVehicle_ += vehicle;
        fullOpacity_ += opacity;
        return;
    }
    // With IgnoreSquare 1 and FullSquare 5, an area of 3 gives the ratio (3 - 1) / (5 - 1) = 0.5;
    // an area of exactly 5 still lands here, with ratio 1.
    partialArea_ += area;
    partial_.push_back({human, vehicle, opacity, area,
                        (area - values.IgnoreSquare) / (values.FullSquare - values.IgnoreSquare)});
}

void CellCoverAccumulator::Finish() {
    float human = 0.0f;
    float vehicle = 0.0f;
    float opacity = 0.0f;
    if (partial_.size() == 1) {
        const PartialCover& only = partial_.front();
        human = only.Ratio * only.Human;
        vehicle = only.Ratio * only.Vehicle;
        opacity = only.Ratio * only.Opacity;
    } else if (partial_.size() > 1) {
        // Several partial covers are weighted by their share of partialArea_ and their ratios are
        // not used: areas 1 and 3 with Human 40 and 80 give 0.25 * 40 + 0.75 * 80 = 70.
        for (const PartialCover& cover : partial_) {
            const float weight = cover.Area / partialArea_;
            human += weight * cover.Human;
            vehicle += weight * cover.Vehicle;
            opacity += weight * cover.Opacity;
        }
    }
    Human = human + fullHuman_;
    Vehicle = vehicle + fullVehicle_;
    // Opacities add up without limit, so two full covers of 0.7 each would give 1 - 1.4 = -0.4;
    // the clamp makes that 0.
    Transparency = std::clamp(1.0f - (opacity + fullOpacity_), 0.0f, 1.0f);
}

} // namespace map
