#pragma once

#include "Common/GameComponents/GameObjects/Descs/ArmamentDesc.h"
#include "Common/GameComponents/GameObjects/Descs/CargoDescription.h"
#include "Common/GameComponents/GameObjects/Descs/GameObjectDesc.h"

#include <cstddef>
#include <string>
#include <vector>

namespace objects {

// The description of everything that moves and fights: supply costs, movement and turning
// per terrain, micro-AI timing, sight, armament, armour, voices, crew and passenger seats,
// trails and exhausts, damage parts of the model, experience and flooding. Held in game
// units (ticks, per tick, radians); files and Lua show seconds, per second and degrees.
class UnitDesc : public GameObjectDesc {
public:
    // Entries of the fixed arrays: terrain types, and particle systems of a trace.
    static constexpr std::size_t TerrainCount = 10;
    static constexpr std::size_t TraceSystemCount = 10;

    struct Armor {
        float Default = 0.0f;
        float Front = 0.0f;
        float Back = 0.0f;
        float Side = 0.0f;
        float Turret = 0.0f;

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    // Speeds on one terrain type, per tick.
    struct TerrainDescriptor {
        float MaxSpeed = 0.0f;
        float MaxAcceleration = 0.0f;

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    // A track or wake trail: particle systems at a locator.
    struct TraceDescriptor {
        std::wstring Name;
        int Locator = 0;
        std::wstring ParticleSystems[TraceSystemCount];

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    struct ExhaustDescriptor {
        std::wstring Name;
        int Locator = 0;
        std::wstring ParticleSystem;

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    struct UnitSound {
        std::wstring Moving;

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    // The unit's voices. Held in the order of their Lua keys; files store them in an order
    // of their own.
    struct AcknowledgeSound {
        enum Voice {
            UnitSelected,
            CommandAccepted,
            CommandFailed,
            CommandCanceled,
            ShipStartMoving,
            ShipStopMoving,
            FireObjectAccepted,
            FirePointAccepted,
            PeriodicFire,
            FireFailed,
            TooClose,
            TooFar,
            InvalidTarget,
            LowAmmo,
            OutOfAmmo,
            LowFuel,
            OutOfFuel,
            MineField,
            TakeOff,
            Landing,
            Attack,
            AirDamage,
            AckDamage,
            Damage,
            CriticalDamage,
            OutOfSpace,
            BeginSupply,
            EndSupply,
            Idle,
            EnemySighted,
            EngineHit,
            Immobilized,
            VoiceCount
        };
        // Key names in declaration (Lua) order, and the voices in file order.
        static const char* const Names[VoiceCount];
        static const Voice ArchiveOrder[VoiceCount];

        std::wstring Sounds[VoiceCount];

        const std::wstring& Get(Voice voice) const { return Sounds[voice]; }

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    // Indices into the bound model, -1 until bound or when the model lacks them.
    struct DamageParts {
        int TurretZone = -1;
        int TurretGroup = -1;
        int TurretDestroyedGroup = -1;
        int BodyGroup = -1;
        int BodyDestroyedGroup = -1;
        int LeftZone = -1;
        int LeftTrackGroup = -1;
        int LeftTrackDestroyedGroup = -1;
        int LeftTrackSecondDestroyedGroup = -1;
        int RightZone = -1;
        int RightTrackGroup = -1;
        int RightTrackDestroyedGroup = -1;
        int RightTrackSecondDestroyedGroup = -1;
        int GunZone = -1;
        int GunGroup = -1;
        int GunDestroyedGroup = -1;
        int ChassisZone = -1;
        int FrontZone = -1;
        int BackZone = -1;
        int CrewZone = -1;
        int CargoZone = -1;
        int EngineZone = -1;
        int EngineLocator = -1;
    };

    UnitDesc();
    ~UnitDesc() override;

    int ExportToLua(Lua& lua, const std::wstring& fileName) override;
    // The common tree and the unit fields (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;
    void ImportFromLua(Lua& lua) override;
    // The unit's keys of desc tables, after the common ones.
    static const lua_fields::Fields<UnitDesc>& LuaFields();
    // The keys of one exhaust ("Name", "Locator", "PartSysName"); the airplane's fall smoke
    // shows the same.
    static const lua_fields::Fields<ExhaustDescriptor>& ExhaustLuaFields();
    void BindModel(const boost::intrusive_ptr<models::Model>& model) override;
    // The speeds on a terrain type; an entry of zeros for a type outside 0..9.
    const TerrainDescriptor& GetTerrainDescriptor(int terrainType) const;
    float GetTerrainSpeedFactor(int terrainType) const {
        return GetTerrainDescriptor(terrainType).MaxSpeed;
    }

    float FuelRate = 0.0f; // per tick
    int CriticalSupplying = 0;
    int SupplyRepairCost = 0;
    int SupplyAmmo1Cost = 0;
    int SupplyAmmo2Cost = 0;
    int MicroAIMinTimeout = 20;   // ticks
    int MicroAIMaxTimeout = 50;   // ticks
    int MicroAIMoveTimeout = 100; // ticks
    float VisibleSector = -1.0f;  // the cosine of the sector angle (-1: 180 degrees)
    float VisibleRange = 16.0f;
    float AlarmRange = 100.0f;
    float MaxTurnSpeed = 0.05f;     // per tick
    float TurnAcceleration = 0.04f; // per tick
    float AngleToDestination;       // radians
    float DistanceToDestination = 4.0f;
    // Movement tuning of the unit layer; neither stored nor shown.
    float MovementTuningFloats[5] = {2.5f, 0.25f, 3.0f, 0.5f, 5.0f};
    int SmoothingFactor = 3;
    float ObstacleExtent = 0.85f;
    int PathfindDelay = 10;
    int MovementTuningInts[4] = {4, 7, 5, 5};
    // What the entries of MovementTuningFloats used by the moving tick are: the turn is done
    // within so many turn accelerations, and a driving unit does not turn within so many; a
    // rail car keeps to full speed while its distance to go exceeds so many accelerations.
    enum MovementTuningFloat { TurnCompletion = 0, TurnDeadZone = 3, FullSpeedDistance = 4 };
    // What the entries of MovementTuningInts are: ticks between the looks for units and for
    // objects around a moving unit and between smoothings of its path; failed path requests
    // before a movement fails.
    enum MovementTuningInt {
        ObstacleInterval = 0,
        SmoothingInterval = 1,
        PathRetryLimit = 2,
        NearbyObjectsInterval = 3
    };
    float WaterDepth = 0.5f;
    int UnitBattleState = 1;
    float BackMovingAngle; // radians
    float BackMovingSpeedCoef = 0.8f;
    int MaxPassability = 100;
    ArmamentDesc Armament;
    Armor Armour;
    AcknowledgeSound Acknowledges;
    UnitSound MovingSound;
    int Crew = 0;
    int Passengers = 0;
    std::wstring CrewDescName;
    std::wstring PassengersDescName;
    int CargoType = 0;
    std::vector<CargoDescription> CrewDescriptors;
    std::vector<CargoDescription> PassengersDescriptors;
    bool FullTurn = false; // set when bound
    bool IsAmphibian = false;
    bool CrewAtWeapon = false; // set when bound
    int WaterlineLocator = -1;
    int BattleFrameGroupId = -1;
    int MarchFrameGroupId = -1;
    std::wstring UnitTypeName;
    float ExperiencePerWound = 0.0f;
    float ExperiencePerAmmo1 = 0.0f;
    float ExperiencePerAmmo2 = 0.0f;
    float RockPower = 0.0f;
    float FloodTurnAngle = 0.0f;
    float FloodDepth = 0.0f;
    float DamageToInside = 1.0f;
    TerrainDescriptor TerrainDescriptors[TerrainCount];
    std::vector<TraceDescriptor> Traces;
    // Set when bound, one per trace: the locator named as the trace's with "_back" appended,
    // where a floating unit running backward leaves its wake; -1 when the model has none.
    std::vector<int> AlternativeTraceLocators;
    std::vector<ExhaustDescriptor> Exhausts;
    int ConnectorLocator = -1;
    DamageParts Parts;
    float AshesPerHit = 0.04f;
    std::wstring EngineEffectDesc;
    std::wstring EngineFireParticles;
    std::wstring CargoExplosionDesc;
    std::wstring DieExplosionDesc;
    int AmmoBoxCount = 0; // set when bound
    int AmmoBoxGroups[4] = {-1, -1, -1, -1};
    std::wstring AmmoBoxesDesc;
    float DamageDecCoef = 1.0f;
    float FiringRangeIncCoef = 0.0f;
    float VisibilityRangeIncCoef = 0.0f;
    float SupplyIncCoef = 0.0f;
    int RegenerateTimeOut = 0; // ticks
    int IdleSoundDelay = 600;  // ticks

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);

protected:
    // Looks the damage zones and their frame groups up; leaf id 4 (cannon) checks the gun
    // groups where other kinds check the body groups.
    void BindDamageParts(const models::Model& model, int leafId);
};

} // namespace objects
