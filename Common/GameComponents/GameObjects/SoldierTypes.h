#pragma once
#include <cstdint>

namespace objects {

// The enumerations of soldiers and their descs, and the fixed table of body postures; a base
// of both.
class SoldierTypes {
public:
    enum SoldierType : std::int32_t { Infantry = 0, Sapper = 1, Officer = 2, Gunner = 3 };
    // The posture a soldier takes to aim.
    enum FirePosition : std::int32_t { Standing = 0, Sitting = 1, Crawling = 2 };
    // The body posture, saved as "SoldierMovementState".
    enum MovementPosture : std::int32_t {
        MP_Walking = 0,
        MP_Running = 1,
        MP_Sitting = 2,
        MP_Crawling = 3,
        MP_Count = 4
    };

    // What a posture changes: its hit zone, speed, share of a splash and view.
    struct PostureRow {
        const wchar_t* Name; // what the posture trace prints
        const wchar_t* DamageZone;
        const wchar_t* IdleName;    // the idle tracks "<name>_idle_01" ...
        const wchar_t* TrackSuffix; // "move_<suffix>" ...
        float SpeedFactor;
        float SplashFactor;
        float ViewFactor;
    };
    static const PostureRow Postures[MP_Count];
};

} // namespace objects
