#pragma once

#include <cmath>
#include <limits>

// Descs hold game units (ticks, per tick, radians) and show editor units (seconds, per
// second, degrees) in files, Lua tables and editors. Every conversion goes through here so
// that archives and Lua agree to the last bit.
//
// Times are converted in single precision and truncated toward zero, as the game does
// ((int)(seconds * 10.0f)); in float no tick value is lost on a write and a read.
//
// Rates and angles are multiplied by factors that are not exact inverses of each other
// (57.295776 x 0.017453292 is not 1 in float), so a value written and read again could
// lose a unit in the last place on every save. Reading therefore takes, among the values
// within a few units in the last place of the plain product, one that converts back to
// exactly the stored number when there is one: a value read and written again is written as
// it was read, and a file re-saved twice does not change.
namespace objects::units {

// The game clock's rates, read at every conversion.
float TicksPerSecond();
float SecondsPerTick();

constexpr float RadiansToDegreesFactor = 57.295776f;
constexpr float DegreesToRadiansFactor = 0.017453292f;
constexpr float Pi = 3.1415927f;

// The held value for a stored one: toHeld (stored), or a neighbour of it that toStored
// turns back into exactly the stored value.
template <class ToHeld, class ToStored>
float HeldValue(float stored, ToHeld toHeld, ToStored toStored) {
    const float held = toHeld(stored);
    if (!std::isfinite(held) || toStored(held) == stored) return held;
    float up = held;
    float down = held;
    for (int step = 0; step < 4; ++step) {
        up = std::nextafter(up, std::numeric_limits<float>::infinity());
        if (toStored(up) == stored) return up;
        down = std::nextafter(down, -std::numeric_limits<float>::infinity());
        if (toStored(down) == stored) return down;
    }
    return held;
}

// A time beyond the int range saturates at its end and a NaN gives 0: converting such a
// float to int is undefined, and the largest time an editor offers must not turn negative.
inline int SecondsToTicks(float seconds) {
    const float ticks = seconds * TicksPerSecond();
    if (std::isnan(ticks)) return 0;
    // 2147483648 is the first float above the int range; -2147483648 is still inside it.
    if (ticks >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (ticks < -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(ticks);
}
// A Lua number is a double: it is made a float first, so Lua and files truncate alike.
inline int SecondsToTicks(double seconds) {
    return SecondsToTicks(static_cast<float>(seconds));
}
// A time a script gives: false for a NaN, an infinity or a time whose ticks leave the int
// range, which scripts get an argument error for rather than a saturated time.
inline bool ScriptSecondsToTicks(double seconds, int& ticks) {
    // Beyond the float range the narrowing itself is undefined.
    if (!(std::fabs(seconds) <= std::numeric_limits<float>::max())) return false;
    const float product = static_cast<float>(seconds) * TicksPerSecond();
    if (!std::isfinite(product) || product >= 2147483648.0f || product < -2147483648.0f)
        return false;
    ticks = static_cast<int>(product);
    return true;
}
inline float TicksToSeconds(int ticks) {
    return static_cast<float>(ticks) * SecondsPerTick();
}

inline float PerTickToPerSecond(float perTick) {
    return perTick * TicksPerSecond();
}
inline float PerSecondToPerTick(float perSecond) {
    return HeldValue(
        perSecond, [](float s) { return s * SecondsPerTick(); }, PerTickToPerSecond);
}

inline float RadiansToDegrees(float radians) {
    return radians * RadiansToDegreesFactor;
}
inline float DegreesToRadians(float degrees) {
    return HeldValue(
        degrees, [](float d) { return d * DegreesToRadiansFactor; }, RadiansToDegrees);
}

// Turret limits and stock elevations use a negative angle as the marker "none": it is
// kept as exactly -1 on either side instead of being converted.
inline float MarkedAngleToDegrees(float radians) {
    return radians < 0.0f ? -1.0f : RadiansToDegrees(radians);
}
inline float MarkedAngleToRadians(float degrees) {
    return degrees < 0.0f ? -1.0f : DegreesToRadians(degrees);
}

// A sight sector is held as the cosine of its angle, which the sight test compares with.
inline float CosineToDegrees(float cosine) {
    return RadiansToDegrees(std::acos(cosine));
}
inline float DegreesToCosine(float degrees) {
    return HeldValue(
        degrees, [](float d) { return std::cos(d * DegreesToRadiansFactor); }, CosineToDegrees);
}

} // namespace objects::units
