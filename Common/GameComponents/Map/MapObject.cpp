#include "Common/GameComponents/Map/MapObject.h"

#include <stdexcept>

#include "Common/GameComponents/Map/VisibilityMap.h"

namespace map {

namespace {

NullObjectProvider& NullProvider() {
    static NullObjectProvider provider = nullptr;
    return provider;
}

} // namespace

MapObject::~MapObject() {
    if (visibilityContour_ != nullptr) visibilityContour_->Object = nullptr;
}

NullObjectProvider SetNullObjectProvider(NullObjectProvider provider) {
    const NullObjectProvider previous = NullProvider();
    NullProvider() = provider;
    return previous;
}

MapObjectPtr GetNullObject() {
    if (NullProvider() == nullptr) throw std::logic_error("No null game object");
    return NullProvider()();
}

} // namespace map
