/*
 * Supplies dynamic vertex buffers for instance data and reuses them. The pool owns its streams and
 * lists the idle ones by byte size, while DynamicBuffer holds one stream at a time through the
 * renderer. Around a device reset, OnLostDevice must come before OnResetDevice.
 */
#include "Common/Engine/d3dInstStream.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/Engine/Renderer.h"

namespace render {
namespace d3dRender {

using namespace platform;

d3dInstanceStream::d3dInstanceStream(IDirect3DDevice9* device, std::uint32_t bytes) : size_(bytes) {
    CreateBuffer(device);
}

d3dInstanceStream::~d3dInstanceStream() {
    ReleaseBuffer();
}

void d3dInstanceStream::CreateBuffer(IDirect3DDevice9* device) {
    if (device->CreateVertexBuffer(size_, D3DUSAGE_DYNAMIC_ | D3DUSAGE_WRITEONLY_, 0,
                                   D3DPOOL_DEFAULT, &buffer_, nullptr) != S_OK_) {
        buffer_ = nullptr;
        throw common::failure(HV3_WFILE, __LINE__, L"Can't create instance stream");
    }
}

void d3dInstanceStream::ReleaseBuffer() {
    Unlock();
    if (buffer_ != nullptr) buffer_->Release();
    buffer_ = nullptr;
}

void* d3dInstanceStream::Lock() {
    // A second Lock without an Unlock returns the same pointer; only a fresh lock discards the old
    // contents.
    if (locked_ == nullptr && buffer_ != nullptr) {
        if (FAILED_(buffer_->Lock(0, 0, &locked_, D3DLOCK_DISCARD_))) locked_ = nullptr;
    }
    return locked_;
}

void d3dInstanceStream::Unlock() {
    if (locked_ != nullptr && buffer_ != nullptr) buffer_->Unlock();
    locked_ = nullptr;
}

d3dInstanceStream* InstanceStreamPool::Acquire(std::uint32_t bytes) {
    // Only an exact size match is reused. This list holds plain pointers; streams_ keeps the
    // ownership.
    std::vector<d3dInstanceStream*>& free = free_[bytes];
    if (free.empty()) {
        streams_.push_back(std::make_unique<d3dInstanceStream>(device_, bytes));
        return streams_.back().get();
    }
    d3dInstanceStream* stream = free.back();
    free.pop_back();
    return stream;
}

void InstanceStreamPool::Release(d3dInstanceStream* stream) {
    if (stream == nullptr) return;
    stream->Unlock();
    free_[stream->GetSize()].push_back(stream);
}

void InstanceStreamPool::OnLostDevice() {
    // Covers streams in use as well as idle ones, because Direct3D 9 refuses a reset while
    // default-pool buffers exist.
    for (const auto& stream : streams_)
        stream->ReleaseBuffer();
}

void InstanceStreamPool::OnResetDevice(IDirect3DDevice9* device) {
    device_ = device;
    for (const auto& stream : streams_)
        stream->CreateBuffer(device_);
}

void InstanceStreamPool::Clear() {
    // Destroys handed-out streams too, so pointers from Acquire must not be used afterwards.
    streams_.clear();
    free_.clear();
}

} // namespace d3dRender

void* DynamicBuffer::Acquire(std::uint32_t bytes) {
    // Rounds up to 4096-byte steps: 1 and 4096 give 4096, 4097 gives 8192. A smaller rounded size
    // also swaps the stream.
    const std::uint32_t rounded = (bytes + 4095u) / 4096u * 4096u;
    if (stream_ != nullptr && size_ == rounded) return stream_->Lock();
    Release();
    stream_ = renderer_.CreateInstanceStream(static_cast<std::int32_t>(rounded));
    size_ = rounded;
    return stream_ != nullptr ? stream_->Lock() : nullptr;
}

void DynamicBuffer::Release() {
    if (stream_ != nullptr) renderer_.ReleaseInstanceStream(stream_);
    stream_ = nullptr;
    size_ = 0;
}

} // namespace render
