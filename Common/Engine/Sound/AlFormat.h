#pragma once
#include <AL/al.h>

#include "Common/Engine/Sound/SoundStream.h"

namespace sound {

// The OpenAL buffer format of PCM in the layout, or 0 when OpenAL has none for it (the sound
// cannot be played). Mono and stereo come from the formula of the core formats; more channels
// from OpenAL's multichannel formats, looked up by name, which works without a context.
ALenum GetAlFormat(const WaveFormat& format);

} // namespace sound
