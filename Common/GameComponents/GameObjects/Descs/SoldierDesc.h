#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"
#include "Common/GameComponents/GameObjects/SoldierTypes.h"

#include <boost/serialization/export.hpp>

#include <string>

namespace objects {

// The desc of soldiers: experience, type, crew and pilot abilities, sapper abilities, the
// firing posture and binoculars. Times in ticks, the binocular sector in radians.
class SoldierDesc : public LeafDesc<SoldierDesc, UnitDesc>, public SoldierTypes {
public:
    static constexpr int kIdleTrackCount = 5;
    static constexpr int kSeatTrackCount = 9;

    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;
    // The unit's table with the soldier's keys and "SapperDescription" ("SoldierType" is not
    // shown); a negative "BinocularSector" is -1 either way.
    int ExportToLua(Lua& lua, const std::wstring& fileName) override;
    void ImportFromLua(Lua& lua) override;
    // The unit's binding, then the posture damage zones (a missing one is logged and -1), the
    // idle tracks and the animation tracks by name.
    void BindModel(const boost::intrusive_ptr<models::Model>& model) override;

    struct MineDisarmChance {
        float TankDisarmChance = 0.0f;      // anti-tank mines (type 0)
        float PersonnelDisarmChance = 0.0f; // any other mine

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    struct SapperDescription {
        int MineScanTime = -1; // ticks; -1: cannot search for mines
        int SetMineTime = -1;  // ticks; -1: cannot lay mines
        float MineScanRadius = 0.0f;
        int MineAmmoIndex = 1; // the ammunition counter the mine stock is taken from
        int MineAmmoAmount = 0;
        std::wstring MineDescName; // stored narrow, in the ANSI code page
        MineDisarmChance DisarmChance;

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    float Experience = 0.0f;
    int Type = Infantry;
    bool CanBeCrew = false;
    bool CanBePilot = false;
    SapperDescription SapperDesc;
    int Position = Standing;    // the posture taken to aim
    int ChangePositionTime = 0; // ticks
    float BinocularDistance = 0.0f;
    float BinocularSector = 0.0f; // radians

    // Found on the bound model, -1 when it has no such track or zone; not stored. By
    // posture unless noted.
    int MoveTracks[MP_Count] = {-1, -1, -1, -1};
    int MoveToIdleTracks[MP_Count] = {-1, -1, -1, -1};
    int AimTracks[MP_Count] = {-1, -1, -1, -1};
    int FireTracks[MP_Count] = {-1, -1, -1, -1};
    int DeathTracks[MP_Count] = {-1, -1, -1, -1};
    int SecondaryFireTracks[MP_Count][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
    int BinocularTracks[MP_Count] = {-1, -1, -1, -1};
    int SupplyingTrack = -1;
    int CureTracks[MP_Count] = {-1, -1, -1, -1};
    int RefuelTrack = -1;
    int MineTracks[2] = {-1, -1}; // sitting, crawling
    int SeatTracks[kSeatTrackCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int IdleTracks[MP_Count][kIdleTrackCount] = {};
    int IdleTrackCounts[MP_Count] = {0, 0, 0, 0};
    int PostureDamageZones[MP_Count] = {-1, -1, -1, -1};

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

private:
    // "standing_idle_01" ... "_05" per posture; the count stops at the first missing one.
    void BindIdleTracks(const models::Model& model);
    void BindAnimationTracks(const models::Model& model);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::SoldierDesc, "SoldierDesc")
