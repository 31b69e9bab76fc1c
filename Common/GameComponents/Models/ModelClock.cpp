/*
 * Forwards every time request to one process-wide function pointer; setting another source
 * replaces the earlier one.
 */
#include "Common/GameComponents/Models/ModelClock.h"

namespace models {

namespace {

GameTimeSource g_source = nullptr;

} // namespace

void SetGameTimeSource(GameTimeSource source) {
    g_source = source;
}

float GetGameTime() {
    return g_source != nullptr ? g_source() : 0.0f;
}

} // namespace models
