#include "Common/GameComponents/Map/GameSpline.h"

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/tracking.hpp>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace map {

namespace {

// "GameSplines": the set in the library's collection form, read item by item.
struct SplineSetItem {
    GameSplineContainer::SplineSet& splines;

    template <class Archive>
    void save(Archive& ar, const unsigned int) const {
        auto it = splines.begin();
        poly::SaveCollection(ar, splines.size(), [&](std::size_t) {
            ar << boost::serialization::make_nvp("item", *it);
            ++it;
        });
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int) {
        // Set nodes keep their addresses when the sets swap: a failed read leaves the old set.
        GameSplineContainer::SplineSet loaded;
        poly::LoadCollection(ar, [&] {
            GameSpline spline;
            ar >> boost::serialization::make_nvp("item", spline);
            const auto inserted = loaded.insert(std::move(spline));
            // Later references to the item resolve to the element in the set.
            if (inserted.second) ar.reset_object_address(&*inserted.first, &spline);
        });
        splines.swap(loaded);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

} // namespace

} // namespace map

BOOST_CLASS_TRACKING(map::SplineSetItem, boost::serialization::track_never)

namespace map {

template <class Archive>
void GameSpline::serialize(Archive& ar, const unsigned int) {
    ar& boost::serialization::make_nvp("Id", Id);
    auto points = poly::Collection(Points);
    ar& boost::serialization::make_nvp("Points", points);
}

template <class Archive>
void GameSplineContainer::save(Archive& ar, const unsigned int) const {
    const SplineSetItem item{const_cast<SplineSet&>(splines_)};
    ar << boost::serialization::make_nvp("GameSplines", item);
}

template <class Archive>
void GameSplineContainer::load(Archive& ar, const unsigned int) {
    SplineSetItem item{splines_};
    ar >> boost::serialization::make_nvp("GameSplines", item);
}

} // namespace map

HV3_INSTANTIATE_SERIALIZE(map::GameSpline)
HV3_INSTANTIATE_SAVE_LOAD(map::GameSplineContainer)
