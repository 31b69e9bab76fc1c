/*
 * Picks the decoder for a sound from its file name's extension alone.
 */
#include "Common/Engine/Sound/SoundStream.h"

#include "Common/BaseComponents/Common/StringHelpers.h"
#include "Common/Engine/Sound/OggStream.h"
#include "Common/Engine/Sound/WaveStream.h"

namespace sound {

std::unique_ptr<SoundStream> CreateSoundStream(const std::wstring& fileName,
                                               SoundStream::Decoding decoding) {
    if (common::HasExtension(fileName, L".ogg"))
        return std::make_unique<OggStream>(fileName, decoding);
    // The content is not checked, so Ogg data under another extension is refused for its missing
    // RIFF header and comes back closed.
    return std::make_unique<WaveStream>(fileName, decoding);
}

} // namespace sound
