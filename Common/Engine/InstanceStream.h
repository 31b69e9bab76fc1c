#pragma once

namespace render {

// A back end's vertex buffer for instanced drawing, made by the renderer's
// CreateInstanceStream and given back through ReleaseInstanceStream.
class InstanceStreamImpl {
public:
    virtual ~InstanceStreamImpl() = default;
    // The whole buffer for writing.
    virtual void* Lock() = 0;
    virtual void Unlock() = 0;
};

} // namespace render
