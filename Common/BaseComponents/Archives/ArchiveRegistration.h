#pragma once
// Registration of the classes that archives save through pointers.
//
// Archives find the class of a polymorphic pointer by its export key, convert between base
// and derived pointers through registered casts, and need a pointer serializer per class and
// archive. The library registers these from static initialisers, which a static library drops
// when nothing else in their file is referenced; so each subsystem registers its classes in
// one function of its own, and the program calls every subsystem's function once at the start
// of its entry point, before any archive opens:
//
//   // Tank.h: the key, next to the class
//   #include <boost/serialization/export.hpp>
//   BOOST_CLASS_EXPORT_KEY2(objects::Tank, "Tank")
//
//   // ObjectArchiveTypes.cpp: the subsystem's registrations
//   #include "Common/BaseComponents/Archives/ArchiveRegistration.h"
//   void objects::RegisterArchiveTypes() {
//       poly::RegisterBaseClass<objects::Tank, objects::Unit>();
//       poly::RegisterExportedClass<objects::Tank>();
//       poly::RegisterPointerClass<objects::Player>();  // saved through Player*, no key
//   }
//
// Never BOOST_CLASS_EXPORT or BOOST_CLASS_EXPORT_IMPLEMENT: their registration is the one a
// static library loses. Registering twice is harmless. A base step is only recorded (before
// main, as every step the program compiles); its cast is made when an archive first meets the
// class (DeferredCasts.h). GetRegisteredExportKeys and FindUnresolvedExportKeys
// (ArchiveRegistry.h) let a test check every key of the program.

#include <type_traits>

#include <boost/archive/detail/iserializer.hpp>
#include <boost/archive/detail/oserializer.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/singleton.hpp>
#include <boost/serialization/void_cast.hpp>

#include "Common/BaseComponents/Archives/ArchiveRegistry.h"
#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/DeferredCasts.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"

namespace poly {

// A pointer serializer for the class in each of the four archives: enough for a class saved
// through pointers of its own type.
template <class T>
void RegisterPointerClass() {
    using boost::archive::detail::pointer_iserializer;
    using boost::archive::detail::pointer_oserializer;
    using boost::serialization::singleton;
    singleton<pointer_oserializer<BinaryOArchive, T>>::get_const_instance();
    singleton<pointer_iserializer<BinaryIArchive, T>>::get_const_instance();
    singleton<pointer_oserializer<XmlOArchive, T>>::get_const_instance();
    singleton<pointer_iserializer<XmlIArchive, T>>::get_const_instance();
}

// A class saved through base-class pointers: its export key (declared with
// BOOST_CLASS_EXPORT_KEY2 in its header) and its pointer serializers.
template <class T>
void RegisterExportedClass() {
    static_assert(boost::serialization::guid_defined<T>::value,
                  "declare the export key with BOOST_CLASS_EXPORT_KEY2 next to the class");
    RegisterPointerClass<T>();
    detail::RecordExportKey(boost::serialization::guid<T>());
}

// One inheritance step through which objects are saved or loaded by base pointer.
template <class Derived, class Base>
void RegisterBaseClass() {
    static_assert(std::is_base_of_v<Base, Derived>);
    using boost::serialization::void_cast_detail::void_caster_primitive;
    boost::serialization::singleton<void_caster_primitive<Derived, Base>>::Record();
}

} // namespace poly
