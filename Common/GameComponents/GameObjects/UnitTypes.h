#pragma once
#include <cstdint>

namespace objects {

// The unit type codes 0..30 of descs and unit records, and their shared names, index = code.
inline constexpr int UnitTypeCount = 31;
extern const wchar_t* const UnitTypeNames[UnitTypeCount];

// The enumerations of units; every unit derives from it.
class UnitTypes {
public:
    // What the micro-AI is doing (3 and 4 are not used).
    enum MicroAIStateKind : std::int32_t {
        MAS_Free = 0,
        MAS_Crew = 1,
        MAS_Passenger = 2,
        MAS_MoveByOrder = 5,
        MAS_Assault = 6,
        MAS_Rotate = 7,
        MAS_AttackObject = 8,
        MAS_AttackPlace = 9,
        MAS_Board = 10,
        MAS_Service = 11,
        MAS_SwitchBattleState = 12,
        MAS_Count = 13
    };

    // How a unit's micro-AI reacts; groups give theirs to their members.
    enum MicroAIBehaviourKind : std::int32_t {
        MAIB_Invalid = 0,
        MAIB_Agressive = 1,
        MAIB_Normal = 2,
        MAIB_Cautious = 3
    };

    enum UnitBattleStateKind : std::int32_t {
        UBS_March = 0,
        UBS_Battle = 1,
        UBS_ToBattle = 2,
        UBS_ToMarch = 3
    };

protected:
    UnitTypes() = default;
    ~UnitTypes() = default;
};

} // namespace objects
