#pragma once
// Counted pointers in archives: a boost::intrusive_ptr is a record of its own (class version
// 0, the library's default class information) holding the raw pointer under "intrusive_ptr".
// The library tracks the pointed-to object, so several counted pointers to one object are
// written once and load as one object again; a null pointer is the library's null pointer.

#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>

#include "Common/BaseComponents/Archives/ArchiveFormat.h"
#include "Common/BaseComponents/Common/Counted.h"

namespace poly::detail {

// Every counted object an input archive loaded, held until the archive goes. The library hands
// later references to an object the address it recorded; an owner may let go of what it loaded
// before then (a texture trades the data it read for the data its implementation shares), and
// the reference would find the object freed.
struct LoadedCountedObjects {
    // Let go from the last loaded: an object is loaded after the objects it holds, so each goes
    // before them and none is freed from inside another's release (a long chain of objects
    // holding the next would otherwise free itself one call deeper per object).
    ~LoadedCountedObjects() {
        while (!objects.empty())
            objects.pop_back();
    }

    std::vector<boost::intrusive_ptr<common::basic_counted>> objects;
    static inline int key = 0;
};

} // namespace poly::detail

namespace boost::serialization {

template <class Archive, class T>
void save(Archive& ar, const boost::intrusive_ptr<T>& pointer, const unsigned int) {
    T* raw = pointer.get();
    ar << boost::serialization::make_nvp(poly::archive_format::kIntrusivePtrItemName, raw);
}

template <class Archive, class T>
void load(Archive& ar, boost::intrusive_ptr<T>& pointer, const unsigned int) {
    T* raw = nullptr;
    try {
        ar >> boost::serialization::make_nvp(poly::archive_format::kIntrusivePtrItemName, raw);
    } catch (...) {
        // The library leaves an object that failed part way through in the pointer. Its count
        // decides: a new object nobody holds yet goes, one loaded before stays with its holders.
        const boost::intrusive_ptr<T> adopted(raw);
        throw;
    }
    pointer.reset(raw);
    if (raw != nullptr) {
        ar.template get_helper<poly::detail::LoadedCountedObjects>(
              &poly::detail::LoadedCountedObjects::key)
            .objects.emplace_back(raw);
    }
}

template <class Archive, class T>
void serialize(Archive& ar, boost::intrusive_ptr<T>& pointer, const unsigned int version) {
    boost::serialization::split_free(ar, pointer, version);
}

} // namespace boost::serialization
