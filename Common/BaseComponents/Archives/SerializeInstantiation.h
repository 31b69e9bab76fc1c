#pragma once
// Compiling a class's serialize function for the four archives, once, in the class's .cpp.
//
// The archive templates are heavy, so class headers declare serialize and never include an
// archive header (ArchivesFwd.h names the archive classes where needed); the .cpp file defines
// it and instantiates it here, at global scope, with the qualified type name:
//
//   // Tank.h
//   #include <boost/serialization/access.hpp>
//   class Tank {
//       friend class boost::serialization::access;
//       template <class Archive>
//       void serialize(Archive& ar, const unsigned int version);
//   };
//
//   // Tank.cpp
//   #include "Common/BaseComponents/Archives/ArchiveItems.h"
//   #include "Common/BaseComponents/Archives/SerializeInstantiation.h"
//   template <class Archive>
//   void objects::Tank::serialize(Archive& ar, const unsigned int) {
//       ar & poly::BaseItem<Unit>(*this);  // "_Base"
//       ar & boost::serialization::make_nvp("Armor", armor_);
//   }
//   HV3_INSTANTIATE_SERIALIZE(objects::Tank)
//
// Other forms:
// - HV3_INSTANTIATE_SAVE_LOAD(Type): member save (const) and load, for a class split with
//   BOOST_SERIALIZATION_SPLIT_MEMBER();
// - HV3_INSTANTIATE_FREE_SERIALIZE(Function, Type): a free serialize function, named with its
//   namespace, for example HV3_INSTANTIATE_FREE_SERIALIZE(math::serialize, math::vec3);
// - HV3_INSTANTIATE_FREE_SAVE_LOAD(Namespace, Type): free save and load functions of a type
//   split with boost::serialization::split_free, for example
//   HV3_INSTANTIATE_FREE_SAVE_LOAD(boost::serialization, math::mat4x4).
//
// Polymorphic classes also need their export key and their registration: see
// ArchiveRegistration.h.

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>

#define HV3_INSTANTIATE_SERIALIZE(Type)                                                            \
    template void Type::serialize<::poly::BinaryOArchive>(::poly::BinaryOArchive&,                 \
                                                          const unsigned int);                     \
    template void Type::serialize<::poly::BinaryIArchive>(::poly::BinaryIArchive&,                 \
                                                          const unsigned int);                     \
    template void Type::serialize<::poly::XmlOArchive>(::poly::XmlOArchive&, const unsigned int);  \
    template void Type::serialize<::poly::XmlIArchive>(::poly::XmlIArchive&, const unsigned int);

#define HV3_INSTANTIATE_SAVE_LOAD(Type)                                                            \
    template void Type::save<::poly::BinaryOArchive>(::poly::BinaryOArchive&, const unsigned int)  \
        const;                                                                                     \
    template void Type::save<::poly::XmlOArchive>(::poly::XmlOArchive&, const unsigned int) const; \
    template void Type::load<::poly::BinaryIArchive>(::poly::BinaryIArchive&, const unsigned int); \
    template void Type::load<::poly::XmlIArchive>(::poly::XmlIArchive&, const unsigned int);

#define HV3_INSTANTIATE_FREE_SERIALIZE(Function, Type)                                             \
    template void Function<::poly::BinaryOArchive>(::poly::BinaryOArchive&, Type&,                 \
                                                   const unsigned int);                            \
    template void Function<::poly::BinaryIArchive>(::poly::BinaryIArchive&, Type&,                 \
                                                   const unsigned int);                            \
    template void Function<::poly::XmlOArchive>(::poly::XmlOArchive&, Type&, const unsigned int);  \
    template void Function<::poly::XmlIArchive>(::poly::XmlIArchive&, Type&, const unsigned int);

#define HV3_INSTANTIATE_FREE_SAVE_LOAD(Namespace, Type)                                            \
    template void Namespace::save<::poly::BinaryOArchive>(::poly::BinaryOArchive&, const Type&,    \
                                                          const unsigned int);                     \
    template void Namespace::save<::poly::XmlOArchive>(::poly::XmlOArchive&, const Type&,          \
                                                       const unsigned int);                        \
    template void Namespace::load<::poly::BinaryIArchive>(::poly::BinaryIArchive&, Type&,          \
                                                          const unsigned int);                     \
    template void Namespace::load<::poly::XmlIArchive>(::poly::XmlIArchive&, Type&,                \
                                                       const unsigned int);
