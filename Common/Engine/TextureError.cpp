/*
 * Maps texture error codes to fixed texts. The table is indexed by code, so its order must follow
 * the enumeration.
 */
#include "Common/Engine/TextureError.h"

namespace render {

const std::wstring& GetTextureErrorText(std::int32_t code) {
    static const std::wstring texts[] = {
        L"No Errors",
        L"Generic read error",
        L"Generic write error",
        L"Invalid lock mode",
        L"Error locking device texture",
        L"Loading error",
        L"Saving error",
        L"Not supported by Device",
        L"MultiLock for write not allowed",
        L"Create device texture failed",
    };
    static const std::wstring none;
    const std::int32_t count = static_cast<std::int32_t>(sizeof texts / sizeof texts[0]);
    // Codes 10 and 11 have no text and give the empty string, as do negative ones.
    return code >= 0 && code < count ? texts[code] : none;
}

} // namespace render
