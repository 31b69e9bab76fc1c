#pragma once
#include <cstdint>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Math/BasicFunc.h"
#include "Common/BaseComponents/Math/Color.h"
#include "Common/BaseComponents/Math/Vector.h"

namespace render {

// A point light: the stored settings (range, colour, factor) and the effective values that
// drawing uses, which an animated light changes as it runs.
//
// Archive form: "Position", "Range", "Color" ("X", "Y", "Z", "W"), "Factor", "Flags"; export
// key "PointLight".
class PointLight : public common::basic_counted {
public:
    enum Flag : std::uint32_t {
        Loop = 0x1,
        Running = 0x2,
        Dynamic = 0x4, // set for every animated light
        Started = 0x8,
    };

    PointLight();
    ~PointLight() override;

    // Brings the effective values to the time; false once the light has gone out. A plain
    // light stays as it is.
    virtual bool Update(float time);

    std::uint32_t Flags = 0;
    math::vec3 Position;
    float SquaredRange = 1.0f;
    math::vec3 EffectiveColor{1.0f, 1.0f, 1.0f};
    float EffectiveFactor = 1.0f;
    float Range = 1.0f;
    math::color4 Color{1.0f, 1.0f, 1.0f, 1.0f};
    float Factor = 1.0f;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

using PointLightPtr = boost::intrusive_ptr<PointLight>;

class DynamicPointLight;
using DynamicPointLightPtr = boost::intrusive_ptr<DynamicPointLight>;

// A point light animated over a lifetime: its range, colour and factor follow curves over the
// normalised time 0..1 of its life, scaled by the maximum range and factor. It runs from Start
// until its life is over, or round and round when it loops.
//
// Archive form: "PointLight" (the base part), the curves "Range", "Color" and "Factor",
// "Life", "Flags", "MaxRange", "MaxFactor"; export key "DynamicPointLight".
class DynamicPointLight : public PointLight {
public:
    // Running, the curves constant 0, life 0.
    DynamicPointLight();
    ~DynamicPointLight() override;

    // Reads the curves at the light's age: false when it is not running or its life is over
    // (a light that loops starts its life again instead). A light whose life is not positive
    // stops at once.
    bool Update(float time) override;
    virtual bool IsRunning() const;
    // A light of the same settings, curves and life that has not been started; it keeps the
    // loop flag.
    virtual DynamicPointLightPtr Clone() const;

    // Sets it running from that time.
    void Start(float time);

    float Life = 0.0f;
    float StartTime = 0.0f;
    float MaxRange = 1.0f;
    float MaxFactor = 1.0f;
    math::LinearFunc<float> FactorFunc;
    math::LinearFunc<float> RangeFunc;
    math::LinearFunc<math::color4> ColorFunc;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace render

BOOST_CLASS_EXPORT_KEY2(render::PointLight, "PointLight")
BOOST_CLASS_EXPORT_KEY2(render::DynamicPointLight, "DynamicPointLight")
