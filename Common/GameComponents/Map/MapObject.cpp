/*
 * Keeps the two function pointers through which the map gets the null object and new objects
 * without depending on the object library, and unlinks a dying object from its visibility contour.
 * Both pointers start null, so their setters must run before the matching calls.
 */
#include "Common/GameComponents/Map/MapObject.h"

#include <stdexcept>

#include "Common/GameComponents/Map/VisibilityMap.h"

namespace map {

namespace {

NullObjectProvider& NullProvider() {
    static NullObjectProvider provider = nullptr;
    return provider;
}

ObjectMaker& Maker() {
    static ObjectMaker maker = nullptr;
    return maker;
}

} // namespace

MapObject::~MapObject() {
    // Otherwise the contour would keep a dangling pointer.
    if (visibilityContour_ != nullptr) visibilityContour_->Object = nullptr;
}

void SetNullObjectProvider(NullObjectProvider provider) {
    NullProvider() = provider;
}

MapObjectPtr GetNullObject() {
    if (NullProvider() == nullptr) throw std::logic_error("No null game object");
    return NullProvider()();
}

void SetObjectMaker(ObjectMaker maker) {
    Maker() = maker;
}

MapObjectPtr MakeObject(const std::wstring& descName, const math::vec3& position,
                        const math::vec3& up, float heading) {
    if (Maker() == nullptr) throw std::logic_error("No object maker");
    return Maker()(descName, position, up, heading);
}

} // namespace map
