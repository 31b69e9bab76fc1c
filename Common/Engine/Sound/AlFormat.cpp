/*
 * Turns a PCM layout into an OpenAL buffer format number, by arithmetic up to stereo and by name
 * lookup above it.
 */
#include "Common/Engine/Sound/AlFormat.h"

namespace sound {

ALenum GetAlFormat(const WaveFormat& format) {
    if (format.channels <= 2) {
        // The formula needs these exact depths: 16-bit stereo gives 0x10FF + 2 + 2 = 0x1103, 8-bit
        // mono 0x10FF + 1 + 0 = 0x1100.
        if (format.channels == 0 || (format.bitsPerSample != 8 && format.bitsPerSample != 16))
            return 0;
        // AL_FORMAT_MONO8 0x1100, MONO16 0x1101, STEREO8 0x1102, STEREO16 0x1103.
        return 0x10FF + format.bitsPerSample / 8 + (format.channels & 2);
    }
    const char* name = nullptr;
    switch (format.channels) {
        case 4:
            name = "AL_FORMAT_QUAD16";
            break;
        case 6:
            name = "AL_FORMAT_51CHN16";
            break;
        case 7:
            name = "AL_FORMAT_61CHN16";
            break;
        case 8:
            name = "AL_FORMAT_71CHN16";
            break;
        default:
            return 0;
    }
    return alGetEnumValue(name);
}

} // namespace sound
