/*
 * Declares the abstract interfaces that separate drawing code from whatever implements Direct3D.
 * Direct3DCreate9 gives the IDirect3D9 object, which answers capability questions and creates the
 * device; the device then creates buffers, textures, surfaces, shaders and swap chains. Data
 * enters a resource between a lock and its unlock, the resource is bound with a Set call, and draw
 * calls between BeginScene and EndScene use what is bound at that time. Created objects come back
 * through pointer parameters while the HRESULT tells success. Lifetime follows COM reference
 * counts.
 */
#pragma once
// The Direct3D 9 interfaces the engine draws through. This build has no graphics adapter:
// Direct3DCreate9 gives the recording implementation of FakeD3D9.h, which keeps every resource
// in memory, logs the calls and answers capability questions from tables a test can change.
#include <cstdint>

#include "Platform/Direct3D9/D3D9Types.h"

namespace platform {

// GetDevice below names the device before its definition; a pointer to an incomplete type is
// enough there.
class IDirect3DDevice9;

class IDirect3DResource9 : public IUnknown {
public:
    // By COM's rule a pointer handed out this way carries a reference of its own, which the caller
    // must release.
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual D3DRESOURCETYPE GetType() = 0;

protected:
    // Protected, so a delete through the interface pointer does not compile; objects end through
    // their reference count. The other interfaces here do the same.
    ~IDirect3DResource9() = default;
};

class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
public:
    // A size of 0 locks from the offset to the end.
    virtual HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data,
                         std::uint32_t flags) = 0;
    // Ends the access that Lock opened. The pointer from Lock must not be used afterwards.
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;

protected:
    ~IDirect3DVertexBuffer9() = default;
};

class IDirect3DIndexBuffer9 : public IDirect3DResource9 {
public:
    // Offset and size count bytes, not indices: with 16-bit indices, index 100 begins at offset
    // 200.
    virtual HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data,
                         std::uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;

protected:
    ~IDirect3DIndexBuffer9() = default;
};

class IDirect3DSurface9 : public IDirect3DResource9 {
public:
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    // No rectangle: the whole surface.
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags) = 0;
    // Takes no rectangle: it ends the surface's lock as a whole, even when LockRect covered just a
    // part.
    virtual HRESULT UnlockRect() = 0;

protected:
    ~IDirect3DSurface9() = default;
};

// Common base of the flat, cube and volume textures, so that SetTexture and GetTexture can work
// with one pointer type. GetType or QueryInterface tells which kind a base pointer stands for.
class IDirect3DBaseTexture9 : public IDirect3DResource9 {
public:
    virtual std::uint32_t GetLevelCount() = 0;

protected:
    ~IDirect3DBaseTexture9() = default;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
public:
    // Level 0 is the largest; each further level halves both sides, stopping at 1. For a 64 x 16
    // texture, level 3 is 8 x 2 and level 5 is 2 x 1.
    virtual HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) = 0;
    // Gives one level as a surface, the form that calls such as SetRenderTarget need.
    virtual HRESULT GetSurfaceLevel(std::uint32_t level, IDirect3DSurface9** surface) = 0;
    virtual HRESULT LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                             std::uint32_t flags) = 0;
    // Must name the same level as the LockRect it closes, since levels are locked one by one.
    virtual HRESULT UnlockRect(std::uint32_t level) = 0;

protected:
    ~IDirect3DTexture9() = default;
};

class IDirect3DCubeTexture9 : public IDirect3DBaseTexture9 {
public:
    virtual HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) = 0;
    // Face and level together pick one surface: a cube texture with 4 levels has 6 x 4 = 24 of
    // them.
    virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, std::uint32_t level,
                                      IDirect3DSurface9** surface) = 0;
    virtual HRESULT LockRect(D3DCUBEMAP_FACES face, std::uint32_t level, D3DLOCKED_RECT* locked,
                             const RECT* rect, std::uint32_t flags) = 0;
    virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, std::uint32_t level) = 0;

protected:
    ~IDirect3DCubeTexture9() = default;
};

// One level of a volume texture.
class IDirect3DVolume9 : public IUnknown {
public:
    // Declared again because a volume derives straight from IUnknown, not from IDirect3DResource9;
    // it therefore has no GetType either.
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT GetDesc(D3DVOLUME_DESC* desc) = 0;
    // No box: the whole volume.
    virtual HRESULT LockBox(D3DLOCKED_BOX* locked, const D3DBOX* box, std::uint32_t flags) = 0;
    virtual HRESULT UnlockBox() = 0;

protected:
    ~IDirect3DVolume9() = default;
};

class IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9 {
public:
    virtual HRESULT GetLevelDesc(std::uint32_t level, D3DVOLUME_DESC* desc) = 0;
    virtual HRESULT GetVolumeLevel(std::uint32_t level, IDirect3DVolume9** volume) = 0;
    virtual HRESULT LockBox(std::uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box,
                            std::uint32_t flags) = 0;
    virtual HRESULT UnlockBox(std::uint32_t level) = 0;

protected:
    ~IDirect3DVolumeTexture9() = default;
};

// The interfaces a texture answers QueryInterface for.
extern const IID IID_IDirect3DTexture9_;
extern const IID IID_IDirect3DVolumeTexture9_;
extern const IID IID_IDirect3DCubeTexture9_;

class IDirect3DSwapChain9 : public IUnknown {
public:
    // Unlike the device's Present, this one takes flags; D3DPRESENT_DONOTWAIT_ can be passed only
    // here.
    virtual HRESULT Present(const RECT* source, const RECT* destination, HWND window,
                            const void* dirtyRegion, std::uint32_t flags) = 0;
    virtual HRESULT GetBackBuffer(std::uint32_t index, D3DBACKBUFFER_TYPE type,
                                  IDirect3DSurface9** surface) = 0;
    virtual HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) = 0;

protected:
    ~IDirect3DSwapChain9() = default;
};

class IDirect3DVertexDeclaration9 : public IUnknown {
public:
    // The elements with the closing one; *count in: room, out: elements written.
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, std::uint32_t* count) = 0;

protected:
    ~IDirect3DVertexDeclaration9() = default;
};

// Adds no methods: the caller just holds and binds it. Being a type apart from
// IDirect3DPixelShader9, it cannot be passed to SetPixelShader by mistake.
class IDirect3DVertexShader9 : public IUnknown {
protected:
    ~IDirect3DVertexShader9() = default;
};

class IDirect3DPixelShader9 : public IUnknown {
protected:
    ~IDirect3DPixelShader9() = default;
};

// The device holds the current state: targets, transforms, textures, shaders, streams and render
// states. A Set call stays in force for later draws until another replaces it, so the order of Set
// and Draw calls matters.
class IDirect3DDevice9 : public IUnknown {
public:
    // The result is the answer. In Direct3D's terms D3DERR_DEVICELOST_ means wait and ask again,
    // and D3DERR_DEVICENOTRESET_ means that Reset may now be called.
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
    // The parameters are not const, so an implementation may write back the values it settled on;
    // pass a copy if the request must stay as it was.
    virtual HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                              IDirect3DSwapChain9** swapChain) = 0;
    // By Direct3D's rules, resources in D3DPOOL_DEFAULT must be released before this call and
    // created again after it.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
    virtual HRESULT Present(const RECT* source, const RECT* destination, HWND window,
                            const void* dirtyRegion) = 0;
    virtual HRESULT GetBackBuffer(std::uint32_t swapChain, std::uint32_t index,
                                  D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) = 0;
    // Returns nothing, so a caller cannot learn from this call whether the ramp took effect.
    virtual void SetGammaRamp(std::uint32_t swapChain, std::uint32_t flags,
                              const D3DGAMMARAMP* ramp) = 0;
    virtual void GetGammaRamp(std::uint32_t swapChain, D3DGAMMARAMP* ramp) = 0;

    // In Direct3D a level count of 0 asks for the full chain down to 1 x 1: a 256 x 64 texture
    // gets 9 levels, with sides 256, 128 and so on to 1.
    virtual HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                  std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** texture, void** sharedHandle) = 0;
    virtual HRESULT CreateVolumeTexture(std::uint32_t width, std::uint32_t height,
                                        std::uint32_t depth, std::uint32_t levels,
                                        std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DVolumeTexture9** texture, void** sharedHandle) = 0;
    virtual HRESULT CreateCubeTexture(std::uint32_t edgeLength, std::uint32_t levels,
                                      std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture9** texture, void** sharedHandle) = 0;
    // Copies a render target into a system-memory surface of its size and format.
    virtual HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                        IDirect3DSurface9* destination) = 0;
    // The length is in bytes: 100 vertices of 32 bytes need 3200. An fvf of 0 leaves the layout to
    // a vertex declaration.
    virtual HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                       D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                       void** sharedHandle) = 0;
    // The format is D3DFMT_INDEX16 or D3DFMT_INDEX32 and sets the size of an index, while length
    // still counts bytes: 36 short indices take 72.
    virtual HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format,
                                      D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                                      void** sharedHandle) = 0;
    virtual HRESULT CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height,
                                              D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                              std::uint32_t quality, std::int32_t discard,
                                              IDirect3DSurface9** surface, void** sharedHandle) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height,
                                                D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface,
                                                void** sharedHandle) = 0;
    // By Direct3D's rules, setting target 0 also resets the viewport to the whole target, so a
    // custom SetViewport belongs after it.
    virtual HRESULT SetRenderTarget(std::uint32_t index, IDirect3DSurface9* surface) = 0;
    // Code that saves the old target to restore it later must also release the reference it got
    // here.
    virtual HRESULT GetRenderTarget(std::uint32_t index, IDirect3DSurface9** surface) = 0;
    virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) = 0;

    // Opens the span in which draw calls belong; each successful call needs its EndScene before
    // the frame is presented.
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // A count of 0 with null rects clears the whole viewport. Color, z and stencil each matter
    // only if flags holds the matching D3DCLEAR bit.
    virtual HRESULT Clear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags,
                          D3DCOLOR color, float z, std::uint32_t stencil) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT9* viewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
    virtual HRESULT SetLight(std::uint32_t index, const D3DLIGHT9* light) = 0;
    virtual HRESULT LightEnable(std::uint32_t index, std::int32_t enable) = 0;
    // The value is a raw 32-bit word whose meaning depends on the state. Float states such as
    // D3DRS_FOGSTART carry the float's bits: 1.0f goes in as 0x3F800000, not as 1.
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) = 0;
    // A null texture unbinds the sampler. Besides 0 to 15, the sampler can be one of the special
    // numbers from D3DDMAPSAMPLER_ upwards.
    virtual HRESULT SetTexture(std::uint32_t sampler, IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT GetTexture(std::uint32_t sampler, IDirect3DBaseTexture9** texture) = 0;
    virtual HRESULT SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                         std::uint32_t value) = 0;
    virtual HRESULT GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                         std::uint32_t* value) = 0;
    virtual HRESULT SetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                                    std::uint32_t value) = 0;
    virtual HRESULT GetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                                    std::uint32_t* value) = 0;
    virtual HRESULT SetNPatchMode(float segments) = 0;

    // Counts primitives, not vertices: 3 triangles read 9 vertices as a list but 5 as a strip.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex,
                                  std::uint32_t primitiveCount) = 0;
    // The vertex read is baseVertex plus the index: index 5 with a baseVertex of 100 reads vertex
    // 105. minIndex and vertexCount give the range of indices used, before that addition: 4 and 10
    // promise indices 4 to 13.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertex,
                                         std::uint32_t minIndex, std::uint32_t vertexCount,
                                         std::uint32_t startIndex,
                                         std::uint32_t primitiveCount) = 0;
    // Reads vertices straight from the caller's memory, without a vertex buffer. Two listed
    // triangles with a stride of 20 need 6 x 20 = 120 readable bytes.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t primitiveCount,
                                    const void* vertices, std::uint32_t stride) = 0;
    // The argument order differs from DrawIndexedPrimitive: there is no start index or base
    // vertex. The index format must be passed because no index buffer is there to supply it.
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t minVertexIndex,
                                           std::uint32_t vertexCount, std::uint32_t primitiveCount,
                                           const void* indices, D3DFORMAT indexFormat,
                                           const void* vertices, std::uint32_t stride) = 0;

    // No count is passed, so the array must end with D3DDECL_END_; without it the reader cannot
    // tell where to stop.
    virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                            IDirect3DVertexDeclaration9** declaration) = 0;
    virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) = 0;
    // Another way to choose the vertex layout: this and SetVertexDeclaration replace each other's
    // choice, and the later call counts.
    virtual HRESULT SetFVF(std::uint32_t fvf) = 0;
    virtual HRESULT GetFVF(std::uint32_t* fvf) = 0;
    // Takes the compiled token stream without a length; its own end token marks where it stops.
    virtual HRESULT CreateVertexShader(const std::uint32_t* function,
                                       IDirect3DVertexShader9** shader) = 0;
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
    // Start and count are in registers of four floats: start 4 with count 2 fills registers 4 and
    // 5 and reads 8 floats from data.
    virtual HRESULT SetVertexShaderConstantF(std::uint32_t start, const float* data,
                                             std::uint32_t vector4Count) = 0;
    virtual HRESULT SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data,
                                             std::uint32_t vector4Count) = 0;
    virtual HRESULT SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data,
                                             std::uint32_t count) = 0;
    // Offset and stride are in bytes: vertex n begins at offset + n x stride, so vertex 3 with
    // offset 64 and stride 32 lies at 160.
    virtual HRESULT SetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer9* buffer,
                                    std::uint32_t offset, std::uint32_t stride) = 0;
    virtual HRESULT SetStreamSourceFreq(std::uint32_t stream, std::uint32_t setting) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) = 0;
    virtual HRESULT CreatePixelShader(const std::uint32_t* function,
                                      IDirect3DPixelShader9** shader) = 0;
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
    virtual HRESULT SetPixelShaderConstantF(std::uint32_t start, const float* data,
                                            std::uint32_t vector4Count) = 0;
    virtual HRESULT SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data,
                                            std::uint32_t vector4Count) = 0;
    virtual HRESULT SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data,
                                            std::uint32_t count) = 0;
    // Returns whether the cursor was shown.
    virtual std::int32_t ShowCursor(std::int32_t show) = 0;
    // The hardware cursor's image: an A8R8G8B8 surface (none fails) and its hot spot.
    virtual HRESULT SetCursorProperties(std::uint32_t hotSpotX, std::uint32_t hotSpotY,
                                        IDirect3DSurface9* image) = 0;
    virtual void SetCursorPosition(std::int32_t x, std::int32_t y, std::uint32_t flags) = 0;

protected:
    ~IDirect3DDevice9() = default;
};

class IDirect3D9 : public IUnknown {
public:
    virtual std::uint32_t GetAdapterCount() = 0;
    virtual HRESULT GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
    // The HRESULT itself is the answer, so a failure code here can simply mean that the format is
    // not supported for this use.
    virtual HRESULT CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE type,
                                      D3DFORMAT adapterFormat, std::uint32_t usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
    virtual HRESULT CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE type,
                                               D3DFORMAT surfaceFormat, std::int32_t windowed,
                                               D3DMULTISAMPLE_TYPE multiSample,
                                               std::uint32_t* qualityLevels) = 0;
    // The behaviour word combines D3DCREATE flags. As with Reset, the parameters are not const and
    // may come back changed.
    virtual HRESULT CreateDevice(std::uint32_t adapter, D3DDEVTYPE type, HWND focusWindow,
                                 std::uint32_t behaviour, D3DPRESENT_PARAMETERS* parameters,
                                 IDirect3DDevice9** device) = 0;

protected:
    ~IDirect3D9() = default;
};

// The Direct3D object, or null when it cannot be made (or the version is not the one this
// layer implements).
IDirect3D9* Direct3DCreate9(std::uint32_t sdkVersion);

} // namespace platform
