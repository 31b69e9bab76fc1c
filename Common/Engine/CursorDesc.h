#pragma once
#include <cstdint>
#include <string>

#include <boost/serialization/access.hpp>

namespace render {

// A cursor as RegisterCursor receives it: a static cursor below two frames, an animated one
// otherwise.
struct CursorDesc {
    std::int32_t HotSpotX = 0;
    std::int32_t HotSpotY = 0;
    std::int32_t Size = 0;
    std::wstring Texture;
    float AnimationSpeed = 0.0f;
    // Seconds of one run of the animation; a negative period read from a file stands for
    // frames x speed.
    float AnimationPeriod = 0.0f;
    std::int32_t AnimationFrames = 0;
    bool LoopAnimation = false;

private:
    friend class boost::serialization::access;
    // Instantiated for the program's archive kinds in CursorDesc.cpp.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace render
