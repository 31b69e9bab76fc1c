/*
 * Builds the world the house tests play in: descs for a truck, a barn and a shed, and the objects
 * made from them. The constructor writes each desc under its name before anything looks it up,
 * since GiveHouseModel finds the desc by that name and takes the model file from it. A house model
 * starts as a shape of names and boxes, becomes a framed model in memory and gets its boxes last.
 * The Make methods then place objects on the map by desc name.
 */
#include "HouseWorld.h"

#include "Common/GameComponents/GameObjects/Descs/ModelFixture.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/Map/MapObjectFlags.h"

namespace house_testing {

HouseWorld::HouseWorld() {
    boost::intrusive_ptr<objects::VehicleDesc> truck(new objects::VehicleDesc);
    truck->Name = L"Truck";
    truck->Health = 80.0f;
    truck->Crew = 1;
    truck->CrewDescName = kRifleman;
    // One descriptor per crew member, to match the count above; the two passenger seats below
    // follow the same rule.
    truck->CrewDescriptors.resize(1);
    truck->Passengers = 2;
    truck->PassengersDescriptors.resize(2);
    WriteDesc(kTruck, truck);

    boost::intrusive_ptr<objects::HouseDesc> barn(new objects::HouseDesc);
    barn->Name = L"Barn";
    barn->Health = 1000.0f;
    barn->Garrison = 2;
    barn->ModelFile = L"barn.xmdl";
    WriteDesc(kBarn, barn);
    // Must come after WriteDesc, because the model is bound to the desc already stored under this
    // name.
    GiveHouseModel(kBarn, BarnShape());

    boost::intrusive_ptr<objects::HouseDesc> shed(new objects::HouseDesc);
    shed->Name = L"Shed";
    shed->Health = 100.0f;
    WriteDesc(kShed, shed);
}

HouseWorld::~HouseWorld() = default;

HouseModelShape HouseWorld::BarnShape() {
    // Zones and centres pair up by index: damagezone_1a, the third name, gets the third centre (0,
    // 2, -3).
    return {math::box({0.0f, 5.0f, 0.0f}, {20.0f, 5.0f, 20.0f}),
            {L"damagezone_1", L"damagezone_2", L"damagezone_1a", L"damagezone_roof",
             L"damagezone_basement"},
            {{1.0f, 2.0f, 3.0f},
             {-1.0f, 2.0f, 3.0f},
             {0.0f, 2.0f, -3.0f},
             {0.0f, 9.0f, 0.0f},
             {0.0f, 0.0f, 0.0f}},
            {L"wall_1", L"wall_2", L"corner_1a", L"roof", L"basement"},
            {L"locator_fireposition_wall_1", L"locator_entrance"}};
}

objects::HouseDesc& HouseWorld::HouseDescOf(const std::wstring& name) {
    // The cast to a reference throws std::bad_cast when the name belongs to a desc of another
    // kind.
    return dynamic_cast<objects::HouseDesc&>(Desc(name));
}

boost::intrusive_ptr<objects::HouseDesc>
HouseWorld::TwoPlaceHouseDesc(const std::wstring& name, const std::wstring& modelFile) {
    // The desc is only returned, not written to the world, so the caller has to do that before
    // making houses of it.
    boost::intrusive_ptr<objects::HouseDesc> house(new objects::HouseDesc);
    house->Name = name;
    house->Health = 1000.0f;
    house->Garrison = 2;
    house->BoundingRadius = 20.0f;
    house->ModelFile = modelFile;
    return house;
}

void HouseWorld::GiveHouseModel(const std::wstring& name, const HouseModelShape& shape) {
    objects::HouseDesc& desc = HouseDescOf(name);
    desc.TakeModel(MakeHouseModel(desc.ModelFile, shape));
}

boost::intrusive_ptr<models::Model> HouseWorld::MakeHouseModel(const std::wstring& file,
                                                               const HouseModelShape& shape) {
    desc_testing::ModelShape modelShape;
    modelShape.name = file;
    modelShape.groups = shape.groups;
    modelShape.damageZones = shape.zones;
    for (const std::wstring& locator : shape.locators)
        modelShape.locators.push_back({locator});
    // A frame of its own per group, so that groups show and hide apart.
    boost::intrusive_ptr<models::Model> model = desc_testing::MakeFramedModel(modelShape);
    model->Box = shape.box;
    // Stops at the shorter list, so a shape with fewer centres than zones leaves the remaining
    // zone boxes as they were built.
    for (std::size_t i = 0; i < model->DamageZones.size() && i < shape.zoneCentres.size(); ++i)
        model->DamageZones[i].Box = math::box(shape.zoneCentres[i], {1.0f, 1.0f, 1.0f});
    return model;
}

boost::intrusive_ptr<objects::Soldier> HouseWorld::MakeSoldier(const math::vec3& position) {
    return Make<objects::Soldier>(kRifleman, position);
}

boost::intrusive_ptr<objects::Vehicle> HouseWorld::MakeTruck(const math::vec3& position) {
    return Make<objects::Vehicle>(kTruck, position);
}

boost::intrusive_ptr<objects::House> HouseWorld::MakeHouse(const std::wstring& name,
                                                           const math::vec3& position) {
    objects::Transformation place;
    place.SetPosition(position);
    // The cast is unchecked: the name must be that of a house desc.
    return boost::static_pointer_cast<objects::House>(objects::CreateGameObject(name, place));
}

bool HouseWorld::IsOut(const objects::GameObject& object) {
    namespace of = objects::object_flags;
    return !(object.GameObjectFlags & (of::kInContainer | of::kPassenger | of::kCrew)) &&
           object.GetHolder() == nullptr;
}

HouseCleanup::~HouseCleanup() {
    // Runs before the vector lets go of its pointers, so each object is still held while it is
    // deactivated.
    for (const objects::GameObjectPtr& object : objects)
        object->Deactivate();
}

} // namespace house_testing
