#pragma once
// A world of the air and sea unit kinds and rail cars for their tests: desc files of an
// airfield with three fixed seats, an airplane, a ship carrying two turrets (units of the
// tests' vehicle kind) and two passengers, a harbor, a submarine, a locomotive and a wagon, a
// torpedo; models made in memory for the ship, the harbor and the airplane.
#include <cstdint>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/Units/UnitWorld.h"

namespace sea_air_testing {

class SeaAirWorld : public unit_testing::UnitWorld {
public:
    static constexpr const wchar_t* kAirfield = L"Units/airfield.dsc";
    static constexpr const wchar_t* kAirplane = L"Units/plane.dsc";
    static constexpr const wchar_t* kShip = L"Units/ship.dsc";
    static constexpr const wchar_t* kTurret = L"Units/turret.dsc";
    static constexpr const wchar_t* kHarbor = L"Units/harbor.dsc";
    static constexpr const wchar_t* kSubmarine = L"Units/submarine.dsc";
    static constexpr const wchar_t* kLocomotive = L"Units/locomotive.dsc";
    static constexpr const wchar_t* kWagon = L"Units/wagon.dsc";
    static constexpr const wchar_t* kTorpedo = L"Shells/torpedo.dsc";

    SeaAirWorld();

    // The ship's model: the two turret locators, the trap groups and a runway when asked.
    static desc_testing::ModelShape ShipShape(bool carrier = false);
    // Binds the desc to a model made from the shape (named as the desc's model file).
    static void GiveModel(const std::wstring& descName, desc_testing::ModelShape shape);

    // An object of the desc at the position, made through the manager's creators.
    template <class Kind>
    static boost::intrusive_ptr<Kind> Make(const std::wstring& descName,
                                           const math::vec3& position = {}) {
        objects::Transformation place;
        place.SetPosition(position);
        const objects::GameObjectPtr object = objects::CreateGameObject(descName, place);
        return boost::intrusive_ptr<Kind>(dynamic_cast<Kind*>(object.get()));
    }
};

} // namespace sea_air_testing
