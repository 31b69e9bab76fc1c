#pragma once
// The recording implementation of the Direct3D 9 interfaces. Every object lives in memory and
// is accounted for (live objects, over-releases); the device keeps the state a real device
// keeps, writes every call with its arguments to a journal (draws with the bindings in force,
// user-pointer draws with their data) and can be made to lose itself. The environment holds
// what the adapter answers (capabilities, formats, multisample types) and the calls a test
// makes fail.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Direct3D9/D3D9.h"

namespace platform {

class FakeDevice9;

// Calls that fail as a test planned them. A call is named bare ("Reset") or qualified
// ("IDirect3DVertexBuffer9::Lock"); a bare name matches the call on every interface.
class FailurePlan {
public:
    static constexpr int kAlways = -1;

    // The call fails with the result the next `times` times (kAlways: every time).
    void Fail(const std::string& call, HRESULT result, int times = 1);
    void Clear() { entries_.clear(); }
    // S_OK, or the failure planned for the call (counted down).
    HRESULT Check(const char* interfaceName, const char* method);

private:
    struct Entry {
        std::string call;
        HRESULT result;
        int times;
    };
    std::vector<Entry> entries_;
};

// Every fake object: a counted object that stays in memory after its last release (its
// contents freed), so that a release too many is counted instead of touching freed memory.
class FakeObjectBase {
public:
    FakeObjectBase(const char* kind, FakeDevice9* device, D3DPOOL pool);
    virtual ~FakeObjectBase();
    FakeObjectBase(const FakeObjectBase&) = delete;
    FakeObjectBase& operator=(const FakeObjectBase&) = delete;

    // The kind and a number unique in the process: "VB12".
    const std::string& Label() const { return label_; }
    const char* Kind() const { return kind_; }
    std::uint32_t References() const { return references_; }
    bool IsAlive() const { return references_ > 0; }
    D3DPOOL Pool() const { return pool_; }
    FakeDevice9* Device() const { return device_; }

protected:
    std::uint32_t AddReference();
    std::uint32_t ReleaseReference();
    // The last reference went: free the contents.
    virtual void OnFinalRelease() {}

private:
    const char* kind_;
    std::string label_;
    FakeDevice9* device_;
    D3DPOOL pool_;
    std::uint32_t references_ = 1;
};

// The counted-interface part shared by every fake.
template <class Interface>
class FakeObject : public Interface, public FakeObjectBase {
public:
    using FakeObjectBase::FakeObjectBase;
    HRESULT QueryInterface(const IID&, void** object) override {
        if (object != nullptr) *object = nullptr;
        return E_NOINTERFACE_;
    }
    std::uint32_t AddRef() override { return AddReference(); }
    std::uint32_t Release() override { return ReleaseReference(); }
};

// The label of an object ("null" for none, "foreign" for an object of another layer).
template <class Interface>
std::string LabelOf(Interface* object) {
    if (object == nullptr) return "null";
    const auto* fake = dynamic_cast<const FakeObjectBase*>(object);
    return fake != nullptr ? fake->Label() : "foreign";
}

// Every fake object ever made, alive or released.
class ObjectTracker {
public:
    ObjectTracker() = default;
    ObjectTracker(const ObjectTracker&) = delete;
    ObjectTracker& operator=(const ObjectTracker&) = delete;

    int Live() const;
    int LiveOf(const std::string& kind) const;
    // Labels of the objects alive, in order of creation.
    std::vector<std::string> LiveLabels() const;
    // Releases of objects that had no reference left.
    int OverReleases() const { return overReleases_; }
    // Objects of the device alive in the default pool, swap chains included.
    int LiveDefaultPool(const FakeDevice9* device) const;

    void Add(std::unique_ptr<FakeObjectBase> object);
    void NoteOverRelease() { ++overReleases_; }
    // Deletes the released objects; a live one is kept for whoever still holds it.
    void PurgeReleased();
    // Forgets the count of over-releases.
    void ResetCounts() { overReleases_ = 0; }

private:
    std::vector<std::unique_ptr<FakeObjectBase>> objects_;
    int overReleases_ = 0;
};

// What the adapter answers and which calls fail: one per process, changed by tests.
class FakeD3DEnvironment {
public:
    FakeD3DEnvironment();

    // GetDeviceCaps answers these; a device copies them when it is made.
    D3DCAPS9 Caps;
    FailurePlan Failures;
    ObjectTracker Objects;
    // Devices write their journals (the benchmark turns them off; calls are still counted).
    bool Journal = true;

    void SetFormatSupported(std::uint32_t usage, D3DRESOURCETYPE type, D3DFORMAT format,
                            bool supported);
    bool IsFormatSupported(std::uint32_t usage, D3DRESOURCETYPE type, D3DFORMAT format) const;
    // The multisample types (2..16) the adapter offers for a back-buffer format; none at first.
    void SetMultiSampleTypes(D3DFORMAT format, bool windowed, std::vector<std::uint32_t> types);
    bool IsMultiSampleSupported(D3DFORMAT format, bool windowed, std::uint32_t type) const;
    // Every format supported, no multisample type offered.
    void ResetTables();

    // The device made last, or none.
    FakeDevice9* LastDevice() const { return lastDevice_; }
    void SetLastDevice(FakeDevice9* device) { lastDevice_ = device; }
    // A number for the next object's label.
    std::uint32_t NextId() { return ++nextId_; }

private:
    std::map<std::uint64_t, bool> formats_;
    std::map<std::uint64_t, std::vector<std::uint32_t>> multiSample_;
    FakeDevice9* lastDevice_ = nullptr;
    std::uint32_t nextId_ = 0;
};

FakeD3DEnvironment& GetFakeD3D();

// Makes a fake object, which the environment's tracker keeps.
template <class T, class... Arguments>
T* MakeFake(Arguments&&... arguments) {
    auto made = std::make_unique<T>(std::forward<Arguments>(arguments)...);
    T* object = made.get();
    GetFakeD3D().Objects.Add(std::move(made));
    return object;
}
// Back to a capable adapter, no planned failures, journals on; released objects are deleted.
void ResetFakeD3D();
// The capabilities of a device that has every feature the engine asks for.
D3DCAPS9 CapableCaps();

// Bytes of one pixel (of a 4 x 4 block for compressed formats); 0 for an unknown format.
std::uint32_t FormatBytes(D3DFORMAT format);
bool IsBlockFormat(D3DFORMAT format);
// Vertices a draw of that many primitives reads.
std::uint32_t VerticesOfPrimitives(D3DPRIMITIVETYPE type, std::uint32_t primitives);

// ---- Objects ----

// Vertex and index buffers: bytes in memory, locked as a range.
template <class Interface, class Desc>
class FakeBuffer : public FakeObject<Interface> {
public:
    FakeBuffer(const char* kind, FakeDevice9* device, const Desc& desc);

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return desc_.Type; }
    HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data,
                 std::uint32_t flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(Desc* desc) override;

    const std::vector<std::uint8_t>& Data() const { return data_; }
    int LockCount() const { return locks_; }
    // Flags of the last successful lock.
    std::uint32_t LastLockFlags() const { return lastLockFlags_; }

private:
    void OnFinalRelease() override;

    Desc desc_;
    std::vector<std::uint8_t> data_;
    int locks_ = 0;
    std::uint32_t lastLockFlags_ = 0;
};

using FakeVertexBuffer9 = FakeBuffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using FakeIndexBuffer9 = FakeBuffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

class FakeSurface9 : public FakeObject<IDirect3DSurface9> {
public:
    // An implicit surface (a back buffer, an automatic depth buffer) belongs to its device or
    // swap chain, which holds one reference of its own.
    FakeSurface9(FakeDevice9* device, const D3DSURFACE_DESC& desc, bool implicit);

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags) override;
    HRESULT UnlockRect() override;

    bool IsImplicit() const { return implicit_; }
    // References held by others than the owning device or swap chain.
    std::uint32_t OutsideReferences() const;
    // The pixels, rows of Pitch() bytes (rows of 4 x 4 blocks for a compressed format).
    std::vector<std::uint8_t>& Pixels();
    std::uint32_t Pitch() const { return pitch_; }
    int LockCount() const { return locks_; }

private:
    void OnFinalRelease() override;

    D3DSURFACE_DESC desc_;
    bool implicit_;
    std::uint32_t pitch_ = 0;
    std::vector<std::uint8_t> pixels_;
    // Read-only locks may be held together; any other lock is alone.
    int locks_ = 0;
    bool readOnly_ = false;
};

// One level of a volume texture: slices of rows in memory.
class FakeVolume9 : public FakeObject<IDirect3DVolume9> {
public:
    FakeVolume9(FakeDevice9* device, const D3DVOLUME_DESC& desc);

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetDesc(D3DVOLUME_DESC* desc) override;
    HRESULT LockBox(D3DLOCKED_BOX* locked, const D3DBOX* box, std::uint32_t flags) override;
    HRESULT UnlockBox() override;

    std::vector<std::uint8_t>& Pixels();
    std::uint32_t RowPitch() const { return rowPitch_; }
    std::uint32_t SlicePitch() const { return slicePitch_; }

private:
    void OnFinalRelease() override;

    D3DVOLUME_DESC desc_;
    std::uint32_t rowPitch_ = 0;
    std::uint32_t slicePitch_ = 0;
    std::vector<std::uint8_t> pixels_;
    int locks_ = 0;
    bool readOnly_ = false;
};

class FakeTexture9 : public FakeObject<IDirect3DTexture9> {
public:
    FakeTexture9(FakeDevice9* device, const D3DSURFACE_DESC& top, std::uint32_t levels);

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    std::uint32_t GetLevelCount() override;
    HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(std::uint32_t level, IDirect3DSurface9** surface) override;
    HRESULT LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                     std::uint32_t flags) override;
    HRESULT UnlockRect(std::uint32_t level) override;

    HRESULT QueryInterface(const IID& iid, void** object) override;
    FakeSurface9* Level(std::uint32_t level) const { return levels_.at(level); }

private:
    void OnFinalRelease() override;

    // Each level's surface, owned by the texture.
    std::vector<FakeSurface9*> levels_;
};

class FakeCubeTexture9 : public FakeObject<IDirect3DCubeTexture9> {
public:
    FakeCubeTexture9(FakeDevice9* device, const D3DSURFACE_DESC& top, std::uint32_t levels);

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    std::uint32_t GetLevelCount() override;
    HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, std::uint32_t level,
                              IDirect3DSurface9** surface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES face, std::uint32_t level, D3DLOCKED_RECT* locked,
                     const RECT* rect, std::uint32_t flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, std::uint32_t level) override;
    HRESULT QueryInterface(const IID& iid, void** object) override;
    FakeSurface9* Face(std::uint32_t face, std::uint32_t level) const;

private:
    void OnFinalRelease() override;

    // Six faces a level, level by level.
    std::vector<FakeSurface9*> faces_;
};

class FakeVolumeTexture9 : public FakeObject<IDirect3DVolumeTexture9> {
public:
    FakeVolumeTexture9(FakeDevice9* device, const D3DVOLUME_DESC& top, std::uint32_t levels);

    HRESULT GetDevice(IDirect3DDevice9** device) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
    std::uint32_t GetLevelCount() override;
    HRESULT GetLevelDesc(std::uint32_t level, D3DVOLUME_DESC* desc) override;
    HRESULT GetVolumeLevel(std::uint32_t level, IDirect3DVolume9** volume) override;
    HRESULT LockBox(std::uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box,
                    std::uint32_t flags) override;
    HRESULT UnlockBox(std::uint32_t level) override;
    HRESULT QueryInterface(const IID& iid, void** object) override;
    FakeVolume9* Level(std::uint32_t level) const { return levels_.at(level); }

private:
    void OnFinalRelease() override;

    std::vector<FakeVolume9*> levels_;
};

// The levels of a full chain for the largest side.
std::uint32_t FullMipChain(std::uint32_t largestSide);

class FakeSwapChain9 : public FakeObject<IDirect3DSwapChain9> {
public:
    FakeSwapChain9(FakeDevice9* device, const D3DPRESENT_PARAMETERS& parameters);

    HRESULT Present(const RECT* source, const RECT* destination, HWND window,
                    const void* dirtyRegion, std::uint32_t flags) override;
    HRESULT GetBackBuffer(std::uint32_t index, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) override;

    FakeSurface9* BackBuffer() const { return backBuffer_; }

private:
    void OnFinalRelease() override;

    D3DPRESENT_PARAMETERS parameters_;
    FakeSurface9* backBuffer_;
};

class FakeVertexDeclaration9 : public FakeObject<IDirect3DVertexDeclaration9> {
public:
    FakeVertexDeclaration9(FakeDevice9* device, std::vector<D3DVERTEXELEMENT9> elements);
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, std::uint32_t* count) override;
    // The elements, the closing one included.
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return elements_; }

private:
    std::vector<D3DVERTEXELEMENT9> elements_;
};

template <class Interface>
class FakeShader : public FakeObject<Interface> {
public:
    FakeShader(const char* kind, FakeDevice9* device, std::vector<std::uint32_t> code)
        : FakeObject<Interface>(kind, device, D3DPOOL_MANAGED), code_(std::move(code)) {}
    const std::vector<std::uint32_t>& Code() const { return code_; }

private:
    std::vector<std::uint32_t> code_;
};

using FakeVertexShader9 = FakeShader<IDirect3DVertexShader9>;
using FakePixelShader9 = FakeShader<IDirect3DPixelShader9>;

// ---- The device ----

struct FakeStream {
    IDirect3DVertexBuffer9* Buffer = nullptr;
    std::uint32_t Offset = 0;
    std::uint32_t Stride = 0;
    std::uint32_t Frequency = 1;
};

// What a device holds between calls. Bindings are not counted references: a released object
// stays in memory, so a binding to it still names it.
struct FakeDeviceState {
    std::array<std::uint32_t, kRenderStateCount> RenderStates{};
    // Pixel samplers 0..15, the displacement sampler and the vertex samplers.
    std::map<std::uint32_t, std::array<std::uint32_t, kSamplerStateCount>> Samplers;
    std::array<std::array<std::uint32_t, kTextureStageStateCount>, kTextureStageCount> Stages{};
    std::map<std::uint32_t, IDirect3DBaseTexture9*> Textures;
    std::vector<FakeStream> Streams;
    IDirect3DIndexBuffer9* Indices = nullptr;
    std::uint32_t FVF = 0;
    IDirect3DVertexDeclaration9* Declaration = nullptr;
    IDirect3DVertexShader9* VertexShader = nullptr;
    IDirect3DPixelShader9* PixelShader = nullptr;
    std::map<std::uint32_t, D3DMATRIX> Transforms;
    D3DVIEWPORT9 Viewport;
    D3DMATERIAL9 Material;
    std::map<std::uint32_t, D3DLIGHT9> Lights;
    std::map<std::uint32_t, bool> LightEnabled;
    IDirect3DSurface9* RenderTarget = nullptr;
    IDirect3DSurface9* DepthStencil = nullptr;
    bool InScene = false;
    bool CursorShown = false;
    IDirect3DSurface9* CursorImage = nullptr;
    std::uint32_t CursorHotSpotX = 0;
    std::uint32_t CursorHotSpotY = 0;
    std::int32_t CursorX = 0;
    std::int32_t CursorY = 0;
    float NPatchSegments = 0.0f;
    D3DGAMMARAMP Gamma;
    std::vector<float> VertexConstantsF;
    std::vector<float> PixelConstantsF;
};

class FakeDevice9 : public FakeObject<IDirect3DDevice9> {
public:
    FakeDevice9(const D3DCAPS9& caps, HWND focusWindow, std::uint32_t behaviour,
                const D3DPRESENT_PARAMETERS& parameters);

    // ---- What a test reads ----
    const std::vector<std::string>& Journal() const { return journal_; }
    void ClearJournal() { journal_.clear(); }
    // Journal lines of that call, in order.
    std::vector<std::string> Calls(const std::string& name) const;
    int CountCalls(const std::string& name) const;
    // Every call made, journal on or off.
    std::uint64_t CallCount() const { return callCount_; }
    const FakeDeviceState& State() const { return state_; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return parameters_; }
    std::uint32_t Behaviour() const { return behaviour_; }
    HWND FocusWindow() const { return focusWindow_; }
    int PresentCount() const { return presents_; }

    // ---- Device loss ----
    // TestCooperativeLevel answers "lost" that many times, then "not reset" until a Reset
    // succeeds; Present answers "lost" meanwhile.
    void LoseDevice(int lostAnswers = 1);
    bool IsLost() const { return loss_ != Loss::None; }

    // ---- IDirect3DDevice9 ----
    HRESULT TestCooperativeLevel() override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                      IDirect3DSwapChain9** swapChain) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* source, const RECT* destination, HWND window,
                    const void* dirtyRegion) override;
    HRESULT GetBackBuffer(std::uint32_t swapChain, std::uint32_t index, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    void SetGammaRamp(std::uint32_t swapChain, std::uint32_t flags,
                      const D3DGAMMARAMP* ramp) override;
    void GetGammaRamp(std::uint32_t swapChain, D3DGAMMARAMP* ramp) override;
    HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                          std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, void** sharedHandle) override;
    HRESULT CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DVolumeTexture9** texture,
                                void** sharedHandle) override;
    HRESULT CreateCubeTexture(std::uint32_t edgeLength, std::uint32_t levels, std::uint32_t usage,
                              D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** texture,
                              void** sharedHandle) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                IDirect3DSurface9* destination) override;
    HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                               D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               void** sharedHandle) override;
    HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                              void** sharedHandle) override;
    HRESULT CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, std::uint32_t quality,
                                      std::int32_t discard, IDirect3DSurface9** surface,
                                      void** sharedHandle) override;
    HRESULT CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DSurface9** surface,
                                        void** sharedHandle) override;
    HRESULT SetRenderTarget(std::uint32_t index, IDirect3DSurface9* surface) override;
    HRESULT GetRenderTarget(std::uint32_t index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR color,
                  float z, std::uint32_t stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT SetLight(std::uint32_t index, const D3DLIGHT9* light) override;
    HRESULT LightEnable(std::uint32_t index, std::int32_t enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) override;
    HRESULT SetTexture(std::uint32_t sampler, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTexture(std::uint32_t sampler, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                 std::uint32_t value) override;
    HRESULT GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                 std::uint32_t* value) override;
    HRESULT SetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                            std::uint32_t value) override;
    HRESULT GetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                            std::uint32_t* value) override;
    HRESULT SetNPatchMode(float segments) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex,
                          std::uint32_t primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertex,
                                 std::uint32_t minIndex, std::uint32_t vertexCount,
                                 std::uint32_t startIndex, std::uint32_t primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t primitiveCount,
                            const void* vertices, std::uint32_t stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t minVertexIndex,
                                   std::uint32_t vertexCount, std::uint32_t primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   std::uint32_t stride) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT SetFVF(std::uint32_t fvf) override;
    HRESULT GetFVF(std::uint32_t* fvf) override;
    HRESULT CreateVertexShader(const std::uint32_t* function,
                               IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT SetVertexShaderConstantF(std::uint32_t start, const float* data,
                                     std::uint32_t vector4Count) override;
    HRESULT SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data,
                                     std::uint32_t vector4Count) override;
    HRESULT SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data,
                                     std::uint32_t count) override;
    HRESULT SetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer9* buffer,
                            std::uint32_t offset, std::uint32_t stride) override;
    HRESULT SetStreamSourceFreq(std::uint32_t stream, std::uint32_t setting) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT CreatePixelShader(const std::uint32_t* function,
                              IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT SetPixelShaderConstantF(std::uint32_t start, const float* data,
                                    std::uint32_t vector4Count) override;
    HRESULT SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data,
                                    std::uint32_t vector4Count) override;
    HRESULT SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data,
                                    std::uint32_t count) override;
    std::int32_t ShowCursor(std::int32_t show) override;
    HRESULT SetCursorProperties(std::uint32_t hotSpotX, std::uint32_t hotSpotY,
                                IDirect3DSurface9* image) override;
    void SetCursorPosition(std::int32_t x, std::int32_t y, std::uint32_t flags) override;

    // For the objects of this device: a journal line (when journals are on).
    void Note(const std::string& line);
    bool Journaling() const;

private:
    enum class Loss { None, Lost, NotReset };

    void OnFinalRelease() override;
    // Counts the call and answers the planned failure, if any.
    HRESULT Enter(const char* method);
    void SetDefaultStates();
    void MakeImplicitSurfaces();
    void ReleaseImplicitSurfaces();
    std::string Bindings() const;
    bool IsValidSampler(std::uint32_t sampler) const;
    bool HasVertexFormat() const { return state_.FVF != 0 || state_.Declaration != nullptr; }

    D3DCAPS9 caps_;
    HWND focusWindow_;
    std::uint32_t behaviour_;
    D3DPRESENT_PARAMETERS parameters_;
    FakeDeviceState state_;
    std::vector<FakeSurface9*> backBuffers_;
    FakeSurface9* depthStencil_ = nullptr;
    std::vector<std::string> journal_;
    std::uint64_t callCount_ = 0;
    Loss loss_ = Loss::None;
    int lostAnswers_ = 0;
    int presents_ = 0;
};

} // namespace platform
