#pragma once

// Descs hold game units (ticks, per tick, radians) and show editor units (seconds, per
// second, degrees) in files, Lua tables and editors. Every conversion goes through here so
// that archives and Lua agree to the last bit: times are converted in single precision and
// truncated toward zero, as the game does ((int)(seconds * 10.0f)); in double precision a
// large share of tick values would lose one tick on every write and read.
namespace objects::units {

// The game clock's rates, read at every conversion.
float TicksPerSecond();
float SecondsPerTick();

constexpr float RadiansToDegreesFactor = 57.295776f;
constexpr float DegreesToRadiansFactor = 0.017453292f;
constexpr float Pi = 3.1415927f;

inline int SecondsToTicks(float seconds) {
    return static_cast<int>(seconds * TicksPerSecond());
}
// A Lua number is a double: it is made a float first, so Lua and files truncate alike.
inline int SecondsToTicks(double seconds) { return SecondsToTicks(static_cast<float>(seconds)); }
inline float TicksToSeconds(int ticks) { return static_cast<float>(ticks) * SecondsPerTick(); }

inline float PerSecondToPerTick(float perSecond) { return perSecond * SecondsPerTick(); }
inline float PerTickToPerSecond(float perTick) { return perTick * TicksPerSecond(); }

inline float RadiansToDegrees(float radians) { return radians * RadiansToDegreesFactor; }
inline float DegreesToRadians(float degrees) { return degrees * DegreesToRadiansFactor; }

// Turret limits and stock elevations use a negative angle as the marker "none": it is
// kept as exactly -1 on either side instead of being converted.
inline float MarkedAngleToDegrees(float radians) {
    return radians < 0.0f ? -1.0f : RadiansToDegrees(radians);
}
inline float MarkedAngleToRadians(float degrees) {
    return degrees < 0.0f ? -1.0f : DegreesToRadians(degrees);
}

}  // namespace objects::units
