// The transfer steps of the services: how much moves per call, at what pace, who pays, and
// when the service is over with which voice.
#include <cstdint>
#include <string>
#include <vector>

#include "Common/GameComponents/GameObjects/World/Supply.h"
#include "ServiceWorld.h"

namespace {

using Voice = objects::UnitDesc::AcknowledgeSound::Voice;

class ServiceSteps : public service_testing::ServiceWorld {
protected:
    ServiceSteps() {
        for (const wchar_t* name : {kFuelTruck, kAmmoTruck, kRepairTruck, kAmbulance}) {
            objects::UnitDesc::AcknowledgeSound& voices = SupplierOf(name).Acknowledges;
            voices.Sounds[Voice::EndSupply] = L"end";
            voices.Sounds[Voice::OutOfAmmo] = L"empty";
            voices.Sounds[Voice::LowFuel] = L"low";
        }
    }
    boost::intrusive_ptr<objects::Supply> Depot(const wchar_t* name) {
        auto depot = Place<objects::Supply>({40, 0, 40}, 0.0f, name);
        depot->SetPlayer(own_);
        return depot;
    }
};

TEST_F(ServiceSteps, AmmunitionComesAtTheRateAndThePriceOfTheCustomer) {
    struct Case {
        float rate;
        // Per call: rounds of Ammo1 the customer holds and stock the truck has left.
        std::vector<std::int32_t> rounds;
        std::vector<std::int32_t> stock;
    };
    // Rate 2 at cost 5: one round for 5, every second tick (the service starts with the
    // countdown armed); rate 7: seven rounds for 7 a tick.
    const Case cases[] = {{2.0f, {0, 1, 1, 2, 2}, {100, 95, 95, 90, 90}},
                          {7.0f, {7, 14, 20}, {93, 86, 79}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        SupplierOf(kAmmoTruck).SupplyingRate = c.rate;
        auto truck = Supplier(kAmmoTruck, {0, 0, 0});
        auto tank = Customer({10, 0, 0});
        tank->Armament.Ammo1 = 0;
        truck->StartSupplyWith(tank);
        for (std::size_t call = 0; call < c.rounds.size(); ++call) {
            std::wstring voice;
            EXPECT_FALSE(truck->ResupplyStep(*tank, *truck, voice));
            EXPECT_EQ(tank->GetAmmo1(), c.rounds[call]) << call;
            EXPECT_EQ(truck->Ammo, c.stock[call]) << call;
            EXPECT_EQ(voice, L"");
        }
        truck->StopSupplying();
    }
}

TEST_F(ServiceSteps, Ammo2WaitsForAFullAmmo1UnlessALoadCannotBePaid) {
    auto truck = Supplier(kAmmoTruck, {0, 0, 0});
    auto tank = Customer({10, 0, 0});
    tank->Armament.Ammo1 = 19;
    tank->Armament.Ammo2 = 0;
    std::wstring voice;
    // A whole load of Ammo1 costs 100: the stock of 100 pays it, so Ammo2 waits.
    truck->ResupplyStep(*tank, *truck, voice);
    EXPECT_EQ(tank->GetAmmo1(), 20);
    EXPECT_EQ(tank->GetAmmo2(), 0);
    truck->ResupplyStep(*tank, *truck, voice);
    EXPECT_EQ(tank->GetAmmo2(), 1);

    // With less than a load's price in stock both guns are served side by side.
    auto poor = Supplier(kAmmoTruck, {0, 0, 20});
    poor->Ammo = 40;
    auto other = Customer({10, 0, 20});
    other->Armament.Ammo1 = 0;
    other->Armament.Ammo2 = 0;
    poor->ResupplyStep(*other, *poor, voice);
    EXPECT_EQ(other->GetAmmo1(), 1);
    EXPECT_EQ(other->GetAmmo2(), 1);
    EXPECT_EQ(poor->Ammo, 30);
}

TEST_F(ServiceSteps, AFullReceiverEndsAtOnce) {
    auto tank = Customer({10, 0, 0});
    auto soldier = PlaceSoldier({12, 0, 0});
    struct Case {
        const wchar_t* supplier;
        const char* step;
        const wchar_t* voice;
    };
    for (const Case c : {Case{kFuelTruck, "refuel", L"end"}, Case{kAmmoTruck, "resupply", L"end"},
                         Case{kRepairTruck, "repair", L""}, Case{kAmbulance, "heal", L"end"}}) {
        SCOPED_TRACE(c.step);
        auto truck = Supplier(c.supplier, {0, 0, 0});
        const std::int32_t stock = truck->Ammo;
        const float fuel = truck->Fuel;
        std::wstring voice;
        bool over = false;
        switch (c.step[2]) {
            case 'f':
                over = truck->RefuelStep(*tank, *truck, voice);
                break;
            case 's':
                over = truck->ResupplyStep(*tank, *truck, voice);
                break;
            case 'p':
                over = truck->RepairStep(*tank, *truck, voice);
                break;
            default:
                over = truck->HealStep(*soldier, voice);
        }
        EXPECT_TRUE(over);
        EXPECT_EQ(voice, c.voice);
        EXPECT_EQ(truck->Ammo, stock);
        EXPECT_EQ(truck->Fuel, fuel);
    }
}

TEST_F(ServiceSteps, ADepotNamesNoVoiceAndKeepsNoReserve) {
    SupplierOf(kFuelTruck).CriticalSupplying = 50;
    auto fuelTruck = Supplier(kFuelTruck, {0, 0, 0});
    auto tank = Customer({10, 0, 0});
    tank->Fuel = 10.0f;
    std::wstring voice;
    // The truck keeps its reserve: 51 would leave 49.
    fuelTruck->Fuel = 51.0f;
    EXPECT_TRUE(tank->RefuelStep(*tank, *fuelTruck, voice));
    EXPECT_EQ(voice, L"low");
    EXPECT_EQ(tank->Fuel, 10.0f);

    auto depot = Depot(kFuelBox);
    depot->Fuel = 3.0f;
    voice.clear();
    // A depot gives all it has, then stops without a word; a full tank hears nothing either.
    EXPECT_FALSE(tank->RefuelStep(*tank, *depot, voice));
    EXPECT_EQ(tank->Fuel, 12.0f);
    EXPECT_TRUE(tank->RefuelStep(*tank, *depot, voice));
    EXPECT_EQ(tank->Fuel, 12.0f);
    tank->Fuel = tank->GetMaxFuel();
    EXPECT_TRUE(tank->RefuelStep(*tank, *depot, voice));
    EXPECT_EQ(voice, L"");
}

TEST_F(ServiceSteps, RepairPaysItsCostPerStepAtTheRate) {
    auto truck = Supplier(kRepairTruck, {0, 0, 0});
    auto tank = Customer({10, 0, 0});
    tank->Health = 70.0f;
    truck->StartSupplyWith(tank);
    std::wstring voice;
    // Cost 2 at rate 2: one health for 2 rounds each tick.
    for (int call = 1; call <= 3; ++call) {
        EXPECT_FALSE(truck->RepairStep(*tank, *truck, voice));
        EXPECT_EQ(tank->Health, 70.0f + float(call));
        EXPECT_EQ(truck->Ammo, 100 - 2 * call);
    }
    truck->Ammo = 1;
    EXPECT_TRUE(truck->RepairStep(*tank, *truck, voice));
    EXPECT_EQ(voice, L"empty");
    EXPECT_EQ(tank->RepairCount, 1);
}

TEST_F(ServiceSteps, TheAmbulanceKeepsItsLastRound) {
    auto ambulance = Supplier(kAmbulance, {0, 0, 0});
    auto soldier = PlaceSoldier({5, 0, 0});
    soldier->Health = 1.0f;
    std::wstring voice;
    ambulance->Ammo = 3;
    // Every fifth call heals 5 x the rate and spends the rate's whole part.
    EXPECT_FALSE(ambulance->HealStep(*soldier, voice));
    EXPECT_EQ(soldier->Health, 10.0f);
    EXPECT_EQ(ambulance->Ammo, 1);
    soldier->Health = 1.0f;
    for (int call = 0; call < 4; ++call)
        EXPECT_FALSE(ambulance->HealStep(*soldier, voice));
    EXPECT_EQ(soldier->Health, 1.0f);
    // 1 - 2 leaves nothing: out of ammunition, the patient as he was.
    EXPECT_TRUE(ambulance->HealStep(*soldier, voice));
    EXPECT_EQ(voice, L"empty");
    EXPECT_EQ(soldier->Health, 1.0f);
    EXPECT_EQ(ambulance->Ammo, 1);
}

TEST_F(ServiceSteps, ARateOfZeroEndsTheServiceWithoutATransfer) {
    for (const wchar_t* name : {kFuelTruck, kAmmoTruck, kRepairTruck, kAmbulance})
        SupplierOf(name).SupplyingRate = 0.0f;
    auto tank = Customer({10, 0, 0});
    tank->Fuel = 1.0f;
    tank->Armament.Ammo1 = 0;
    tank->Health = 1.0f;
    auto soldier = PlaceSoldier({12, 0, 0});
    soldier->Health = 1.0f;
    std::wstring voice;
    auto fuel = Supplier(kFuelTruck, {0, 0, 0});
    EXPECT_TRUE(fuel->RefuelStep(*tank, *fuel, voice));
    auto ammo = Supplier(kAmmoTruck, {0, 0, 10});
    EXPECT_TRUE(ammo->ResupplyStep(*tank, *ammo, voice));
    auto repair = Supplier(kRepairTruck, {0, 0, 20});
    EXPECT_TRUE(repair->RepairStep(*tank, *repair, voice));
    auto ambulance = Supplier(kAmbulance, {0, 0, 30});
    EXPECT_TRUE(ambulance->HealStep(*soldier, voice));
    EXPECT_EQ(tank->Fuel, 1.0f);
    EXPECT_EQ(tank->GetAmmo1(), 0);
    EXPECT_EQ(tank->Health, 1.0f);
    EXPECT_EQ(soldier->Health, 1.0f);
}

TEST_F(ServiceSteps, ASupplyUnitRegeneratesUpToAThirdOfItsCargo) {
    auto truck = Supplier(kFuelTruck, {0, 0, 0});
    struct Case {
        float fuel;
        float after;
    };
    // 0.33 x 300 = 99: at 99 the countdown of 3 ticks gives one unit; at 100 nothing moves.
    for (const Case c : {Case{99.0f, 100.0f}, Case{100.0f, 100.0f}}) {
        SCOPED_TRACE(c.fuel);
        truck->Fuel = c.fuel;
        truck->RegenerationCountdown = 3;
        driver_.Run(3);
        EXPECT_EQ(truck->Fuel, c.after);
    }
}

} // namespace
