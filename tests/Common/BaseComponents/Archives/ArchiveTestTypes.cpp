/*
 * Defines how the test records are written to and read from the archives, item by item and under
 * names. Where both directions are alike, one serialize serves them, its & operator saving or
 * loading as the archive demands; Blob and FreeSplit have separate halves because theirs differ.
 * The templates are defined here and not in the header, so a record needs its line among the
 * instantiation macros before other test files can link against it. RegisterArchiveTypes belongs
 * before the first archive, which EnsureRegistered in the support header takes care of.
 */
#include "ArchiveTestTypes.h"

#include <cstring>

#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

using boost::serialization::make_nvp;

namespace archive_test {

namespace {
template <class Float>
bool SameBits(Float a, Float b) {
    // Stricter than == for zeros: 0.0 and -0.0 differ here, so a lost sign shows up.
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

bool operator==(const Primitives& a, const Primitives& b) {
    // The sizes must agree first, since the loop indexes both vectors by the length of a.
    if (a.Floats.size() != b.Floats.size()) return false;
    for (std::size_t i = 0; i < a.Floats.size(); ++i) {
        if (!SameBits(a.Floats[i], b.Floats[i])) return false;
    }
    return a.Flag == b.Flag && a.Letter == b.Letter && a.Small == b.Small && a.Byte == b.Byte &&
           a.Wide == b.Wide && a.Short == b.Short && a.UShort == b.UShort && a.Int == b.Int &&
           a.UInt == b.UInt && a.Long == b.Long && a.ULong == b.ULong && a.LongLong == b.LongLong &&
           a.ULongLong == b.ULongLong && SameBits(a.Float, b.Float) &&
           SameBits(a.Double, b.Double) && a.Text == b.Text && a.WideText == b.WideText &&
           a.Paint == b.Paint && a.Ints == b.Ints;
}

template <class Archive>
void Primitives::serialize(Archive& ar, const unsigned int) {
    // Order and names are the format: a field moved or renamed here no longer fits the XML fixture
    // of the record, and the number tests search for the Float and Double tags.
    ar& make_nvp("Flag", Flag);
    ar& make_nvp("Letter", Letter);
    ar& make_nvp("Small", Small);
    ar& make_nvp("Byte", Byte);
    ar& make_nvp("Wide", Wide);
    ar& make_nvp("Short", Short);
    ar& make_nvp("UShort", UShort);
    ar& make_nvp("Int", Int);
    ar& make_nvp("UInt", UInt);
    ar& make_nvp("Long", Long);
    ar& make_nvp("ULong", ULong);
    ar& make_nvp("LongLong", LongLong);
    ar& make_nvp("ULongLong", ULongLong);
    ar& make_nvp("Float", Float);
    ar& make_nvp("Double", Double);
    ar& make_nvp("Text", Text);
    ar& make_nvp("WideText", WideText);
    ar& make_nvp("Paint", Paint);
    ar& make_nvp("Ints", Ints);
    ar& make_nvp("Floats", Floats);
}

template <class Archive>
void Point::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("X", X);
    ar& make_nvp("Y", Y);
}

template <class Archive>
void Point3::serialize(Archive& ar, const unsigned int) {
    // The base part goes first, so X and Y come before Z in both directions.
    ar& poly::BaseItem<Point>(*this);
    ar& make_nvp("Z", Z);
}

template <class Archive>
void Node::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("Value", Value);
}

NodePair::~NodePair() {
    // Both pointers may hold one node, which must be deleted once. With two nodes each delete
    // takes its own; with two nulls the first is skipped and the second does nothing.
    if (Second != First) delete Second;
    delete First;
}

template <class Archive>
void NodePair::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("First", First);
    ar& make_nvp("Second", Second);
}

template <class Archive>
void Shape::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("Id", Id);
}

template <class Archive>
void Circle::serialize(Archive& ar, const unsigned int) {
    ar& poly::BaseItem<Shape>(*this);
    ar& make_nvp("Radius", Radius);
}

template <class Archive>
void Marker::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("Id", Id);
    ar& make_nvp("Size", Size);
}

template <class Archive>
void CountedValue::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("Value", Value);
}

template <class Archive>
void SharedPair::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("A", A);
    ar& make_nvp("B", B);
}

template <class Archive>
void Blob::save(Archive& ar, const unsigned int) const {
    const unsigned int size = static_cast<unsigned int>(Data.size());
    // The size precedes the bytes because load has to know it before it can make room for them.
    ar << make_nvp("Size", size);
    ar << make_nvp("Data", boost::serialization::make_binary_object(Data.data(), Data.size()));
}

template <class Archive>
void Blob::load(Archive& ar, const unsigned int) {
    unsigned int size = 0;
    ar >> make_nvp("Size", size);
    poly::RequireInput(ar, size);
    // The buffer gets its full length before its address is taken, because the bytes are read
    // straight into it.
    Data.resize(size);
    ar >> make_nvp("Data", boost::serialization::make_binary_object(Data.data(), Data.size()));
}

template <class Archive>
void serialize(Archive& ar, FreeRecord& record, const unsigned int) {
    ar& make_nvp("A", record.A);
    ar& make_nvp("B", record.B);
}

void RegisterArchiveTypes() {
    // Only Circle is tied to Shape; Marker is exported without any base.
    poly::RegisterBaseClass<Circle, Shape>();
    poly::RegisterExportedClass<Circle>();
    poly::RegisterExportedClass<Marker>();
}

} // namespace archive_test

HV3_INSTANTIATE_SERIALIZE(archive_test::Primitives)
HV3_INSTANTIATE_SERIALIZE(archive_test::Point)
HV3_INSTANTIATE_SERIALIZE(archive_test::Point3)
HV3_INSTANTIATE_SERIALIZE(archive_test::Node)
HV3_INSTANTIATE_SERIALIZE(archive_test::NodePair)
HV3_INSTANTIATE_SERIALIZE(archive_test::Shape)
HV3_INSTANTIATE_SERIALIZE(archive_test::Circle)
HV3_INSTANTIATE_SERIALIZE(archive_test::Marker)
HV3_INSTANTIATE_SERIALIZE(archive_test::CountedValue)
HV3_INSTANTIATE_SERIALIZE(archive_test::SharedPair)
HV3_INSTANTIATE_SAVE_LOAD(archive_test::Blob)
HV3_INSTANTIATE_FREE_SERIALIZE(archive_test::serialize, archive_test::FreeRecord)

namespace boost::serialization {
template <class Archive>
void save(Archive& ar, const archive_test::FreeSplit& value, const unsigned int) {
    // The mark goes on a copy, as value is const: "Ab" is written as "Ab!", and an empty name as
    // "!".
    const std::wstring upper = value.Name + L"!";
    ar << make_nvp("Name", upper);
}
template <class Archive>
void load(Archive& ar, archive_test::FreeSplit& value, const unsigned int) {
    ar >> make_nvp("Name", value.Name);
    // Takes off the mark save added, so "Ab!" becomes "Ab" again. The check is needed because
    // pop_back on an empty string is undefined.
    if (!value.Name.empty()) value.Name.pop_back();
}
} // namespace boost::serialization
HV3_INSTANTIATE_FREE_SAVE_LOAD(boost::serialization, archive_test::FreeSplit)
