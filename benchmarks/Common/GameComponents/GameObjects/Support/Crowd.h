#pragma once
// What the crowd benchmarks share: random places on the open ground, two sides that see each
// other, and the crowd's rifleman.

#include <random>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/Map/GameMap.h"

namespace objects {
class Player;
class SoldierDesc;
} // namespace objects

namespace testing_support {
class TickDriver;
}

namespace benchmarks {

// A point of the open ground of the half-width (it is centred on the origin), the margin
// inside its edge.
math::vec3 RandomGroundPoint(std::mt19937& random, float half, float margin);
// A point of the same ground within the distance of the start (on the ground, over x and z),
// spread evenly over the part of that circle inside the margin. A trip of the same length on
// every size of map, where a random point anywhere lies farther as the map grows.
math::vec3 RandomGroundPointNear(std::mt19937& random, const math::vec3& start, float distance,
                                 float half, float margin);
// Where a unit at the start drives next: anywhere on the ground for a trip of 0, or else
// within the trip of the start.
math::vec3 RandomTripEnd(std::mt19937& random, const math::vec3& start, float trip, float half,
                         float margin);

// Two players whose units see every unit of the other side.
struct TwoSides {
    boost::intrusive_ptr<objects::Player> players[2];
    std::vector<objects::GameObjectPtr> sides[2];

    // At each tick of the driver each player's visible enemies are the other side (the
    // players' own lists need the visibility pass the driver does not run). The sides must
    // outlive the hook.
    void ShowEachOther(testing_support::TickDriver& driver);
    void ClearSides();
};

// Takes the objects off the map, and out of the game where asked, and empties the list.
template <class ObjectPtr>
void TakeOffMap(std::vector<ObjectPtr>& objects, bool deactivate) {
    for (const auto& object : objects) {
        map::GameMap::Instance().UnregisterObject(*object);
        if (deactivate) object->Deactivate();
    }
    objects.clear();
}

// The crowds' rifleman: quick to decide, alarmed within 100, slow on foot, and armed with a
// rifle of no power with ammunition for every run. Its hits still kill: a soldier takes 50 more
// on most direct hits whatever the weapon, so the crowds thin out and their ticks include
// deaths and removals.
void ArmCrowdRifleman(objects::SoldierDesc& rifleman);

} // namespace benchmarks
