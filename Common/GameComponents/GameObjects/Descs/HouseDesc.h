#pragma once

#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"
#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/StandingObjectDesc.h"

#include <boost/serialization/export.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace objects {

// The desc of houses: garrison, the house's own armament and micro-AI timing, the effects and
// decal of its destruction and a few radar values. Times in ticks, the radar sector in
// radians; files show seconds and degrees.
class HouseDesc : public LeafDesc<HouseDesc, StandingObjectDesc> {
public:
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;

    HouseDesc();

    int ExportToLua(Lua& lua, const std::wstring& fileName) override;
    void ImportFromLua(Lua& lua) override;
    // The common binding, then the window locators, the entrance and the damage zones with
    // their shares of the house's health.
    void BindModel(const boost::intrusive_ptr<models::Model>& model) override;

    // Zone kinds.
    enum ZoneKind : std::int32_t {
        ZoneBasement = 0,
        ZoneWall = 1,
        ZoneCorner = 2,
        ZoneRoof = 3,
        ZoneInterior = 4
    };
    // One damage zone of the model, bound with its groups, smoke locator and health share.
    struct DamageZoneRecord {
        std::int32_t Kind = ZoneWall;
        std::int32_t ModelZone = -1;
        std::int32_t FrameGroup = -1; // -1: the zone is never damaged or broken
        std::int32_t DebrisGroup = -1;
        std::int32_t DebrisLocator = -1;
        float Health = 0.0f;
        std::wstring Name; // the frame-group name it was bound by
    };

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

    // Bound from the model, not stored.
    std::vector<std::int32_t> FiringPositions; // the "locator_fireposition..." locators
    std::int32_t EntranceLocator = -1;
    std::vector<DamageZoneRecord> DamageZones;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::HouseDesc, "HouseDesc")
