#pragma once

// Where animations read the game time: the game clock lives with the game objects, above the
// models, and hands its time over at start-up. Without a source the time is 0.
namespace models {

using GameTimeSource = float (*)();

void SetGameTimeSource(GameTimeSource source);
// The current game time in seconds.
float GetGameTime();

} // namespace models
