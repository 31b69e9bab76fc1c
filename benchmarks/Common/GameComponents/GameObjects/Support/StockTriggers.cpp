/*
 * Writes and reads lists of trigger-shaped records through the serialization library's stock
 * archives. The structs in the stock namespace fix the layout and item names, and StockTriggers
 * owns the records behind an opaque pointer. MakeStockTriggers fills it; the Write functions pick
 * an archive by form and hand over to SaveTriggers, and the Read functions go the other way
 * through LoadTriggers. Items are read in the order they were written, and each serialize method
 * serves both directions, so changing one changes the stored form.
 */
#include "StockTriggers.h"

#include <cstdint>
#include <sstream>
#include <vector>

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/tracking.hpp>

namespace benchmarks::stock {

using boost::serialization::make_nvp;

// The virtual destructor makes the type polymorphic: the archives can then find the real type
// behind a Save pointer, and ObjectRecord can delete through it.
struct Save {
    virtual ~Save() = default;
    std::uint32_t Flags = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& make_nvp("Flags", Flags);
    }
};

// Adds no data; it gives the record a derived type to be stored through a base pointer.
struct TriggerSave : Save {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& make_nvp("GameObjectSave", boost::serialization::base_object<Save>(*this));
    }
};

struct Transformation {
    // Three axes of an identity matrix, then the position: elements 9, 10 and 11 are written as
    // _41, _42 and _43.
    float M[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        static const char* const kNames[12] = {"_11", "_12", "_13", "_21", "_22", "_23",
                                               "_31", "_32", "_33", "_41", "_42", "_43"};
        for (int i = 0; i < 12; ++i)
            ar& make_nvp(kNames[i], M[i]);
    }
};

struct ObjectState {
    Transformation Place;
    std::int32_t Epoch = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& make_nvp("Transformation", Place);
        ar& make_nvp("Epoch", Epoch);
    }
};

struct LeafState {
    ObjectState State;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& make_nvp("GameObjectState", State);
    }
};

struct ObjectRecord {
    std::wstring Name;
    std::wstring DescName;
    std::int32_t Id = 0;
    std::int32_t PlayerId = 0;
    // Owned by the record and deleted with it, which is why copying is forbidden: two copies would
    // delete the same object. A load puts a newly made object here without deleting an earlier
    // one, so the record read into should start with null, as a default one does.
    Save* SaveState = nullptr;
    float Health = 100;
    float Fuel = 0;
    std::int32_t Ammo = 0;
    std::uint32_t AvailableOrders = 1;
    std::uint32_t EnabledOrders = 1;

    ObjectRecord() = default;
    ObjectRecord(const ObjectRecord&) = delete;
    ObjectRecord& operator=(const ObjectRecord&) = delete;
    ~ObjectRecord() { delete SaveState; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& make_nvp("Name", Name);
        ar& make_nvp("DescName", DescName);
        ar& make_nvp("Id", Id);
        ar& make_nvp("PlayerId", PlayerId);
        ar& make_nvp("SaveState", SaveState);
        ar& make_nvp("Health", Health);
        ar& make_nvp("Fuel", Fuel);
        ar& make_nvp("Ammo", Ammo);
        ar& make_nvp("AvailableOrders", AvailableOrders);
        ar& make_nvp("EnabledOrders", EnabledOrders);
    }
};

struct Leaf {
    ObjectRecord Base;
    LeafState State;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        ar& make_nvp("_Base", Base);
        ar& make_nvp("State", State);
    }
};

struct Object {
    virtual ~Object() = default;

    template <class Archive>
    void serialize(Archive&, const unsigned int) {}
};

struct Trigger : Object {
    Leaf Record;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        // The base is not serialized here, so the link from Trigger to Object is registered by
        // hand; the library needs it to convert between the two when the object goes through an
        // Object pointer.
        boost::serialization::void_cast_register<Trigger, Object>();
        ar& make_nvp("Leaf", Record);
    }
};

} // namespace benchmarks::stock

// These are held by value and are written without object ids or checks for repeats. Trigger and
// TriggerSave keep the default, which tracks them because they are serialized through pointers.
BOOST_CLASS_TRACKING(benchmarks::stock::Transformation, boost::serialization::track_never)
BOOST_CLASS_TRACKING(benchmarks::stock::ObjectState, boost::serialization::track_never)
BOOST_CLASS_TRACKING(benchmarks::stock::LeafState, boost::serialization::track_never)
BOOST_CLASS_TRACKING(benchmarks::stock::ObjectRecord, boost::serialization::track_never)
BOOST_CLASS_TRACKING(benchmarks::stock::Leaf, boost::serialization::track_never)
// Keys of their own: the process knows ours by "Trigger" and "TriggerSave".
BOOST_CLASS_EXPORT(benchmarks::stock::Trigger)
BOOST_CLASS_EXPORT(benchmarks::stock::TriggerSave)

namespace benchmarks {

struct StockTriggers::Records {
    std::vector<std::unique_ptr<stock::Object>> objects;
};

// Defined here, where Records is complete, because unique_ptr needs the full type to delete it. A
// moved-from object has no Records and has to be assigned anew before Size or Clear.
StockTriggers::StockTriggers() : records_(std::make_unique<Records>()) {}
StockTriggers::~StockTriggers() = default;
StockTriggers::StockTriggers(StockTriggers&&) noexcept = default;
StockTriggers& StockTriggers::operator=(StockTriggers&&) noexcept = default;

std::size_t StockTriggers::Size() const {
    return records_->objects.size();
}

void StockTriggers::Clear() {
    records_->objects.clear();
}

namespace {

using boost::serialization::make_nvp;

// The library alone makes these casts before main; in a program holding our archives casts
// are made when first needed, and the stock archives never ask, so the baseline makes them.
void MakeStockCasts() {
    boost::serialization::void_cast_register<stock::Trigger, stock::Object>();
    boost::serialization::void_cast_register<stock::TriggerSave, stock::Save>();
}

template <class Archive>
void SaveTriggers(Archive& ar, const std::vector<std::unique_ptr<stock::Object>>& objects) {
    MakeStockCasts();
    const std::int32_t count = static_cast<std::int32_t>(objects.size());
    ar << make_nvp("Count", count);
    for (const auto& object : objects) {
        const stock::Object* pointer = object.get();
        ar << make_nvp("Object", pointer);
    }
}

template <class Archive>
void LoadTriggers(Archive& ar, std::vector<std::unique_ptr<stock::Object>>& objects) {
    MakeStockCasts();
    std::int32_t count = 0;
    ar >> make_nvp("Count", count);
    // With the room reserved, emplace_back does not reallocate, so a pointer just read passes to
    // its unique_ptr without a chance of a throw in between.
    objects.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        stock::Object* object = nullptr;
        ar >> make_nvp("Object", object);
        objects.emplace_back(object);
    }
}

} // namespace

StockTriggers MakeStockTriggers(int count) {
    StockTriggers made;
    made.records_->objects.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto trigger = std::make_unique<stock::Trigger>();
        stock::ObjectRecord& record = trigger->Record.Base;
        record.Name = L"Trigger";
        record.DescName = L"Triggers/mark.dsc";
        // For i = 2345 the record has Id 2346 and player 2, and stands at 345 in row 2.
        record.Id = i + 1;
        record.PlayerId = 1 + i % 2;
        record.SaveState = new stock::TriggerSave;
        record.SaveState->Flags = 1025;
        trigger->Record.State.State.Place.M[9] = static_cast<float>(i % 1000);
        trigger->Record.State.State.Place.M[11] = static_cast<float>(i / 1000);
        made.records_->objects.push_back(std::move(trigger));
    }
    return made;
}

void WriteStockTriggers(ArchiveForm form, const StockTriggers& triggers, std::ostream& out) {
    if (form == ArchiveForm::Binary) {
        boost::archive::binary_oarchive archive(out);
        SaveTriggers(archive, triggers.records_->objects);
    } else {
        boost::archive::xml_oarchive archive(out);
        SaveTriggers(archive, triggers.records_->objects);
    }
}

// The archive is gone by the time the text is taken: an XML archive writes its closing tag in its
// destructor, so a string taken earlier would lack it.
std::string WriteStockTriggers(ArchiveForm form, const StockTriggers& triggers) {
    std::ostringstream out;
    WriteStockTriggers(form, triggers, out);
    return out.str();
}

// The form must be the one the bytes were written in; it is not worked out from the stream.
StockTriggers ReadStockTriggers(ArchiveForm form, std::istream& in) {
    StockTriggers read;
    if (form == ArchiveForm::Binary) {
        boost::archive::binary_iarchive archive(in);
        LoadTriggers(archive, read.records_->objects);
    } else {
        boost::archive::xml_iarchive archive(in);
        LoadTriggers(archive, read.records_->objects);
    }
    return read;
}

StockTriggers ReadStockTriggers(ArchiveForm form, const std::string& bytes) {
    std::istringstream in(bytes);
    return ReadStockTriggers(form, in);
}

} // namespace benchmarks
