#pragma once
// Houses for their tests: a barn with two places and five damage zones on a model made in
// memory, a shed nobody can enter, the riflemen of the land unit world and a truck they drive.
#include <cstdint>
#include <string>
#include <vector>

#include "Common/BaseComponents/Math/Box.h"
#include "Common/GameComponents/GameObjects/Descs/HouseDesc.h"
#include "Common/GameComponents/GameObjects/UnitKinds/LandUnitWorld.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Soldier.h"
#include "Common/GameComponents/GameObjects/UnitKinds/Vehicle.h"
#include "Common/GameComponents/GameObjects/World/House.h"
#include "Common/GameComponents/Models/Model.h"

namespace house_testing {

// The model of a house: a box, and damage zones by name, each zone's box centred at its own
// point; a frame group per name listed.
struct HouseModelShape {
    math::box box;
    std::vector<std::wstring> zones;
    std::vector<math::vec3> zoneCentres;
    std::vector<std::wstring> groups;
    std::vector<std::wstring> locators;
};

class HouseWorld : public object_testing::LandUnitWorld {
public:
    static constexpr const wchar_t* kRifleman = kLuRifleman;
    // One rifleman drives, two passenger seats.
    static constexpr const wchar_t* kTruck = L"Units/truck.dsc";

    // Two places, health 1000, zones "1", "2", "1a", "roof", "basement".
    static constexpr const wchar_t* kBarn = L"Houses/barn.dsc";
    // No places, no model.
    static constexpr const wchar_t* kShed = L"Houses/shed.dsc";

    HouseWorld();
    ~HouseWorld();

    static objects::HouseDesc& HouseDescOf(const std::wstring& name);
    // A house of two places, health 1000 and radius 20, of the model file.
    static boost::intrusive_ptr<objects::HouseDesc>
    TwoPlaceHouseDesc(const std::wstring& name, const std::wstring& modelFile);
    // Binds the desc to a model of the shape.
    static void GiveHouseModel(const std::wstring& name, const HouseModelShape& shape);
    // A model of the shape: a frame of its own per group, each zone a box of 1 m about its
    // centre.
    static boost::intrusive_ptr<models::Model> MakeHouseModel(const std::wstring& file,
                                                              const HouseModelShape& shape);
    // The barn's: its box, its five zones with their frame groups, a window and the entrance.
    static HouseModelShape BarnShape();
    static boost::intrusive_ptr<objects::Soldier> MakeSoldier(const math::vec3& position = {});
    static boost::intrusive_ptr<objects::Vehicle> MakeTruck(const math::vec3& position = {});
    static boost::intrusive_ptr<objects::House> MakeHouse(const std::wstring& name,
                                                          const math::vec3& position = {});
    // Out on the map: in no container, held by nothing.
    static bool IsOut(const objects::GameObject& object);
};

// Deactivation breaks the links between containers and members at the end of a test.
struct HouseCleanup {
    std::vector<objects::GameObjectPtr> objects;
    ~HouseCleanup();
};

} // namespace house_testing
