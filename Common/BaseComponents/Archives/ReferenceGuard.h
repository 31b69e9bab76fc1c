#pragma once
#include <cstdint>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/serialization/singleton.hpp>
#include <boost/serialization/type_info_implementation.hpp>

namespace boost::serialization {
class extended_type_info;
}
namespace boost::archive::detail {
class basic_iserializer;
class basic_pointer_iserializer;
class basic_serializer;
} // namespace boost::archive::detail

namespace poly::detail {

// Checks the class ids, export keys and object ids of an input archive before the library
// follows them. The library indexes its tables with these numbers as the file gives them; a
// damaged file would make it read and write outside them or hand a pointer an object of
// another class. The guard keeps the same tables (class ids and tracked objects in the order
// the library assigns them) from the calls the library makes through the archive, and
// refuses with the library's archive exception:
// - a pointer's class id that is neither null, a known class, nor the next new one;
// - a new class where the library cannot take one (the declared type is not polymorphic),
//   an export key with no class or no pointer serializer, or a key whose class already has
//   an id;
// - a pointer's class that is not the declared type nor derived from it, before the object
//   is made (the library does not say which type an abstract declared type is, and checks
//   the cast only after making the object, which then leaks: the archive tells the guard
//   with DeclarePointer);
// - a reference to a tracked object of another class.
// The library's type information of T, as the guard compares it.
template <class T>
const boost::serialization::extended_type_info& TypeInfoOf() {
    using Info = typename boost::serialization::type_info_implementation<std::remove_cv_t<T>>::type;
    return boost::serialization::singleton<Info>::get_const_instance();
}

class ReferenceGuard {
public:
    using Finder = const boost::archive::detail::
        basic_serializer* (*)(const boost::serialization::extended_type_info&);

    // Finds the pointer serializer of a class for the archive that owns the guard.
    explicit ReferenceGuard(Finder finder);

    // The library registers the declared type of every pointer it is about to load.
    void RegisterClass(const boost::archive::detail::basic_iserializer& serializer);
    // An object loaded in place: its class is registered and is the one its object id names.
    void BeginObject(const boost::archive::detail::basic_iserializer& serializer);
    // The archive is about to load a pointer declared as this type (seen where the archive
    // meets the item, before the library).
    void DeclarePointer(const boost::serialization::extended_type_info& type);
    // A pointer is about to be loaded; declared is null when the declared type is abstract,
    // which DeclarePointer then told. Every pointer begun is ended, also when its load fails.
    void BeginPointer(const boost::archive::detail::basic_pointer_iserializer* declared);
    void EndPointer();
    // Begins a pointer and ends it with the scope.
    class PointerLoad {
    public:
        PointerLoad(ReferenceGuard& guard,
                    const boost::archive::detail::basic_pointer_iserializer* declared)
            : guard_(guard) {
            guard_.BeginPointer(declared);
        }
        ~PointerLoad() { guard_.EndPointer(); }
        PointerLoad(const PointerLoad&) = delete;
        PointerLoad& operator=(const PointerLoad&) = delete;

    private:
        ReferenceGuard& guard_;
    };
    // Whether the pointer ended last named an object read before it, rather than a new one (or
    // none): what it points to is then another owner's, which may have let go of it already.
    bool LastPointerNamedAnEarlierObject() const { return lastNamedEarlier_; }

    void CheckClassId(int classId);
    void CheckClassName(const char* key);
    void CheckObjectId(std::uint32_t objectId);

private:
    // The class's index in classes_, registering it when new.
    std::uint16_t Register(const boost::serialization::extended_type_info* type);
    void CheckDerived(const boost::serialization::extended_type_info& type);

    Finder finder_;
    std::vector<const boost::serialization::extended_type_info*> classes_;
    std::map<const boost::serialization::extended_type_info*, std::uint16_t> known_;
    // The class of each tracked object, as its index in classes_: a list of objects tracks
    // several per object, and a program's classes are a few hundred.
    std::vector<std::uint16_t> objects_;
    // Pairs of a class and a declared type already found derived from it.
    std::vector<std::pair<const boost::serialization::extended_type_info*,
                          const boost::serialization::extended_type_info*>>
        derived_;
    // The class of the object or pointer whose object id comes next.
    static constexpr std::uint16_t kNoClass = 0xffff;
    std::uint16_t current_ = kNoClass;
    // The declared type of the pointer being loaded, and of the one about to be.
    const boost::serialization::extended_type_info* declared_ = nullptr;
    const boost::serialization::extended_type_info* announced_ = nullptr;
    bool newClassAllowed_ = false;
    // For each pointer being loaded, the innermost last: whether its own object id (read before
    // any of its content, and only when its class is tracked) named an earlier object.
    std::vector<bool> pointers_;
    // Whether the object id read next is the own id of the pointer begun last.
    bool ownIdNext_ = false;
    bool lastNamedEarlier_ = false;
};

} // namespace poly::detail
