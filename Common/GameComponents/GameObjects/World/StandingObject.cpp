/*
 * Corrects an object's next placement so that it sits on the terrain and, where asked, stands
 * straight. FixStandingPlacement reads the flags and edits the next state in place through small
 * helpers, which write only past a tolerance; the render placement then follows whether or not
 * anything moved.
 */
#include "Common/GameComponents/GameObjects/World/StandingObject.h"

#include <cmath>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/Map/GameMap.h"

void objects::StandingObject::FixStandingPlacement() {
    if (!(GameObjectFlags & object_flags::kFixedPlacement) &&
        (GameObjectFlags & object_flags::kTransformChanged)) {
        PutNextOnGround();
        if (GameObjectFlags & object_flags::kUpright) StandNextUpright();
    }
    FixPlacementRender();
}

void objects::StandingObject::MoveNextToHeight(float height) {
    Transformation& next = NextStateRef().Transformation;
    math::vec3 position = next.GetPosition();
    // Only the height is replaced. On ground at 5.00, a height of 5.02 is left alone and 5.05
    // becomes 5.00.
    if (std::fabs(height - position.y) > 0.03f) {
        position.y = height;
        next.MoveTo(position);
    }
}

void objects::StandingObject::PutNextOnGround() {
    MoveNextToHeight(
        map::GameMap::Instance().GetCellHeight(NextStateRef().Transformation.GetPosition()));
}

void objects::StandingObject::StandNextUpright() {
    Transformation& next = NextStateRef().Transformation;
    // For a unit up vector the dot product is the cosine of the lean, so leans below about 0.8
    // degrees stay.
    if (std::fabs(1.0f - math::Dot(next.GetUp(), math::vec3::UNIT_Y)) > 0.0001f)
        next.SetUpVector(math::vec3::UNIT_Y);
}

template <class Archive>
void objects::StandingObject::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("GameObject",
                                       boost::serialization::base_object<GameObject>(*this));
}

template <class Archive>
void objects::SpecialObject::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("GameObject",
                                       boost::serialization::base_object<GameObject>(*this));
}

HV3_INSTANTIATE_SERIALIZE(objects::StandingObject)
HV3_INSTANTIATE_SERIALIZE(objects::SpecialObject)
