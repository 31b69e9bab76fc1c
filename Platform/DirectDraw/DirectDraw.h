#pragma once
// The DirectDraw 7 object, asked only for video-memory statistics. The memory it reports is
// what the host or a test set (VideoMemorySettings); there is no display adapter behind it.
#include <cstdint>

#include "Platform/Win32/Com.h"

namespace platform {

struct DDSCAPS2 {
    std::uint32_t dwCaps = 0;
    std::uint32_t dwCaps2 = 0;
    std::uint32_t dwCaps3 = 0;
    std::uint32_t dwCaps4 = 0;
};

constexpr std::uint32_t DDSCAPS_TEXTURE_ = 0x00001000u;
constexpr std::uint32_t DDSCAPS_LOCALVIDMEM_ = 0x10000000u;

constexpr HRESULT DDERR_INVALIDPARAMS_ = E_INVALIDARG_;
constexpr HRESULT DDERR_NOTINITIALIZED_ = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT DDERR_ALREADYINITIALIZED_ = static_cast<HRESULT>(0x88760005u);

class IDirectDraw7 : public IUnknown {
public:
    virtual HRESULT Initialize(GUID* driver) = 0;
    // Total and free bytes of the memory the capabilities name; either output may be null.
    virtual HRESULT GetAvailableVidMem(DDSCAPS2* caps, std::uint32_t* total,
                                       std::uint32_t* free) = 0;

protected:
    ~IDirectDraw7() = default;
};

// Defined with the object, so that whoever names the class links its registration.
extern const CLSID CLSID_DirectDraw7_;
extern const IID IID_IDirectDraw7_;

// What the DirectDraw objects report, and how their calls fail.
struct VideoMemorySettings {
    std::uint32_t LocalTotal = 256u << 20;
    std::uint32_t LocalFree = 200u << 20;
    std::uint32_t TextureTotal = 512u << 20;
    std::uint32_t TextureFree = 400u << 20;
    HRESULT CreateResult = S_OK_;     // CoCreateInstance
    HRESULT InitializeResult = S_OK_; // Initialize
    HRESULT LocalQueryResult = S_OK_; // GetAvailableVidMem for local video memory
    HRESULT TextureQueryResult = S_OK_;
};

VideoMemorySettings& GetVideoMemorySettings();
void ResetVideoMemorySettings();
// DirectDraw objects not yet released.
int GetLiveDirectDrawObjects();

} // namespace platform
