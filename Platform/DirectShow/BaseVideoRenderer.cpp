/*
 * Implements the reference counting and connection steps of a renderer filter, leaving type checks
 * and drawing to the derived class. ReceiveConnection must succeed once before Receive passes
 * samples to DoRenderSample. An atomic count shared by the process follows construction and
 * destruction.
 */
#include "Platform/DirectShow/BaseVideoRenderer.h"

namespace platform {
namespace {

std::atomic<int>& LiveVideoRenderers() {
    static std::atomic<int> live{0};
    return live;
}

} // namespace

CBaseVideoRenderer::CBaseVideoRenderer(const CLSID& classId, const wchar_t* name, IUnknown*,
                                       HRESULT* result)
    : classId_(classId), name_(name != nullptr ? name : L"") {
    ++LiveVideoRenderers();
    if (result != nullptr) *result = S_OK_;
}

CBaseVideoRenderer::~CBaseVideoRenderer() {
    --LiveVideoRenderers();
}

int CBaseVideoRenderer::LiveFilters() {
    return LiveVideoRenderers();
}

HRESULT CBaseVideoRenderer::QueryInterface(const IID& iid, void** object) {
    if (object == nullptr) return E_POINTER_;
    *object = nullptr;
    if (iid != IID_IUnknown_ && iid != IID_IBaseFilter_) return E_NOINTERFACE_;
    *object = static_cast<IBaseFilter*>(this);
    AddRef();
    return S_OK_;
}

std::uint32_t CBaseVideoRenderer::AddRef() {
    return ++references_;
}

std::uint32_t CBaseVideoRenderer::Release() {
    const std::uint32_t left = --references_;
    // Deleting through the virtual destructor also destroys the derived part, so the filter must
    // have been created with new.
    if (left == 0) delete this;
    return left;
}

HRESULT CBaseVideoRenderer::GetClassID(CLSID* classId) {
    if (classId == nullptr) return E_POINTER_;
    *classId = classId_;
    return S_OK_;
}

HRESULT CBaseVideoRenderer::SetMediaType(const CMediaType*) {
    return S_OK_;
}

HRESULT CBaseVideoRenderer::ReceiveConnection(const CMediaType& type) {
    const HRESULT checked = CheckMediaType(&type);
    // Whatever failure the derived check returns, the caller sees this one code; a SetMediaType
    // failure is passed on unchanged.
    if (FAILED_(checked)) return VFW_E_TYPE_NOT_ACCEPTED_;
    const HRESULT taken = SetMediaType(&type);
    if (FAILED_(taken)) return taken;
    connected_ = true;
    return S_OK_;
}

HRESULT CBaseVideoRenderer::Receive(IMediaSample* sample) {
    if (!connected_) return VFW_E_NOT_CONNECTED_;
    if (sample == nullptr) return E_POINTER_;
    return DoRenderSample(sample);
}

} // namespace platform
