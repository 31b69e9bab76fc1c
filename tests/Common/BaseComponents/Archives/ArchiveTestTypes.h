#pragma once
// Small records that exercise every kind of item the archives know. Their serialize
// functions live in ArchiveTestTypes.cpp, compiled for the four archives there, as every
// saved class of the program does it.
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Common/Counted.h"

namespace archive_test {

enum class Colour { Red = 1, Blue = 7 };

// One item of every primitive width.
struct Primitives {
    bool Flag = false;
    char Letter = 0;
    signed char Small = 0;
    unsigned char Byte = 0;
    wchar_t Wide = 0;
    short Short = 0;
    unsigned short UShort = 0;
    int Int = 0;
    unsigned int UInt = 0;
    long Long = 0;
    unsigned long ULong = 0;
    long long LongLong = 0;
    unsigned long long ULongLong = 0;
    float Float = 0;
    double Double = 0;
    std::string Text;
    std::wstring WideText;
    Colour Paint = Colour::Red;
    std::vector<int> Ints;
    std::vector<float> Floats;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};
// Floats compare by their bits, so that NaN equals itself.
bool operator==(const Primitives& a, const Primitives& b);

struct Point {
    int X = 0;
    float Y = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};
inline bool operator==(const Point& a, const Point& b) {
    return a.X == b.X && a.Y == b.Y;
}

// A base part under "_Base".
struct Point3 : Point {
    int Z = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};
inline bool operator==(const Point3& a, const Point3& b) {
    return static_cast<const Point&>(a) == b && a.Z == b.Z;
}

struct Node {
    int Value = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Two pointers, to one node, two nodes or none; it owns what they point to.
struct NodePair {
    Node* First = nullptr;
    Node* Second = nullptr;

    NodePair() = default;
    NodePair(const NodePair&) = delete;
    NodePair& operator=(const NodePair&) = delete;
    ~NodePair();

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// Saved through base pointers under the export key "Circle".
struct Shape {
    int Id = 0;

    virtual ~Shape() = default;
    virtual float Area() const = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

struct Circle : Shape {
    float Radius = 0;

    float Area() const override { return 3.14159265f * Radius * Radius; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// An exported class of another tree: a pointer to a shape must not take one.
struct Marker {
    int Id = 0;
    float Size = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

struct CountedValue : common::basic_counted {
    int Value = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

struct SharedPair {
    boost::intrusive_ptr<CountedValue> A;
    boost::intrusive_ptr<CountedValue> B;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// A binary object whose size the file gives, checked before the buffer is allocated.
struct Blob {
    std::vector<unsigned char> Data;

    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// Saved by free functions, as records of other libraries are: one serialize, and one split
// into save and load in the library's namespace.
struct FreeRecord {
    int A = 0;
    float B = 0;
};
inline bool operator==(const FreeRecord& a, const FreeRecord& b) {
    return a.A == b.A && a.B == b.B;
}
template <class Archive>
void serialize(Archive& ar, FreeRecord& record, const unsigned int version);

struct FreeSplit {
    std::wstring Name;
};

// This test program's registrations, as a subsystem makes them.
void RegisterArchiveTypes();

} // namespace archive_test

BOOST_CLASS_EXPORT_KEY2(archive_test::Circle, "Circle")
BOOST_CLASS_EXPORT_KEY2(archive_test::Marker, "Marker")

namespace boost::serialization {
template <class Archive>
void save(Archive& ar, const archive_test::FreeSplit& value, const unsigned int version);
template <class Archive>
void load(Archive& ar, archive_test::FreeSplit& value, const unsigned int version);
} // namespace boost::serialization
BOOST_SERIALIZATION_SPLIT_FREE(archive_test::FreeSplit)
