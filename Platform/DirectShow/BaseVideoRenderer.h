#pragma once
// Our own video renderer base: the part of a renderer filter that the graph talks to. It keeps
// the filter's count, accepts a connection whose media type the derived filter checks and
// takes, and hands every sample the graph delivers to the derived filter to render.
#include <atomic>
#include <cstdint>
#include <string>

#include "Platform/DirectShow/DShow.h"

namespace platform {

class CBaseVideoRenderer : public IBaseFilter {
public:
    // *result receives the construction's result (S_OK).
    CBaseVideoRenderer(const CLSID& classId, const wchar_t* name, IUnknown* outer, HRESULT* result);
    CBaseVideoRenderer(const CBaseVideoRenderer&) = delete;
    CBaseVideoRenderer& operator=(const CBaseVideoRenderer&) = delete;

    // ---- IUnknown, IBaseFilter ----
    HRESULT QueryInterface(const IID& iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    HRESULT GetClassID(CLSID* classId) override;

    // ---- What the graph calls (the input pin) ----
    // Checks the type and, when accepted, takes it: VFW_E_TYPE_NOT_ACCEPTED for a refused type,
    // the failure of SetMediaType, or S_OK.
    HRESULT ReceiveConnection(const CMediaType& type);
    // A frame to render; VFW_E_NOT_CONNECTED before a connection was accepted.
    HRESULT Receive(IMediaSample* sample);
    bool IsConnected() const { return connected_; }

    // ---- What a renderer filter implements ----
    virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
    // The connection's type; the base takes any.
    virtual HRESULT SetMediaType(const CMediaType* type);
    virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;

    // Filters alive in the process (a test's count of what a graph left behind).
    static int LiveFilters();

protected:
    virtual ~CBaseVideoRenderer();

private:
    CLSID classId_;
    std::wstring name_;
    std::atomic<std::uint32_t> references_{1};
    std::atomic<bool> connected_{false};
};

} // namespace platform
