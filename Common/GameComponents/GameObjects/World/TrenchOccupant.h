#pragma once
#include <cstdint>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObject.h"

namespace objects {

// A soldier's place in a trench: the trench and its id (which outlives a dropped pointer), the
// place's index and point.
struct TrenchOccupant {
    std::int32_t TrenchId = 0;
    GameObjectPtr Trench;
    std::int32_t Index = -1;
    math::vec3 Point;

    // The trench and its id (0 for none).
    void SetObject(const GameObjectPtr& trench) {
        Trench = trench;
        TrenchId = trench ? trench->Id : 0;
    }
    void Clear() { SetObject(nullptr); }
};

} // namespace objects
