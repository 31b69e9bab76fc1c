#pragma once

// The archive classes every desc serialize routine is instantiated for. Included only by
// .cpp files, after the routine's definition.

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>

#define OBJECTS_INSTANTIATE_SERIALIZE(Type)                                                 \
    template void Type::serialize(boost::archive::xml_iarchive&, unsigned int);            \
    template void Type::serialize(boost::archive::xml_oarchive&, unsigned int);            \
    template void Type::serialize(boost::archive::binary_iarchive&, unsigned int);         \
    template void Type::serialize(boost::archive::binary_oarchive&, unsigned int)
