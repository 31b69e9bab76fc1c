/*
 * Saves and loads the camera track of a replay. The container hands its vector to a collection
 * wrapper, and each position then goes through its own serialize, which names the six fields one
 * by one.
 */
#include "Common/Network/CameraStateContainer.h"

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace network {

namespace {

// A position of a binary file: the time, four points of three floats and a bool.
constexpr std::size_t kLeastCameraPosBytes = 4 + 4 * 12 + 1;

} // namespace

// Floats are compared exactly, with no tolerance, so a position whose Time is NaN is not even
// equal to itself.
bool CameraStateContainer::CameraPos::operator==(const CameraPos& other) const {
    return Eye == other.Eye && Dir == other.Dir && Up == other.Up && LookAt == other.LookAt &&
           Time == other.Time && Lerp == other.Lerp;
}

template <class Archive>
void CameraStateContainer::CameraPos::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // The same calls serve saving and loading, so this order is the stored layout; Time comes
    // first although the struct declares it after the vectors.
    ar& make_nvp("Time", Time);
    ar& make_nvp("Eye", Eye);
    ar& make_nvp("Dir", Dir);
    ar& make_nvp("Up", Up);
    ar& make_nvp("LookAt", LookAt);
    ar& make_nvp("Lerp", Lerp);
}

template <class Archive>
void CameraStateContainer::serialize(Archive& ar, const unsigned int) {
    auto positions = poly::Collection(CameraData, kLeastCameraPosBytes, "CameraData");
    ar& boost::serialization::make_nvp("CameraData", positions);
}

} // namespace network

HV3_INSTANTIATE_SERIALIZE(network::CameraStateContainer::CameraPos)
HV3_INSTANTIATE_SERIALIZE(network::CameraStateContainer)
