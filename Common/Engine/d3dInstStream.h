#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Common/Engine/InstanceStream.h"
#include "Platform/Direct3D9/D3D9.h"

namespace render {

class Renderer;

namespace d3dRender {

// A dynamic vertex buffer for instanced drawing, rewritten whole each time it is locked.
class d3dInstanceStream : public InstanceStreamImpl {
public:
    // Throws common::failure when the buffer cannot be made.
    d3dInstanceStream(platform::IDirect3DDevice9* device, std::uint32_t bytes);
    ~d3dInstanceStream() override;
    d3dInstanceStream(const d3dInstanceStream&) = delete;
    d3dInstanceStream& operator=(const d3dInstanceStream&) = delete;

    void* Lock() override;
    void Unlock() override;

    void CreateBuffer(platform::IDirect3DDevice9* device);
    void ReleaseBuffer();
    std::uint32_t GetSize() const { return size_; }
    platform::IDirect3DVertexBuffer9* GetBuffer() const { return buffer_; }

private:
    std::uint32_t size_;
    platform::IDirect3DVertexBuffer9* buffer_ = nullptr;
    void* locked_ = nullptr;
};

// The renderer's instance streams, pooled by exact byte size.
class InstanceStreamPool {
public:
    InstanceStreamPool() = default;
    InstanceStreamPool(const InstanceStreamPool&) = delete;
    InstanceStreamPool& operator=(const InstanceStreamPool&) = delete;

    void SetDevice(platform::IDirect3DDevice9* device) { device_ = device; }
    d3dInstanceStream* Acquire(std::uint32_t bytes);
    void Release(d3dInstanceStream* stream);
    void OnLostDevice();
    void OnResetDevice(platform::IDirect3DDevice9* device);
    // Every stream goes.
    void Clear();
    std::size_t GetStreamCount() const { return streams_.size(); }

private:
    std::vector<std::unique_ptr<d3dInstanceStream>> streams_;
    std::map<std::uint32_t, std::vector<d3dInstanceStream*>> free_;
    platform::IDirect3DDevice9* device_ = nullptr;
};

} // namespace d3dRender

// One instance stream kept by its user, grown in 4096-byte steps.
class DynamicBuffer {
public:
    explicit DynamicBuffer(Renderer& renderer) : renderer_(renderer) {}
    ~DynamicBuffer() { Release(); }
    DynamicBuffer(const DynamicBuffer&) = delete;
    DynamicBuffer& operator=(const DynamicBuffer&) = delete;

    // The locked stream of at least that many bytes.
    void* Acquire(std::uint32_t bytes);
    void Release();
    InstanceStreamImpl* GetStream() const { return stream_; }

private:
    Renderer& renderer_;
    InstanceStreamImpl* stream_ = nullptr;
    std::uint32_t size_ = 0;
};

} // namespace render
