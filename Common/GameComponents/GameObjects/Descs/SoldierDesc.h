#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/UnitDesc.h"

#include <boost/serialization/export.hpp>

#include <string>

namespace objects {

// The desc of soldiers: experience, type, crew and pilot abilities, sapper abilities, the
// firing posture and binoculars. Times in ticks, the binocular sector in radians.
class SoldierDesc : public LeafDesc<SoldierDesc, UnitDesc> {
public:
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;

    enum SoldierType { Infantry = 0, Sapper = 1, Officer = 2, Gunner = 3 };
    enum FirePosition { Standing = 0, Sitting = 1, Crawling = 2 };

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

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::SoldierDesc, "SoldierDesc")
