#pragma once

#include "Common/BaseComponents/Common/Counted.h"

namespace models {

// A model read from "Models/": its geometry, bones, locators, frame groups and damage zones.
// Shared by every desc and object that shows it, so it is counted. Models are not loaded in
// this build yet; the class exists so that the model cache and its callers can hold them.
class Model : public common::basic_counted {};

}  // namespace models
