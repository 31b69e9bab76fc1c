#pragma once
// Units for the tests: a vehicle and a soldier kind closing objects::Unit as the unit kinds do
// (their state and save records hold the unit's under "UnitState" and "UnitSave"), registered
// with the archives and, while a UnitWorld exists, with the object manager; and desc files of a
// truck manned by one rifleman with two passenger seats.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/serialization/export.hpp>

#include "Common/GameComponents/GameObjects/Descs/SoldierDesc.h"
#include "Common/GameComponents/GameObjects/Descs/VehicleDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"
#include "Common/GameComponents/GameObjects/ObjectWorld.h"
#include "Common/GameComponents/GameObjects/Units/Unit.h"
#include "Common/GameComponents/GameObjects/Units/UnitSaveState.h"
#include "Common/GameComponents/GameObjects/Units/UnitState.h"

namespace unit_testing {

struct TestUnitState : objects::UnitState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class TestUnitSave : public objects::UnitSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class TestVehicle : public objects::GameObjectLeaf<TestVehicle, objects::Unit, TestUnitState,
                                                   TestUnitSave, objects::VehicleDesc, 24> {
public:
    TestVehicle();
    TestVehicle(const std::wstring& descName, std::int32_t id,
                const objects::Transformation& transform);

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Infantry: GameObjectFlags 0x8.
class TestSoldier : public objects::GameObjectLeaf<TestSoldier, objects::Unit, TestUnitState,
                                                   TestUnitSave, objects::SoldierDesc, 14> {
public:
    TestSoldier();
    TestSoldier(const std::wstring& descName, std::int32_t id,
                const objects::Transformation& transform);

    float GetCrewExperience() const override { return Experience; }
    void AddCrewExperience(float amount) override { Experience += amount; }
    void EnterAsCrew(const objects::CargoDescription& seat) override {
        SeatAnimation = seat.Animation;
    }

    float Experience = 0.0f;
    int SeatAnimation = -1;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A group of the tests: its list and the behaviour it hands out.
class ListGroup : public objects::UnitGroup {
public:
    explicit ListGroup(std::wstring name, std::int32_t behaviour = 3);
    const std::wstring& GetGroupName() const override { return name_; }
    std::int32_t GetGroupId() const override { return 1; }
    const boost::intrusive_ptr<objects::Player>& GetGroupOwner() const override { return owner_; }
    void AddUnit(objects::Unit& unit) override;
    void AddRestoredUnit(objects::Unit& unit) override;
    void RemoveUnit(objects::Unit& unit) override;
    math::vec3 GetCentre() const override { return Centre; }
    math::vec3 GetPreviousCentre() const override { return PreviousCentre; }
    std::uint32_t GetAIFlags() const override { return AIFlags; }

    std::vector<objects::Unit*> Units;
    math::vec3 Centre;
    math::vec3 PreviousCentre;
    std::uint32_t AIFlags = 0;

private:
    std::wstring name_;
    std::int32_t behaviour_;
    boost::intrusive_ptr<objects::Player> owner_;
};

// The archive registrations of the test kinds (once per process).
void RegisterUnitTestTypes();

class UnitWorld : public object_testing::ObjectWorld {
public:
    static constexpr const wchar_t* kRifleman = L"Units/rifleman.dsc";
    static constexpr const wchar_t* kTruck = L"Units/truck.dsc";

    UnitWorld();
    ~UnitWorld();

    // Made through the object manager as a mission makes them: initialised, crew included.
    static boost::intrusive_ptr<TestVehicle> MakeTruck(const math::vec3& position = {});
    static boost::intrusive_ptr<TestSoldier> MakeSoldier(const math::vec3& position = {});
    static objects::VehicleDesc& TruckDesc();
    static objects::SoldierDesc& RiflemanDesc();
};

} // namespace unit_testing

BOOST_CLASS_EXPORT_KEY2(unit_testing::TestVehicle, "TestVehicle")
BOOST_CLASS_EXPORT_KEY2(unit_testing::TestSoldier, "TestSoldier")
BOOST_CLASS_EXPORT_KEY2(unit_testing::TestUnitSave, "TestUnitSave")
