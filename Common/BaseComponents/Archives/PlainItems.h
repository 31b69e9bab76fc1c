#pragma once
// Plain items: classes whose archive form holds only numbers, strings, binary objects and other
// plain items (no pointer, no collection, nothing the library tracks or moves), such as a
// vector, a grass tuft or a mesh. A class says it is one with a member alias naming itself:
//
//   struct vec3 {
//       using PlainArchiveItem = vec3;
//       ...
//   };
//
// (a class derived from it is not plain unless it says so too). Once a binary input archive has
// read a plain class's preamble and found it untracked, it reads the class's further objects
// straight through the class's serializer, without the library's search of its class table per
// object: the bytes read are the same, since such an object has nothing but its data in the file.
#include <type_traits>
#include <vector>

#include <boost/serialization/level.hpp>

namespace poly::detail {

template <class T, class = void>
struct IsPlainItem : std::false_type {};

template <class T>
struct IsPlainItem<T, std::void_t<typename T::PlainArchiveItem>>
    : std::is_same<typename T::PlainArchiveItem, T> {};

template <class T>
constexpr bool kPlainItem = IsPlainItem<T>::value;

} // namespace poly::detail

namespace boost::archive::detail {
class basic_iserializer;
}

namespace poly::detail {

// What a binary input archive learned of the plain classes it met: the version of each one
// whose preamble said it is untracked. The library reads a class's preamble (tracking flag,
// then version) when it loads the class's first object, before any other object or pointer:
// the archive says which plain class it is about to load and what it reads next.
class PlainClasses {
public:
    // The file's version of the class when its objects can be read straight; null otherwise.
    const unsigned*
    ReadyVersion(const boost::archive::detail::basic_iserializer& serializer) const {
        for (const Ready& ready : ready_)
            if (ready.serializer == &serializer) return &ready.version;
        return nullptr;
    }

    // While it lives, a preamble read before another object or pointer begins is this class's.
    class Expectation {
    public:
        Expectation(PlainClasses& classes,
                    const boost::archive::detail::basic_iserializer& serializer);
        ~Expectation() { classes_.expected_ = nullptr; }
        Expectation(const Expectation&) = delete;
        Expectation& operator=(const Expectation&) = delete;

    private:
        PlainClasses& classes_;
    };

    void BeginObject(const boost::archive::detail::basic_iserializer& serializer) {
        if (&serializer != expected_) expected_ = nullptr;
    }
    void BeginPointer() { expected_ = nullptr; }
    void SeeTracking(bool tracked);
    void SeeVersion(unsigned version);

private:
    struct Ready {
        const boost::archive::detail::basic_iserializer* serializer;
        unsigned version;
    };

    std::vector<Ready> ready_;
    const boost::archive::detail::basic_iserializer* expected_ = nullptr;
    bool untrackedSeen_ = false;
};

} // namespace poly::detail
