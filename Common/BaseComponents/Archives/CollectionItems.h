#pragma once
// Collections in the library's form ("count", "item_version" from library version 4 on, then
// one "item" each) for loaders that take items one by one: the library's own loaders make room
// for the whole count first, so a count that lies costs memory for items that are not there.
// Here a lying count ends at the end of the input with only the items read so far made.
//
// poly::Collection(items) stands in the file where the library would have saved the
// std::vector itself: as an object of a class of its own, so the class information the
// library writes before it (and the class ids of XML files) are the same.
//
//   auto sets = poly::Collection(Sets);     // std::vector<AnimationSet>
//   ar & boost::serialization::make_nvp("Sets", sets);
//
// Elements held by std::unique_ptr (objects that may not move) are stored as the objects. As
// the library does for vectors of numbers, a collection of numbers has no class information.
//
// Given the least bytes an item takes in a binary file, a count is checked against the input
// left before the first item is made (poly::CheckItemCount):
//
//   auto players = poly::Collection(Players, kLeastPlayerBytes, "Players");
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>

#include <boost/archive/basic_archive.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/level.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/tracking.hpp>

#include "Common/BaseComponents/Archives/CountedItems.h"

namespace poly {

// How a collection's count is checked before its items are read: not at all (leastItemBytes
// 0), or against the input left, naming what.
struct CollectionCountCheck {
    std::size_t leastItemBytes = 0;
    const char* what = "count";
};

// Every class of the game's files has version 0, and so has every item of their collections.
template <class Archive, class SaveItem>
void SaveCollection(Archive& ar, std::size_t count, SaveItem saveItem) {
    const boost::serialization::collection_size_type size(count);
    ar << boost::serialization::make_nvp("count", size);
    const boost::serialization::item_version_type itemVersion(0);
    ar << boost::serialization::make_nvp("item_version", itemVersion);
    for (std::size_t i = 0; i < count; ++i)
        saveItem(i);
}

template <class Archive, class LoadItem>
void LoadCollection(Archive& ar, LoadItem loadItem, CollectionCountCheck check = {}) {
    boost::serialization::collection_size_type count;
    ar >> boost::serialization::make_nvp("count", count);
    if (check.leastItemBytes > 0) {
        const std::size_t items = count;
        const bool fits =
            items <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
        CheckItemCount(ar, fits ? static_cast<std::int32_t>(items) : -1, check.leastItemBytes,
                       check.what);
    }
    if (boost::archive::library_version_type(3) < ar.get_library_version()) {
        boost::serialization::item_version_type itemVersion(0);
        ar >> boost::serialization::make_nvp("item_version", itemVersion);
    }
    for (std::size_t i = 0; i < count; ++i)
        loadItem();
}

namespace detail {

template <class T>
struct CollectionElement {
    static T Make() { return T(); }
    static T& Object(T& item) { return item; }
    static const T& Object(const T& item) { return item; }
};

template <class T>
struct CollectionElement<std::unique_ptr<T>> {
    static std::unique_ptr<T> Make() { return std::make_unique<T>(); }
    static T& Object(std::unique_ptr<T>& item) { return *item; }
    static const T& Object(const std::unique_ptr<T>& item) { return *item; }
};

} // namespace detail

// A vector's items as one collection object. Loading replaces the vector only once every
// item is read, so a failure leaves it as it was.
template <class Container>
class CollectionItem {
public:
    explicit CollectionItem(Container& items, CollectionCountCheck check = {})
        : items_(items), check_(check) {}

private:
    using Element = detail::CollectionElement<typename Container::value_type>;

    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int) const {
        SaveCollection(ar, items_.size(), [&](std::size_t i) {
            ar << boost::serialization::make_nvp("item", Element::Object(items_[i]));
        });
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int) {
        Container loaded;
        LoadCollection(
            ar,
            [&] {
                loaded.push_back(Element::Make());
                ar >> boost::serialization::make_nvp("item", Element::Object(loaded.back()));
            },
            check_);
        items_.swap(loaded);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    Container& items_;
    CollectionCountCheck check_;
};

template <class Container>
CollectionItem<Container> Collection(Container& items) {
    return CollectionItem<Container>(items);
}

template <class Container>
CollectionItem<Container> Collection(Container& items, std::size_t leastItemBytes,
                                     const char* what) {
    return CollectionItem<Container>(items, CollectionCountCheck{leastItemBytes, what});
}

} // namespace poly

namespace boost::serialization {

template <class Container>
struct implementation_level<poly::CollectionItem<Container>> {
    typedef mpl::integral_c_tag tag;
    typedef mpl::int_<std::is_arithmetic<typename Container::value_type>::value
                          ? object_serializable
                          : object_class_info>
        type;
    BOOST_STATIC_CONSTANT(int, value = type::value);
};

// The wrapper is made for one save or load; only the items may be tracked.
template <class Container>
struct tracking_level<poly::CollectionItem<Container>> {
    typedef mpl::integral_c_tag tag;
    typedef mpl::int_<track_never> type;
    BOOST_STATIC_CONSTANT(int, value = type::value);
};

} // namespace boost::serialization
