#pragma once
// Records whose collections this program writes with its own code (poly::Collection,
// poly::SaveCollection) set beside a mirror: a class of the test that holds the same items, each
// collection in the standard container whose form the serialization library writes itself
// (boost/serialization/vector.hpp and the like). Both archive kinds must give the same bytes:
// the class information, the element and the items of every collection are the library's.
#include <sstream>
#include <string>
#include <vector>

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/serialization.hpp>
#include <boost/serialization/vector.hpp>
#include <gtest/gtest.h>

#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"

namespace mirror_testing {

template <class Archive, class T>
std::string SaveWith(const char* name, const T& value) {
    std::ostringstream out;
    {
        Archive archive(out);
        archive << boost::serialization::make_nvp(name, value);
    }
    return out.str();
}

// The record and its mirror as the root item of both archive kinds.
template <class Record, class Mirror>
void ExpectMirrorBytes(const char* name, const Record& record, const Mirror& mirror) {
    EXPECT_EQ(SaveWith<poly::BinaryOArchive>(name, record),
              SaveWith<poly::BinaryOArchive>(name, mirror))
        << "binary";
    EXPECT_EQ(SaveWith<poly::XmlOArchive>(name, record), SaveWith<poly::XmlOArchive>(name, mirror))
        << "XML";
}

// An item of a mirror's container standing for an element the test cannot copy (one that owns
// what it holds): written by the element's own serialize, under the element's class
// information (a class of its own, untracked, version 0), so a container of views writes what
// the container of the elements would.
template <class T>
struct ItemView {
    const T* item = nullptr;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version) {
        boost::serialization::serialize_adl(ar, const_cast<T&>(*item), version);
    }
};

template <class Container>
auto ViewsOf(const Container& elements) {
    std::vector<ItemView<typename Container::value_type::element_type>> views;
    for (const auto& element : elements)
        views.push_back({element.get()});
    return views;
}

} // namespace mirror_testing
