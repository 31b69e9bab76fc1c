#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of airplanes: flight heights and speeds, the assault dive, the fall and its smoke.
// Angles in radians and climb rates per tick; files show degrees and per second.
class AirplaneDesc : public LeafDesc<AirplaneDesc, UnitDesc> {
public:
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;

    AirplaneDesc();

    // The unit desc's table, then the flight keys: climb rates per second, the dive in
    // degrees, the fall smoke as "FallSmoke".
    int ExportToLua(Lua& lua, const std::wstring& fileName) override;
    void ImportFromLua(Lua& lua) override;
    // The unit desc's binding, then the propeller and wheel groups and the bomb gun.
    void BindModel(const boost::intrusive_ptr<models::Model>& model) override;

    // Bound from the model, not stored; -1 when absent.
    int PropellerStartedGroup = -1;
    int PropellerStoppedGroup = -1;
    int WheelsGroup = -1;
    // The first gun whose name contains "bomb".
    int BombGun = -1;

    std::wstring ExplosionDescName; // made where a falling airplane hits the sea
    ExhaustDescriptor FallSmokeDesc;
    std::wstring AccelerationSound;
    std::wstring SlowdownSound;
    float FlyingHeight = 100.0f;
    float SlowdownDistance = 150.0f;
    float AssaultAngle; // radians
    float AssaultMinHeight = 20.0f;
    float HeightSpeed = 0.0f;        // per tick
    float HeightAcceleration = 0.0f; // per tick
    int AirplaneType = 0; // 0 scout, 1 interceptor, 2 bomber, 3 light bomber, 4 transport

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::AirplaneDesc, "AirplaneDesc")
