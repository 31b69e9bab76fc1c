#pragma once
// A watched object's state in one line, for following it tick by tick (--watch).
#include <string>

#include "Common/GameComponents/GameObjects/GameObject.h"

namespace battle_soak {

std::string WatchLine(const objects::GameObject& object);

} // namespace battle_soak
