// Rail cars coupled into chains.
#include "Common/GameComponents/GameObjects/UnitKinds/Train.h"

namespace objects {

void Train::RefreshRailRender(TrainState& state) {
    state.RenderTransform.MatrixRef() = state.Transformation.GetMatrix();
    state.RenderTransform.UpdateFromMatrix();
}

void Train::CoupleTo(Train& car) {
    const TrainDesc& desc = static_cast<const TrainDesc&>(GetDesc());
    const TrainDesc& carDesc = static_cast<const TrainDesc&>(car.GetDesc());
    const Transformation& placement = car.NextState().Transformation;
    math::vec3 offset = car.GetModel().GetLocatorPosition(carDesc.ConnectorBack) -
                        GetModel().GetLocatorPosition(desc.ConnectorFront);
    offset.y = 0.0f;
    const math::vec3 position =
        placement.GetPosition() + math::TransformNormal(offset, placement.GetMatrix());
    TrainState& next = static_cast<TrainState&>(NextStateRef());
    next.Transformation.Set(position, placement.GetUp(), placement.GetHeading());
    RefreshRailRender(next);
    TrainState& current = static_cast<TrainState&>(CurrentStateRef());
    current.Transformation = next.Transformation;
    current.RenderTransform = next.RenderTransform;
    SetRenderPose(position, placement.GetUp(), placement.GetHeading());
    MarkTransformChanged();

    GameObjectFlags |= object_flags::kValuesChanged;
    car.SetChild(UnitPtr(this));
    SetParent(UnitPtr(&car));
    ApplyChanges();
    SetRailSegment(position);
    next.SetRailDirection(car.LeafNextState().RailDirection);
    Direction = car.Direction;
}

} // namespace objects
