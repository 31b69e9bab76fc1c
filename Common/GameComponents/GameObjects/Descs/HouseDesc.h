#pragma once

#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"
#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/StandingObjectDesc.h"

#include <boost/serialization/export.hpp>

#include <string>

namespace objects {

// The desc of houses: garrison, the house's own armament and micro-AI timing, the effects and
// decal of its destruction and a few radar values. Times in ticks, the radar sector in
// radians; files show seconds and degrees.
class HouseDesc : public LeafDesc<HouseDesc, StandingObjectDesc> {
public:
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;

    HouseDesc();

    ArmamentDesc Armament;
    int Garrison = 0; // soldiers the house holds; 0 or less: it cannot be occupied
    std::wstring DestructionRules;
    // Factor of the view range of soldiers inside; 1 leaves it unchanged.
    float AdjustVisibilityRange = 1.0f;
    float AlarmRange = 50.0f;
    int MicroAIMinTimeout = 20; // ticks
    int MicroAIMaxTimeout = 50; // ticks
    float DamageToInside = 0.1f;
    std::wstring RoofBreakEffect;
    std::wstring WallBreakEffect;
    std::wstring SmokeHouseEffect;
    std::wstring DeadDecal;
    float AshesPerHit = 0.0f;
    float RadarRadius = -1.0f; // above 0: a radar station of its owner
    float RadarSector = 0.0f;  // radians
    std::wstring RadarAlarm;
    std::wstring RadarAlarmVoice;
    std::wstring RadarAlarmShip;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::HouseDesc, "HouseDesc")
