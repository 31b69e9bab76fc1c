#pragma once
// Supply units on the micro-AI tests' grid: a fuel, an ammunition and a repair truck and an
// ambulance, each manned by one rifleman (the crew member who carries the goods), the boxes
// the trucks put down, and armed customers of the own side.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Common/GameComponents/GameObjects/Descs/SupplyDesc.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "MicroAIWorld.h"

namespace service_testing {

using path_testing::PwVehicle;

class ServiceWorld : public microai_testing::MicroAIWorld {
protected:
    static constexpr const wchar_t* kFuelTruck = L"Units/fueltruck.dsc";
    static constexpr const wchar_t* kAmmoTruck = L"Units/ammotruck.dsc";
    static constexpr const wchar_t* kRepairTruck = L"Units/repairtruck.dsc";
    static constexpr const wchar_t* kAmbulance = L"Units/ambulance.dsc";
    static constexpr const wchar_t* kFuelBox = L"Supplies/fuelbox.dsc";
    static constexpr const wchar_t* kAmmoBox = L"Supplies/ammobox.dsc";
    static constexpr std::int32_t kFuelType = 1;
    static constexpr std::int32_t kRepairType = 2;
    static constexpr std::int32_t kAmmoType = 3;
    static constexpr std::int32_t kMedicalType = 4;

    ServiceWorld() {
        world_.WriteDesc(kFuelTruck, SupplierDesc(kFuelType, kFuelBox));
        world_.WriteDesc(kAmmoTruck, SupplierDesc(kAmmoType, kAmmoBox));
        world_.WriteDesc(kRepairTruck, SupplierDesc(kRepairType, L""));
        world_.WriteDesc(kAmbulance, SupplierDesc(kMedicalType, L""));
        world_.WriteDesc(kFuelBox, BoxDesc(kFuelType, 100, 0));
        world_.WriteDesc(kAmmoBox, BoxDesc(kAmmoType, 0, 10));
        // The customers pay 5 rounds of stock per round of either gun and 2 per repair.
        objects::VehicleDesc& customer = unit_testing::UnitWorld::TruckDesc();
        customer.SupplyAmmo1Cost = 5;
        customer.SupplyAmmo2Cost = 5;
        customer.SupplyRepairCost = 2;
        customer.Armament.Ammo1 = 20;
        customer.Armament.Ammo2 = 20;
    }

    static objects::VehicleDesc& SupplierOf(const wchar_t* name) {
        return dynamic_cast<objects::VehicleDesc&>(object_testing::ObjectWorld::Desc(name));
    }

    // A supply unit of the desc at the point, crew aboard, of the own side, at rest.
    boost::intrusive_ptr<PwVehicle> Supplier(const wchar_t* name, const math::vec3& point) {
        auto unit = Place<PwVehicle>(point, 0.0f, name);
        unit->SetPlayer(own_);
        unit->CheckMicroAITimeout = 1000;
        unit->CheckGroupMAITimeout = 1000;
        return unit;
    }
    // An armed customer of the own side, not searching for targets.
    boost::intrusive_ptr<PwVehicle> Customer(const math::vec3& point) {
        auto unit = Tank(point);
        unit->CheckMicroAITimeout = 1000;
        unit->CheckGroupMAITimeout = 1000;
        unit->CheckSupplyTimeout = 1000;
        return unit;
    }

private:
    static boost::intrusive_ptr<objects::VehicleDesc> SupplierDesc(std::int32_t type,
                                                                   const wchar_t* box) {
        const objects::VehicleDesc& truck = unit_testing::UnitWorld::TruckDesc();
        boost::intrusive_ptr<objects::VehicleDesc> desc(new objects::VehicleDesc);
        desc->Name = L"Supplier";
        desc->Health = 80.0f;
        desc->Fuel = 300;
        desc->Ammo = 100;
        desc->UnitType = 5;
        desc->VisibleRange = 100.0f;
        desc->BoundingRadius = truck.BoundingRadius;
        desc->BoundingBox = truck.BoundingBox;
        std::copy(std::begin(truck.TerrainDescriptors), std::end(truck.TerrainDescriptors),
                  std::begin(desc->TerrainDescriptors));
        desc->DistanceToDestination = truck.DistanceToDestination;
        desc->AngleToDestination = truck.AngleToDestination;
        desc->BackMovingAngle = truck.BackMovingAngle;
        desc->MicroAIMinTimeout = 5;
        desc->MicroAIMaxTimeout = 20;
        desc->AlarmRange = 40.0f;
        desc->Crew = 1;
        desc->CrewDescName = unit_testing::UnitWorld::kRifleman;
        desc->CrewDescriptors.resize(1);
        desc->SupplyType = type;
        desc->SupplyingRate = 2.0f;
        desc->SupplyIncCoef = 1.0f;
        desc->RegenerateTimeOut = 3;
        desc->Armament.Ammo2 = 10;
        desc->AmmoBoxesDesc = box;
        return desc;
    }
    static boost::intrusive_ptr<objects::SupplyDesc> BoxDesc(std::int32_t type, std::int32_t fuel,
                                                             std::int32_t ammo) {
        boost::intrusive_ptr<objects::SupplyDesc> desc(new objects::SupplyDesc);
        desc->SupplyType = type;
        desc->Fuel = fuel;
        desc->Ammo = ammo;
        desc->BoundingRadius = 1.0f;
        desc->SupplyingRate = 2.0f;
        return desc;
    }
};

} // namespace service_testing
