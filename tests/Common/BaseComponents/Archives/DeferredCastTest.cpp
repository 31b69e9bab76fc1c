// The casts between a class and its bases are made when an archive first meets the class, not
// when the class is registered: saved through a base pointer, or named in a file read through
// one.
#include <memory>
#include <string>
#include <typeinfo>

#include <boost/serialization/export.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/void_cast.hpp>
#include <gtest/gtest.h>

#include "ArchiveTestSupport.h"
#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/BaseComponents/Archives/ArchiveRegistry.h"
#include "Common/BaseComponents/Archives/ReferenceGuard.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace deferred_cast_test {

// Vehicle <- Wheeled <- Car (<- Van), Bus. Their serialize functions save no base item, so only the
// registered steps can make their casts.
// Abstract, as the bases objects are loaded through are: the library then takes a pointer's
// class from the file alone.
struct Vehicle {
    int Id = 0;
    virtual ~Vehicle() = default;
    virtual int Wheels() const = 0;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& boost::serialization::make_nvp("Id", Id);
    }
};

struct Wheeled : Vehicle {
    int Axles = 0;
    int Wheels() const override { return 2 * Axles; }
};

struct Car : Wheeled {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& boost::serialization::make_nvp("Id", Id);
        ar& boost::serialization::make_nvp("Axles", Axles);
    }
};

struct Van : Car {};

// A car's shape: a car's file read as trucks.
struct Truck : Wheeled {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& boost::serialization::make_nvp("Id", Id);
        ar& boost::serialization::make_nvp("Axles", Axles);
    }
};

struct Bus : Wheeled {
    int Seats = 0;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& boost::serialization::make_nvp("Id", Id);
        ar& boost::serialization::make_nvp("Seats", Seats);
    }
};

} // namespace deferred_cast_test

BOOST_CLASS_EXPORT_KEY2(deferred_cast_test::Car, "DeferredCar")
BOOST_CLASS_EXPORT_KEY2(deferred_cast_test::Van, "DeferredVan")
BOOST_CLASS_EXPORT_KEY2(deferred_cast_test::Bus, "DeferredBus")
BOOST_CLASS_EXPORT_KEY2(deferred_cast_test::Truck, "DeferredTruck")

namespace deferred_cast_test {
namespace {

void RegisterVehicles() {
    static const bool registered = [] {
        poly::RegisterBaseClass<Wheeled, Vehicle>();
        poly::RegisterBaseClass<Car, Wheeled>();
        poly::RegisterExportedClass<Car>();
        poly::RegisterBaseClass<Van, Car>();
        poly::RegisterExportedClass<Van>();
        poly::RegisterBaseClass<Bus, Wheeled>();
        poly::RegisterExportedClass<Bus>();
        poly::RegisterBaseClass<Truck, Wheeled>();
        poly::RegisterExportedClass<Truck>();
        return true;
    }();
    (void)registered;
}

// Whether the library can convert a pointer to the class into one to the base.
template <class Derived, class Base>
bool CastMade() {
    Derived object;
    return boost::serialization::void_upcast(
               poly::detail::TypeInfoOf<Derived>(), poly::detail::TypeInfoOf<Base>(),
               static_cast<void*>(&object)) == static_cast<void*>(static_cast<Base*>(&object));
}

// Saved through the base by one form first, then read back by both.
template <class Leaf>
void ExpectSaveMakesCasts(std::string (*save)(const char*, const Vehicle* const&)) {
    RegisterVehicles();
    EXPECT_FALSE((CastMade<Leaf, Wheeled>()));
    EXPECT_FALSE((CastMade<Leaf, Vehicle>()));

    Leaf leaf;
    leaf.Id = 3;
    leaf.Axles = 2;
    const Vehicle* saved = &leaf;
    const std::string first = save("Vehicle", saved);
    EXPECT_TRUE((CastMade<Leaf, Wheeled>()));
    EXPECT_TRUE((CastMade<Wheeled, Vehicle>()));
    EXPECT_TRUE((CastMade<Leaf, Vehicle>()));

    Vehicle* fromBinary = nullptr;
    archive_test::LoadBinary(archive_test::SaveBinary("Vehicle", saved), "Vehicle", fromBinary);
    Vehicle* fromXml = nullptr;
    archive_test::LoadXml(archive_test::SaveXml("Vehicle", saved), "Vehicle", fromXml);
    const std::unique_ptr<Vehicle> owned[] = {std::unique_ptr<Vehicle>(fromBinary),
                                              std::unique_ptr<Vehicle>(fromXml)};
    for (const std::unique_ptr<Vehicle>& loaded : owned) {
        const auto* back = dynamic_cast<const Leaf*>(loaded.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Id, 3);
        EXPECT_EQ(back->Wheels(), 4);
    }
}

TEST(DeferredCastTest, SavingThroughABaseMakesTheClassCastsFirst) {
    ExpectSaveMakesCasts<Car>(&archive_test::SaveBinary<const Vehicle*>);
    ExpectSaveMakesCasts<Van>(&archive_test::SaveXml<const Vehicle*>);
}

// Every occurrence of from in text replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
        text.replace(at, from.size(), to);
    return text;
}

TEST(DeferredCastTest, ReadingAClassNamedInTheFileMakesItsCasts) {
    RegisterVehicles();
    // Files naming a bus, made from a car's (the same shape: two ints) without saving a bus.
    Car car;
    car.Id = 9;
    car.Axles = 20;
    const Vehicle* saved = &car;
    const std::string binary =
        Replaced(archive_test::SaveBinary("Vehicle", saved), "DeferredCar", "DeferredBus");
    const std::string xml =
        Replaced(Replaced(archive_test::SaveXml("Vehicle", saved), "DeferredCar", "DeferredBus"),
                 "Axles", "Seats");
    EXPECT_FALSE((CastMade<Bus, Vehicle>()));

    Vehicle* loaded = nullptr;
    archive_test::LoadXml(xml, "Vehicle", loaded);
    std::unique_ptr<Vehicle> owned(loaded);
    EXPECT_TRUE((CastMade<Bus, Wheeled>()));
    EXPECT_TRUE((CastMade<Bus, Vehicle>()));
    const auto* back = dynamic_cast<const Bus*>(loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Seats, 20);

    loaded = nullptr;
    archive_test::LoadBinary(binary, "Vehicle", loaded);
    owned.reset(loaded);
    ASSERT_NE(dynamic_cast<const Bus*>(loaded), nullptr);
    EXPECT_EQ(loaded->Id, 9);
}

// A vehicle by its own class, then the same vehicle through the base: the file names no class.
template <class Own>
struct OwnAndBase {
    Own* Owned = nullptr;
    Vehicle* Any = nullptr;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& boost::serialization::make_nvp("Owned", Owned);
        ar& boost::serialization::make_nvp("Any", Any);
    }
};

TEST(DeferredCastTest, AClassMetUnnamedMakesItsCastsWhenReadThroughABase) {
    RegisterVehicles();
    Car car;
    car.Id = 5;
    car.Axles = 3;
    const OwnAndBase<Car> saved{&car, &car};
    struct Form {
        const char* name;
        std::string bytes;
        void (*load)(const std::string&, const char*, OwnAndBase<Truck>&);
    } const forms[] = {
        {"binary", archive_test::SaveBinary("Pair", saved), &archive_test::LoadBinary},
        {"XML", archive_test::SaveXml("Pair", saved), &archive_test::LoadXml},
    };
    EXPECT_FALSE((CastMade<Truck, Vehicle>()));
    for (const Form& form : forms) {
        EXPECT_EQ(form.bytes.find("Deferred"), std::string::npos) << form.name;
        OwnAndBase<Truck> loaded;
        form.load(form.bytes, "Pair", loaded);
        const std::unique_ptr<Truck> owned(loaded.Owned);
        ASSERT_NE(loaded.Owned, nullptr) << form.name;
        EXPECT_EQ(loaded.Any, static_cast<Vehicle*>(loaded.Owned)) << form.name;
        EXPECT_EQ(loaded.Any->Wheels(), 6) << form.name;
        EXPECT_TRUE((CastMade<Truck, Vehicle>())) << form.name;
    }
}

// Classes only told to the archives by hand, after casts began to be made.
struct LateLeaf {};
struct LateMiddle {};
struct LateRoot {};
struct LateOther {};

int lateMakes[3] = {};
template <int Step>
void MakeLateStep() {
    ++lateMakes[Step];
}

TEST(DeferredCastTest, AStepToldLateIsMadeAtOnceWhenItsClassIsMade) {
    poly::MakeBaseCasts(typeid(int)); // the steps recorded before main are indexed
    poly::MakeBaseCasts(typeid(LateLeaf));
    poly::detail::RecordBaseStep(typeid(LateLeaf), typeid(LateMiddle), &MakeLateStep<0>);
    poly::detail::RecordBaseStep(typeid(LateMiddle), typeid(LateRoot), &MakeLateStep<1>);
    poly::detail::RecordBaseStep(typeid(LateOther), typeid(LateRoot), &MakeLateStep<2>);
    // The leaf was made: its step, and then its base's, are made as they come.
    EXPECT_EQ(lateMakes[0], 1);
    EXPECT_EQ(lateMakes[1], 1);
    // A class not met yet waits for its first cast, made once.
    EXPECT_EQ(lateMakes[2], 0);
    poly::MakeBaseCasts(typeid(LateOther));
    poly::MakeBaseCasts(typeid(LateLeaf));
    poly::MakeBaseCasts(typeid(LateOther));
    EXPECT_EQ(lateMakes[0], 1);
    EXPECT_EQ(lateMakes[1], 1);
    EXPECT_EQ(lateMakes[2], 1);
}

} // namespace
} // namespace deferred_cast_test
