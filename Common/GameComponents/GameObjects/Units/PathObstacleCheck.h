#pragma once
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/GameObjects/GameObject.h"

namespace objects {

class Unit;

// A look along the next points of a unit's path for the units in its way, one point after the
// other: which of them block it (kept sorted by id) and whether one blocks it hard (a vehicle
// ahead going the same way, or any vehicle near a soldier). A soldier is never in a vehicle's
// way: it is asked to step aside.
class PathObstacleCheck {
public:
    // For the unit, from its last position, with its obstacle radius.
    PathObstacleCheck(Unit& unit, const math::vec3& position, float radius);

    // The path point examined next.
    void SetPoint(const math::vec3& point) { point_ = point; }
    // False when Check would find the unit nowhere in the way at the point and send it nowhere,
    // whatever else it is: a unit that is no soldier meets only what comes within its radius of
    // the point. Cheaper than Check, which reads much more of the unit.
    bool MayMeet(const Unit& other) const;
    // Whether the object (only units count) stands in the way at the point.
    void Check(GameObject& object);

    const std::vector<GameObjectPtr>& GetObstacles() const { return obstacles_; }
    std::vector<GameObjectPtr> TakeObstacles() { return std::move(obstacles_); }
    bool IsHardBlock() const { return hardBlock_; }

private:
    void CheckSoldier(Unit& soldier);
    void CheckVehicle(Unit& vehicle);
    void AddObstacle(Unit& unit);

    Unit& unit_;
    math::vec3 position_;
    float radius_;
    // How far a vehicle driving its own path is looked at.
    float reach_;
    math::vec3 point_;
    std::vector<GameObjectPtr> obstacles_;
    bool hardBlock_ = false;
};

} // namespace objects
