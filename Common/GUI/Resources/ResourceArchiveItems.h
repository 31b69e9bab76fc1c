#pragma once
// Items the resource classes share in their files: style words, the five-colour arrays and the
// dialog's list of controls. Include from the resources' .cpp files only (archive templates).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/level.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/throw_exception.hpp>
#include <boost/serialization/tracking.hpp>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/Engine/ColorValue.h"

namespace gui {

class ControlResource;

namespace detail {

// A base class's part, stored under the base class's name ("ControlResource").
//   ar & detail::BasePart<ControlResource>("ControlResource", *this);
template <class Base, class Derived>
decltype(auto) BasePart(const char* name, Derived& resource) {
    return boost::serialization::make_nvp(name, boost::serialization::base_object<Base>(resource));
}

// A style word is unsigned in memory and a signed 32-bit item in files.
template <class Archive>
void SerializeStyleWord(Archive& ar, const char* name, std::uint32_t& word) {
    std::int32_t stored = static_cast<std::int32_t>(word);
    ar& boost::serialization::make_nvp(name, stored);
    if constexpr (Archive::is_loading::value) word = static_cast<std::uint32_t>(stored);
}

// Five colours as a fixed array: a signed "count" (always 5 when saved) and one "item" each,
// without class information. A loaded count above 5 is the library's array-size error; a
// smaller one loads that many colours into the first places and keeps the rest.
class ColorArrayItem {
public:
    using Colors = std::array<render::ColorValue, 5>;
    explicit ColorArrayItem(Colors& colors) : colors_(colors) {}

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int) const {
        const std::int32_t count = static_cast<std::int32_t>(colors_.size());
        ar << boost::serialization::make_nvp("count", count);
        for (const render::ColorValue& color : colors_)
            ar << boost::serialization::make_nvp("item", color);
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int) {
        std::int32_t count = 0;
        ar >> boost::serialization::make_nvp("count", count);
        if (count > static_cast<std::int32_t>(colors_.size()))
            boost::serialization::throw_exception(boost::archive::archive_exception(
                boost::archive::archive_exception::array_size_too_short));
        for (std::int32_t i = 0; i < count; ++i)
            ar >> boost::serialization::make_nvp("item", colors_[static_cast<std::size_t>(i)]);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    Colors& colors_;
};

// The dialog's controls: a collection whose items are polymorphic pointers, owned by the
// dialog. Loading adopts each object as it is read, so a failure frees what was read; an item
// that is null or names an object the file made earlier (an id reference) is refused, as it
// would be owned twice.
class ControlListItem {
public:
    using Controls = std::vector<std::unique_ptr<ControlResource>>;
    explicit ControlListItem(Controls& controls) : controls_(controls) {}

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    Controls& controls_;
};

} // namespace detail
} // namespace gui

BOOST_CLASS_IMPLEMENTATION(gui::detail::ColorArrayItem, boost::serialization::object_serializable)
BOOST_CLASS_TRACKING(gui::detail::ColorArrayItem, boost::serialization::track_never)
BOOST_CLASS_TRACKING(gui::detail::ControlListItem, boost::serialization::track_never)
