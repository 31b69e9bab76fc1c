#pragma once
// Base-to-derived casts made when first asked for, not before the program starts.
//
// The library keeps every cast between a class and its base in one registry and makes each
// from a singleton that it constructs before main; each new cast looks through every one
// already there and adds shortcuts across deep hierarchies, so the program's few hundred
// steps cost most of a short run's start (and as much again to take down at exit), though a
// run that saves nothing through a base pointer never converts one. Here the casts' singletons
// are made on their first use instead: by RegisterBaseClass's steps once an archive meets the
// class (ArchiveRegistry.h), or by a serialize function's base item. Casts change no byte
// written; the pointer serializers, whose presence decides a class's tracking, are still made
// before main.
//
// Included by each archive header, so that every file that compiles a serialize function
// sees these before the library's own singleton.

#include <boost/serialization/singleton.hpp>
#include <boost/serialization/void_cast.hpp>

namespace boost::serialization {

// The library's singleton without the static member that constructs it before main. The
// instance is the library's own local (same name, same type), so a file that compiled the
// library's form would share it rather than make a second cast.
template <class Derived, class Base>
class singleton<void_cast_detail::void_caster_primitive<Derived, Base>> {
    using Cast = void_cast_detail::void_caster_primitive<Derived, Base>;

public:
    static Cast& get_mutable_instance() { return get_instance(); }
    static const Cast& get_const_instance() { return get_instance(); }
    static bool is_destroyed() { return detail::singleton_wrapper<Cast>::is_destroyed(); }

protected:
    singleton() = default;

private:
    static Cast& get_instance() {
        static detail::singleton_wrapper<Cast> t;
        return static_cast<Cast&>(t);
    }
};

} // namespace boost::serialization
