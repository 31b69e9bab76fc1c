#include "Common/BaseComponents/Archives/PlainItems.h"

#include <boost/archive/detail/basic_iserializer.hpp>

namespace poly::detail {

PlainClasses::Expectation::Expectation(PlainClasses& classes,
                                       const boost::archive::detail::basic_iserializer& serializer)
    : classes_(classes) {
    // A class also loaded through pointers has its first object read by the pointer, whose
    // preamble comes before it.
    classes.expected_ = serializer.serialized_as_pointer() ? nullptr : &serializer;
    classes.untrackedSeen_ = false;
}

void PlainClasses::SeeTracking(bool tracked) {
    if (tracked) expected_ = nullptr;
    untrackedSeen_ = expected_ != nullptr;
}

void PlainClasses::SeeVersion(unsigned version) {
    if (expected_ != nullptr && untrackedSeen_) ready_.push_back({expected_, version});
    expected_ = nullptr;
}

} // namespace poly::detail
