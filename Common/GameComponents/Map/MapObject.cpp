#include "Common/GameComponents/Map/MapObject.h"

#include <stdexcept>

namespace map {

namespace {

NullObjectProvider& NullProvider() {
    static NullObjectProvider provider = nullptr;
    return provider;
}

} // namespace

void SetNullObjectProvider(NullObjectProvider provider) {
    NullProvider() = provider;
}

MapObjectPtr GetNullObject() {
    if (NullProvider() == nullptr) throw std::logic_error("No null game object");
    return NullProvider()();
}

} // namespace map
