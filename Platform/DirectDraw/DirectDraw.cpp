/*
 * Serves a COM-style object that reports video-memory figures from one process-wide settings
 * record. Static initialization registers a factory under the class id; the factory creates the
 * object and hands it out through QueryInterface. A caller must then get Initialize to succeed
 * before GetAvailableVidMem answers. The settings are read at each call, so a change also reaches
 * objects that already exist.
 */
#include "Platform/DirectDraw/DirectDraw.h"

namespace platform {

const CLSID CLSID_DirectDraw7_ = {
    0x3C305196, 0x50DB, 0x11D3, {0x9C, 0xFE, 0x00, 0xC0, 0x4F, 0xD9, 0x30, 0xC5}};
const IID IID_IDirectDraw7_ = {
    0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

namespace {

VideoMemorySettings& VideoMemory() {
    static VideoMemorySettings settings;
    return settings;
}

int& LiveDirectDraws() {
    static int live = 0;
    return live;
}

class DirectDraw7 final : public IDirectDraw7 {
public:
    DirectDraw7() { ++LiveDirectDraws(); }
    ~DirectDraw7() { --LiveDirectDraws(); }

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (object == nullptr) return E_INVALIDARG_;
        *object = nullptr;
        if (iid != IID_IDirectDraw7_) return E_NOINTERFACE_;
        AddRef();
        *object = static_cast<IDirectDraw7*>(this);
        return S_OK_;
    }
    std::uint32_t AddRef() override { return ++count_; }
    std::uint32_t Release() override {
        // The count is copied to a local because the object, and count_ with it, is gone after the
        // delete.
        const std::uint32_t left = --count_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT Initialize(GUID*) override {
        if (initialized_) return DDERR_ALREADYINITIALIZED_;
        // A configured failure leaves initialized_ false, so the same object can be initialized
        // later once the setting succeeds.
        if (FAILED_(VideoMemory().InitializeResult)) return VideoMemory().InitializeResult;
        initialized_ = true;
        return S_OK_;
    }

    HRESULT GetAvailableVidMem(DDSCAPS2* caps, std::uint32_t* total, std::uint32_t* free) override {
        if (!initialized_) return DDERR_NOTINITIALIZED_;
        if (caps == nullptr) return DDERR_INVALIDPARAMS_;
        const VideoMemorySettings& settings = VideoMemory();
        std::uint32_t totalBytes = 0;
        std::uint32_t freeBytes = 0;
        // The local-memory bit is tested first: caps of 0x10001000 carry both bits and get the
        // local figures, by default 268435456 bytes in total.
        if (caps->dwCaps & DDSCAPS_LOCALVIDMEM_) {
            if (FAILED_(settings.LocalQueryResult)) return settings.LocalQueryResult;
            totalBytes = settings.LocalTotal;
            freeBytes = settings.LocalFree;
        } else if (caps->dwCaps & DDSCAPS_TEXTURE_) {
            if (FAILED_(settings.TextureQueryResult)) return settings.TextureQueryResult;
            totalBytes = settings.TextureTotal;
            freeBytes = settings.TextureFree;
        } else {
            return DDERR_INVALIDPARAMS_;
        }
        if (total != nullptr) *total = totalBytes;
        if (free != nullptr) *free = freeBytes;
        return S_OK_;
    }

private:
    std::uint32_t count_ = 1;
    bool initialized_ = false;
};

HRESULT MakeDirectDraw7(const IID& iid, void** object) {
    if (FAILED_(VideoMemory().CreateResult)) return VideoMemory().CreateResult;
    auto* made = new DirectDraw7;
    const HRESULT result = made->QueryInterface(iid, object);
    // The object starts with a count of 1 and a successful QueryInterface makes it 2, so this
    // leaves the caller's single reference. If QueryInterface failed, the count drops to 0 and the
    // object is deleted here.
    made->Release();
    return result;
}

// Registered when the program starts: every user of the class id links this file.
[[maybe_unused]] const bool directDrawRegistered =
    (RegisterComClass(CLSID_DirectDraw7_, &MakeDirectDraw7), true);

} // namespace

VideoMemorySettings& GetVideoMemorySettings() {
    return VideoMemory();
}

void ResetVideoMemorySettings() {
    // Assigns in place, so references from GetVideoMemorySettings stay valid; the live count is
    // untouched.
    VideoMemory() = VideoMemorySettings();
}

int GetLiveDirectDrawObjects() {
    return LiveDirectDraws();
}

} // namespace platform
