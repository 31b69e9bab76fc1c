#pragma once

#include "Common/BaseComponents/Math/Box.h"

namespace map {

// A 32-metre square of the object quad tree. x and z cover the square; y covers the objects
// standing in it.
struct ObjectLeaf {
    math::box Box;
};

} // namespace map
