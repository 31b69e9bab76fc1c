#pragma once
// Base-to-derived casts made when first asked for, not before the program starts.
//
// The library keeps every cast between a class and its base in one registry and makes each
// from a singleton that it constructs before main; each new cast looks through every one
// already there and adds shortcuts across deep hierarchies, so the program's few hundred
// steps cost most of a short run's start (and as much again to take down at exit), though a
// run that saves nothing through a base pointer never converts one. Here every step the
// program compiles (RegisterBaseClass, a serialize function's base item) is only recorded
// before main (ArchiveRegistry.h), and its cast's singleton is made when an archive first
// meets the derived class (MakeBaseCasts), or at once by a base item being saved or loaded.
// Casts change no byte written; the pointer serializers, whose presence decides a class's
// tracking, are still made before main.
//
// Included by each archive header, so that every file that compiles a serialize function
// sees these before the library's own singleton.

#include <typeinfo>

#include <boost/serialization/singleton.hpp>
#include <boost/serialization/void_cast.hpp>

#include "Common/BaseComponents/Archives/ArchiveRegistry.h"

namespace boost::serialization {

// The library's singleton whose static member records the step before main instead of
// constructing the cast. The instance is the library's own local (same name, same type), so a
// file that compiled the library's form would share it rather than make a second cast.
template <class Derived, class Base>
class singleton<void_cast_detail::void_caster_primitive<Derived, Base>> {
    using Cast = void_cast_detail::void_caster_primitive<Derived, Base>;

public:
    static Cast& get_mutable_instance() { return get_instance(); }
    static const Cast& get_const_instance() { return get_instance(); }
    static bool is_destroyed() { return detail::singleton_wrapper<Cast>::is_destroyed(); }

    // Tells the archives the step and how to make its cast, once: before main for every step
    // the program compiles, so a later call (RegisterBaseClass) finds it told.
    static void Record() {
        if (recorded_) return;
        poly::detail::RecordBaseStep(typeid(Derived), typeid(Base), &Make);
        recorded_ = true;
    }

protected:
    singleton() = default;

private:
    static void Make() { get_instance(); }
    static Cast& get_instance() {
        static detail::singleton_wrapper<Cast> t;
        // Compiling the cast compiles its record, made before main.
        static_cast<void>(&recorded_);
        return static_cast<Cast&>(t);
    }

    static bool recorded_;
};

template <class Derived, class Base>
bool singleton<void_cast_detail::void_caster_primitive<Derived, Base>>::recorded_ = [] {
    Record();
    return true;
}();

} // namespace boost::serialization
