#include "Common/GameComponents/GameObjects/Descs/DescUnits.h"

namespace objects::units {

float TicksPerSecond() { return 10.0f; }
float SecondsPerTick() { return 0.1f; }

}  // namespace objects::units
