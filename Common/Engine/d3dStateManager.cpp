/*
 * Drops Direct3D state changes that would leave the device as it is, by comparing each new value
 * with a cached copy of the last one set. SetDevice must bind a device first: it fills the cache
 * with defaults, writes the render, sampler and stage values to the device and sizes the
 * per-sampler, per-stage and per-stream tables from the device's caps. After that a cached setter
 * returns success on a match, and otherwise records the value and calls the device. Code that
 * changes the device directly must call ForgetCache or ForgetUserPointerStreams, or later sets may
 * be dropped wrongly. Transforms, lights, materials and shader constants pass straight through.
 */
#include "Common/Engine/d3dStateManager.h"

#include <cstring>
#include <utility>

namespace render {
namespace d3dRender {

using namespace platform;

namespace {

// Copies the bits and does not convert the number, because the device takes float states as raw
// words: 1.0f becomes 0x3F800000, where a cast would give 1.
std::uint32_t StateWord(float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// Runs of render-state numbers the device knows, first and last.
const std::pair<std::uint32_t, std::uint32_t> kStateRuns[] = {
    {7, 9},     {14, 16},   {19, 20},   {22, 29},   {34, 38},   {48, 48},   {52, 60},   {128, 137},
    {139, 143}, {145, 148}, {151, 152}, {154, 163}, {165, 168}, {170, 176}, {178, 195}, {198, 209}};

// The documented defaults that are not 0.
struct StateDefault {
    // Used directly as an index into renderStates_, so it must be below the size of that array.
    D3DRENDERSTATETYPE State;
    // The raw word for the device; float states go through StateWord first.
    std::uint32_t Value;
};
// States missing here start at 0, except D3DRS_POINTSIZE_MAX, which depends on the caps and is set
// in SetDevice.
const StateDefault kStateDefaults[] = {
    {D3DRS_ZENABLE, D3DZB_TRUE}, // whatever the depth buffer
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, 1},
    {D3DRS_LASTPIXEL, 1},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_FOGEND, StateWord(1.0f)},
    {D3DRS_FOGDENSITY, StateWord(1.0f)},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILMASK, 0xFFFFFFFFu},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
    {D3DRS_CLIPPING, 1},
    {D3DRS_LIGHTING, 1},
    {D3DRS_COLORVERTEX, 1},
    {D3DRS_LOCALVIEWER, 1},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_POINTSIZE, StateWord(1.0f)},
    {D3DRS_POINTSIZE_MIN, StateWord(1.0f)},
    {D3DRS_POINTSCALE_A, StateWord(1.0f)},
    {D3DRS_MULTISAMPLEANTIALIAS, 1},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu},
    {D3DRS_COLORWRITEENABLE, 0xF},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_POSITIONDEGREE, 3},
    {D3DRS_NORMALDEGREE, 1},
    {D3DRS_MINTESSELLATIONLEVEL, StateWord(1.0f)},
    {D3DRS_MAXTESSELLATIONLEVEL, StateWord(1.0f)},
    {D3DRS_ADAPTIVETESS_Z, StateWord(1.0f)},
    {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_COLORWRITEENABLE1, 0xF},
    {D3DRS_COLORWRITEENABLE2, 0xF},
    {D3DRS_COLORWRITEENABLE3, 0xF},
    {D3DRS_BLENDFACTOR, 0xFFFFFFFFu},
    {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
    {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
    {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
};

// Texture-stage types written at a reset.
const std::uint32_t kStageTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 22, 23, 24, 26, 27, 28, 32};

} // namespace

// Expands the runs into single numbers, both ends included: {7, 9} gives 7, 8, 9, then {14, 16}
// goes on with 14, and {48, 48} adds just 48. The 16 runs give 103 states. The list is built on
// the first call and lives until the program ends, so the reference may be kept.
const std::vector<std::uint32_t>& d3dStateManager::DefaultStateOrder() {
    static const std::vector<std::uint32_t> order = [] {
        std::vector<std::uint32_t> states;
        for (const auto& run : kStateRuns) {
            for (std::uint32_t state = run.first; state <= run.second; ++state) {
                states.push_back(state);
            }
        }
        return states;
    }();
    return order;
}

// Offers no interface at all: the out pointer is cleared and the call fails for whatever id is
// asked.
HRESULT d3dStateManager::QueryInterface(const IID&, void** object) {
    if (object != nullptr) *object = nullptr;
    return E_FAIL_;
}

// Cache and device must agree when this returns, since the setters trust the cache from then on.
// With a null device the cached values stay as they were, and no setter that reaches the device
// may be called until a device is bound again.
void d3dStateManager::SetDevice(IDirect3DDevice9* device) {
    device_ = device;
    if (device_ == nullptr) return;
    D3DCAPS9 caps;
    device_->GetDeviceCaps(&caps);

    // Zero goes in first and the table overrides it, so the order of these loops matters. Set also
    // marks each entry as known again after a ForgetCache.
    for (auto& state : renderStates_)
        state.Set(0);
    for (const StateDefault& entry : kStateDefaults)
        renderStates_[entry.State].Set(entry.Value);
    // A cap of 256 gives 256; a cap of 1 or less gives 64.
    renderStates_[D3DRS_POINTSIZE_MAX].Set(
        StateWord(caps.MaxPointSize > 1.0f ? caps.MaxPointSize : 64.0f));
    // Goes to the device directly: the cache already holds these values, so SetRenderState would
    // find a match and write nothing.
    for (const std::uint32_t state : DefaultStateOrder()) {
        device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), renderStates_[state].Value);
    }

    // Sampler types not named below stay 0, and the one record is copied to each sampler.
    SamplerRecord sampler{};
    sampler[D3DSAMP_ADDRESSU].Set(D3DTADDRESS_WRAP);
    sampler[D3DSAMP_ADDRESSV].Set(D3DTADDRESS_WRAP);
    sampler[D3DSAMP_ADDRESSW].Set(D3DTADDRESS_WRAP);
    sampler[D3DSAMP_MAGFILTER].Set(D3DTEXF_POINT);
    sampler[D3DSAMP_MINFILTER].Set(D3DTEXF_POINT);
    sampler[D3DSAMP_MIPFILTER].Set(D3DTEXF_NONE);
    sampler[D3DSAMP_MAXANISOTROPY].Set(1);
    samplers_.assign(caps.MaxSimultaneousTextures, sampler);
    for (std::uint32_t s = 0; s < samplers_.size(); ++s) {
        // Sampler state types are numbered from 1, so element 0 of a record is never written.
        for (std::uint32_t type = 1; type <= 13; ++type) {
            device_->SetSamplerState(s, static_cast<D3DSAMPLERSTATETYPE>(type),
                                     samplers_[s][type].Value);
        }
    }

    stages_.assign(caps.MaxTextureBlendStages, StageRecord{});
    for (std::uint32_t stage = 0; stage < stages_.size(); ++stage) {
        StageRecord& record = stages_[stage];
        // Stage 0 multiplies the texture colour by the current colour and takes its alpha from the
        // texture alone; the later stages start disabled.
        record[D3DTSS_COLOROP].Set(stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
        record[D3DTSS_ALPHAOP].Set(stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
        record[D3DTSS_COLORARG1].Set(D3DTA_TEXTURE_);
        record[D3DTSS_ALPHAARG1].Set(D3DTA_TEXTURE_);
        for (const auto type : {D3DTSS_COLORARG2, D3DTSS_ALPHAARG2, D3DTSS_COLORARG0,
                                D3DTSS_ALPHAARG0, D3DTSS_RESULTARG}) {
            record[type].Set(D3DTA_CURRENT_);
        }
        // Stage n reads texture coordinate set n, so stage 2 uses set 2.
        record[D3DTSS_TEXCOORDINDEX].Set(stage);
        for (const std::uint32_t type : kStageTypes) {
            device_->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type),
                                          record[type].Value);
        }
    }

    // From here on only the cache is set and the device is not called. This holds when the device
    // has nothing bound, as after its creation or a Reset; otherwise a later set to null would be
    // dropped while the old object stayed bound.
    textures_.assign(caps.MaxSimultaneousTextures, {});
    streams_.assign(caps.MaxStreams, {});
    pixelShader_.Set(nullptr);
    vertexShader_.Set(nullptr);
    indices_.Set(nullptr);
    declaration_.Set(nullptr);
    fvf_.Set(0);
}

// Clears only the Known flags. The values stay, so GetRenderState still returns the last value
// recorded, and the table sizes do not change.
void d3dStateManager::ForgetCache() {
    for (auto& state : renderStates_)
        state.Known = false;
    for (auto& sampler : samplers_) {
        for (auto& value : sampler)
            value.Known = false;
    }
    for (auto& stage : stages_) {
        for (auto& value : stage)
            value.Known = false;
    }
    for (auto& texture : textures_)
        texture.Known = false;
    for (auto& stream : streams_)
        stream.Known = false;
    pixelShader_.Known = false;
    vertexShader_.Known = false;
    indices_.Known = false;
    declaration_.Known = false;
    fvf_.Known = false;
}

// A number past the table is forwarded uncached, which also keeps the index below in range.
HRESULT d3dStateManager::SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) {
    if (state >= renderStates_.size()) return device_->SetRenderState(state, value);
    if (renderStates_[state].Matches(value)) return S_OK_;
    renderStates_[state].Set(value);
    return device_->SetRenderState(state, value);
}

// Both the sampler and the type must fit the tables to be cached; if either is too large, the call
// goes to the device each time.
HRESULT d3dStateManager::SetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                                         std::uint32_t value) {
    if (sampler >= samplers_.size() || type >= kSamplerValues) {
        return device_->SetSamplerState(sampler, type, value);
    }
    // A reference, so that Set below changes the table and not a copy.
    auto& cached = samplers_[sampler][type];
    if (cached.Matches(value)) return S_OK_;
    cached.Set(value);
    return device_->SetSamplerState(sampler, type, value);
}

// Works as SetSamplerState does, with the stage and type limits of the stage tables.
HRESULT d3dStateManager::SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                              std::uint32_t value) {
    if (stage >= stages_.size() || type >= kStageValues) {
        return device_->SetTextureStageState(stage, type, value);
    }
    auto& cached = stages_[stage][type];
    if (cached.Matches(value)) return S_OK_;
    cached.Set(value);
    return device_->SetTextureStageState(stage, type, value);
}

// Compares addresses only and takes no reference, so the cache does not keep a texture alive. Null
// is a value like any other: unbinding twice reaches the device once.
HRESULT d3dStateManager::SetTexture(std::uint32_t sampler, IDirect3DBaseTexture9* texture) {
    if (sampler >= textures_.size()) return device_->SetTexture(sampler, texture);
    if (textures_[sampler].Matches(texture)) return S_OK_;
    textures_[sampler].Set(texture);
    return device_->SetTexture(sampler, texture);
}

HRESULT d3dStateManager::SetVertexShader(IDirect3DVertexShader9* shader) {
    if (vertexShader_.Matches(shader)) return S_OK_;
    vertexShader_.Set(shader);
    return device_->SetVertexShader(shader);
}

HRESULT d3dStateManager::SetPixelShader(IDirect3DPixelShader9* shader) {
    if (pixelShader_.Matches(shader)) return S_OK_;
    pixelShader_.Set(shader);
    return device_->SetPixelShader(shader);
}

HRESULT d3dStateManager::SetIndices(IDirect3DIndexBuffer9* buffer) {
    if (indices_.Matches(buffer)) return S_OK_;
    indices_.Set(buffer);
    return device_->SetIndices(buffer);
}

// The three values are compared as one record: the same buffer at offset 0 and then at offset 64
// is two different bindings, and both reach the device.
HRESULT d3dStateManager::SetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer9* buffer,
                                         std::uint32_t offset, std::uint32_t stride) {
    if (stream >= streams_.size()) return device_->SetStreamSource(stream, buffer, offset, stride);
    const StreamRecord record{buffer, offset, stride};
    if (streams_[stream].Matches(record)) return S_OK_;
    streams_[stream].Set(record);
    return device_->SetStreamSource(stream, buffer, offset, stride);
}

// The frequency is not part of the cached record, so a match on the stream could not tell whether
// the frequency is right; hence no check here. The stream is still recorded, and a later
// SetStreamSource with the same three values is dropped.
HRESULT d3dStateManager::SetStreamSourceWithFrequency(std::uint32_t stream,
                                                      IDirect3DVertexBuffer9* buffer,
                                                      std::uint32_t offset, std::uint32_t stride,
                                                      std::uint32_t frequency) {
    if (stream < streams_.size()) streams_[stream].Set(StreamRecord{buffer, offset, stride});
    device_->SetStreamSourceFreq(stream, frequency);
    return device_->SetStreamSource(stream, buffer, offset, stride);
}

// The device has one vertex layout, set either by FVF or by declaration, so setting one clears the
// cached other. Without that, the sequence declaration A, FVF, declaration A would drop the third
// call and leave the FVF in force.
HRESULT d3dStateManager::SetFVF(std::uint32_t fvf) {
    if (fvf_.Matches(fvf)) return S_OK_;
    fvf_.Set(fvf);
    declaration_.Set(nullptr);
    return device_->SetFVF(fvf);
}

// The mirror of SetFVF: the cached FVF becomes 0, so going back to the earlier FVF reaches the
// device.
HRESULT d3dStateManager::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    if (declaration_.Matches(declaration)) return S_OK_;
    declaration_.Set(declaration);
    fvf_.Set(0);
    return device_->SetVertexDeclaration(declaration);
}

// Records null as the known state instead of calling the device. Binding the same buffer as before
// the draw then no longer matches and is sent again. The table is empty until a device has been
// bound, hence the check.
void d3dStateManager::ForgetUserPointerStreams() {
    if (!streams_.empty()) streams_[0].Set(StreamRecord{});
    indices_.Set(nullptr);
}

// A frequency stays in force on the device until it is changed, so it has to be put back to 1
// after instanced draws. Only streams 0 and 1 are restored; a frequency set on a higher stream
// stays.
void d3dStateManager::ResetStreamFrequencies() {
    device_->SetStreamSourceFreq(0, 1);
    device_->SetStreamSourceFreq(1, 1);
}

// D3DX needs CommitChanges when parameters change inside an active pass, before the next draw.
// Does nothing while no effect is set.
void d3dStateManager::CommitEffectChanges() {
    if (commitEffect_ != nullptr) commitEffect_->CommitChanges();
}

// Answers from the cache without asking the device; a number past the table gives 0, which cannot
// be told from a state that is 0.
std::uint32_t d3dStateManager::GetRenderState(D3DRENDERSTATETYPE state) const {
    return state < renderStates_.size() ? renderStates_[state].Value : 0;
}

// ---- Forwarded, never cached ----

HRESULT d3dStateManager::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    return device_->SetTransform(state, matrix);
}

HRESULT d3dStateManager::SetMaterial(const D3DMATERIAL9* material) {
    return device_->SetMaterial(material);
}

HRESULT d3dStateManager::SetLight(std::uint32_t index, const D3DLIGHT9* light) {
    return device_->SetLight(index, light);
}

HRESULT d3dStateManager::LightEnable(std::uint32_t index, std::int32_t enable) {
    return device_->LightEnable(index, enable);
}

HRESULT d3dStateManager::SetNPatchMode(float segments) {
    return device_->SetNPatchMode(segments);
}

// The count is in registers of four floats, so a count of 3 reads 12 floats from data.
HRESULT d3dStateManager::SetVertexShaderConstantF(std::uint32_t start, const float* data,
                                                  std::uint32_t count) {
    return device_->SetVertexShaderConstantF(start, data, count);
}

HRESULT d3dStateManager::SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data,
                                                  std::uint32_t count) {
    return device_->SetVertexShaderConstantI(start, data, count);
}

// Boolean registers hold one value each, so here a count of 3 reads 3 integers.
HRESULT d3dStateManager::SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data,
                                                  std::uint32_t count) {
    return device_->SetVertexShaderConstantB(start, data, count);
}

HRESULT d3dStateManager::SetPixelShaderConstantF(std::uint32_t start, const float* data,
                                                 std::uint32_t count) {
    return device_->SetPixelShaderConstantF(start, data, count);
}

HRESULT d3dStateManager::SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data,
                                                 std::uint32_t count) {
    return device_->SetPixelShaderConstantI(start, data, count);
}

HRESULT d3dStateManager::SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data,
                                                 std::uint32_t count) {
    return device_->SetPixelShaderConstantB(start, data, count);
}

} // namespace d3dRender
} // namespace render
