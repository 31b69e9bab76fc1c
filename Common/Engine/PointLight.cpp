/*
 * Advances animated point lights and archives both kinds of light. Start stamps StartTime and sets
 * the flags; each Update then turns the time into an age, divides it by Life and writes the scaled
 * curve values into the fields that drawing reads. Flags carries the state between calls: a new
 * light is already Running from time 0, but only Start adds Started.
 */
#include "Common/Engine/PointLight.h"

#include <cmath>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Math/ColorAsVector.h"

namespace render {

using boost::serialization::make_nvp;

// ---- PointLight ----

PointLight::PointLight() = default;

PointLight::~PointLight() = default;

bool PointLight::Update(float) {
    return true;
}

template <class Archive>
void PointLight::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("Position", Position);
    ar& make_nvp("Range", Range);
    math::SerializeColorAsVector(ar, "Color", Color);
    ar& make_nvp("Factor", Factor);
    ar& make_nvp("Flags", Flags);
}

// ---- DynamicPointLight ----

DynamicPointLight::DynamicPointLight()
    : FactorFunc(0.0f, 0.0f), RangeFunc(0.0f, 0.0f),
      ColorFunc(math::color4(0, 0, 0, 0), math::color4(0, 0, 0, 0)) {
    Flags = Running | Dynamic;
}

DynamicPointLight::~DynamicPointLight() = default;

bool DynamicPointLight::Update(float time) {
    if (!IsRunning()) return false;
    float age = time - StartTime;
    // A time before StartTime shows the beginning of the curves.
    if (age < 0.0f) age = 0.0f;
    if (!(Life > 0.0f)) {
        // No life to read the curves over (age / life would be NaN): the light is over.
        Flags &= ~Running;
        return false;
    }
    if (age >= Life) {
        // Looping also needs Started, so a light running only from its constructor goes out after
        // one life. Moving StartTime keeps later ages short: with Life 2, StartTime 10 and time
        // 15, age 5 wraps to 1, StartTime becomes 14 and u is 0.5.
        if ((Flags & Loop) && (Flags & Started)) {
            age = std::fmod(age, Life);
            StartTime = time - age;
        } else {
            Flags &= ~Running;
            return false;
        }
    }
    const float u = age / Life;
    Range = RangeFunc.EvaluateNext(u) * MaxRange;
    SquaredRange = Range * Range;
    const math::color4 color = ColorFunc.EvaluateNext(u);
    EffectiveColor = math::vec3(color.r, color.g, color.b);
    Factor = FactorFunc.EvaluateNext(u) * MaxFactor;
    EffectiveFactor = Factor;
    return true;
}

bool DynamicPointLight::IsRunning() const {
    return (Flags & Running) != 0;
}

DynamicPointLightPtr DynamicPointLight::Clone() const {
    DynamicPointLightPtr copy(new DynamicPointLight());
    // Replaces the constructor's Running, so Update on the copy returns false until Start is
    // called.
    copy->Flags = (Flags & Loop) | Dynamic;
    copy->StartTime = 0.0f;
    copy->Color = Color;
    copy->Position = Position;
    copy->SquaredRange = SquaredRange;
    copy->FactorFunc = FactorFunc;
    copy->RangeFunc = RangeFunc;
    copy->ColorFunc = ColorFunc;
    copy->MaxRange = MaxRange;
    copy->MaxFactor = MaxFactor;
    copy->Life = Life;
    return copy;
}

void DynamicPointLight::Start(float time) {
    Flags |= Running | Started;
    StartTime = time;
}

template <class Archive>
void DynamicPointLight::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("PointLight", boost::serialization::base_object<PointLight>(*this));
    ar& make_nvp("Range", RangeFunc);
    ar& make_nvp("Color", ColorFunc);
    ar& make_nvp("Factor", FactorFunc);
    ar& make_nvp("Life", Life);
    // The base part has already archived Flags; on loading, this second value is the one that
    // stays. StartTime is not archived.
    ar& make_nvp("Flags", Flags);
    ar& make_nvp("MaxRange", MaxRange);
    ar& make_nvp("MaxFactor", MaxFactor);
}

} // namespace render

HV3_INSTANTIATE_SERIALIZE(render::PointLight)
HV3_INSTANTIATE_SERIALIZE(render::DynamicPointLight)
