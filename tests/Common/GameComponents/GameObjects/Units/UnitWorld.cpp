/*
 * Builds the world that the unit tests run in: a vehicle and a soldier kind, the descs they are
 * made from, and a group that keeps its units in a list. Constructing a UnitWorld registers the
 * kinds with the archives, writes the descs and then puts the test creators into the object
 * manager; destroying it takes them out again. MakeTruck and MakeSoldier depend on those descs and
 * creators, so they need a living UnitWorld.
 */
#include "UnitWorld.h"

#include <algorithm>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/GameComponents/GameObjects/GameObjectLeafImpl.h"
#include "Common/GameComponents/GameObjects/ObjectArchiveTypes.h"

namespace unit_testing {

template <class Archive>
void TestUnitState::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "UnitState", boost::serialization::base_object<objects::UnitState>(*this));
}

template <class Archive>
void TestUnitSave::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp(
        "UnitSave", boost::serialization::base_object<objects::UnitSaveState>(*this));
}

// Both constructors pass the same three trailing values, so a vehicle default-constructed for
// loading starts with the same settings as one made with a name and an id.
TestVehicle::TestVehicle() : LeafBase(0, 0, 0) {}

TestVehicle::TestVehicle(const std::wstring& descName, std::int32_t id,
                         const objects::Transformation& transform)
    : LeafBase(descName, id, transform, 0, 0, 0) {}

template <class Archive>
void TestVehicle::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

TestSoldier::TestSoldier() : LeafBase(0, objects::object_flags::kSoldier, 0) {}

TestSoldier::TestSoldier(const std::wstring& descName, std::int32_t id,
                         const objects::Transformation& transform)
    : LeafBase(descName, id, transform, 0, objects::object_flags::kSoldier, 0) {}

template <class Archive>
void TestSoldier::serialize(Archive& ar, const unsigned int) {
    ar& poly::LeafItem<LeafBase>(*this);
}

ListGroup::ListGroup(std::wstring name, std::int32_t behaviour)
    : name_(std::move(name)), behaviour_(behaviour), owner_(objects::GetNullPlayer()) {}

// The list holds plain pointers and owns nothing, so a unit must be removed before it is
// destroyed. Joining also gives the unit the group's behaviour, 3 unless the constructor was given
// another.
void ListGroup::AddUnit(objects::Unit& unit) {
    Units.push_back(&unit);
    unit.SetMicroAIBehaviour(behaviour_);
}

// Leaves the behaviour alone, so a restored unit keeps the one it has.
void ListGroup::AddRestoredUnit(objects::Unit& unit) {
    Units.push_back(&unit);
}

void ListGroup::RemoveUnit(objects::Unit& unit) {
    // Drops every entry for this unit, and changes nothing if it is not in the list.
    Units.erase(std::remove(Units.begin(), Units.end(), &unit), Units.end());
}

void RegisterUnitTestTypes() {
    // The initialiser of the static runs once, however many worlds are built.
    static const bool registered = [] {
        objects::RegisterArchiveTypes();
        poly::RegisterBaseClass<TestUnitSave, objects::UnitSaveState>();
        poly::RegisterExportedClass<TestUnitSave>();
        // Each step of the inheritance is registered separately, from TestVehicle to its LeafBase
        // to Unit.
        poly::RegisterBaseClass<TestVehicle::LeafBase, objects::Unit>();
        poly::RegisterBaseClass<TestVehicle, TestVehicle::LeafBase>();
        poly::RegisterExportedClass<TestVehicle>();
        poly::RegisterBaseClass<TestSoldier::LeafBase, objects::Unit>();
        poly::RegisterBaseClass<TestSoldier, TestSoldier::LeafBase>();
        poly::RegisterExportedClass<TestSoldier>();
        return true;
    }();
    (void)registered;
}

UnitWorld::UnitWorld() {
    RegisterUnitTestTypes();
    boost::intrusive_ptr<objects::SoldierDesc> rifleman(new objects::SoldierDesc);
    rifleman->Name = L"Rifleman";
    rifleman->Health = 10.0f;
    rifleman->CanBeCrew = true;
    WriteDesc(kRifleman, rifleman);

    boost::intrusive_ptr<objects::VehicleDesc> truck(new objects::VehicleDesc);
    truck->Name = L"Truck";
    truck->Health = 80.0f;
    truck->Fuel = 50;
    truck->Ammo = 20;
    truck->UnitType = 5;
    truck->VisibleRange = 100.0f;
    truck->VisibilityRangeIncCoef = 1.2f;
    truck->ExperiencePerWound = 2.0f;
    truck->TerrainDescriptors[2].MaxSpeed = 0.5f;
    // Seat counts and descriptor lists are set separately and have to agree: one crew seat, two
    // passenger seats.
    truck->Crew = 1;
    truck->CrewDescName = kRifleman;
    truck->CrewDescriptors.resize(1);
    truck->CrewDescriptors[0].Animation = 5;
    truck->Passengers = 2;
    truck->PassengersDescriptors.resize(2);
    WriteDesc(kTruck, truck);

    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    manager.RegisterCreator(L"Vehicle", &TestVehicle::Create);
    manager.RegisterCreator(L"Soldier", &TestSoldier::Create);
}

// The real creators come back, so later tests in the same program make the real kinds.
UnitWorld::~UnitWorld() {
    managers::ObjectManager::Instance().RegisterCreators();
}

boost::intrusive_ptr<TestVehicle> UnitWorld::MakeTruck(const math::vec3& position) {
    objects::Transformation place;
    place.SetPosition(position);
    // The cast is unchecked. It holds because the constructor made TestVehicle::Create the creator
    // for vehicles.
    return boost::static_pointer_cast<TestVehicle>(objects::CreateGameObject(kTruck, place));
}

boost::intrusive_ptr<TestSoldier> UnitWorld::MakeSoldier(const math::vec3& position) {
    objects::Transformation place;
    place.SetPosition(position);
    return boost::static_pointer_cast<TestSoldier>(objects::CreateGameObject(kRifleman, place));
}

objects::VehicleDesc& UnitWorld::TruckDesc() {
    // Throws std::bad_cast if the desc under this path is not a vehicle's.
    return dynamic_cast<objects::VehicleDesc&>(Desc(kTruck));
}

objects::SoldierDesc& UnitWorld::RiflemanDesc() {
    return dynamic_cast<objects::SoldierDesc&>(Desc(kRifleman));
}

} // namespace unit_testing

// The serialize templates are defined in this source file, so they are instantiated here for the
// archives, the LeafBase levels included.
HV3_INSTANTIATE_SERIALIZE(unit_testing::TestUnitState)
HV3_INSTANTIATE_SERIALIZE(unit_testing::TestUnitSave)
HV3_INSTANTIATE_SERIALIZE(unit_testing::TestVehicle::LeafBase)
HV3_INSTANTIATE_SERIALIZE(unit_testing::TestVehicle)
HV3_INSTANTIATE_SERIALIZE(unit_testing::TestSoldier::LeafBase)
HV3_INSTANTIATE_SERIALIZE(unit_testing::TestSoldier)
