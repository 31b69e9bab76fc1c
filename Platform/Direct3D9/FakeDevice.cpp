/*
 * Imitates a Direct3D 9 device in memory: it checks arguments, remembers what is set and bound,
 * and records calls as text, but draws nothing. A typical method runs Enter, which counts the call
 * and asks for a planned failure, then writes a journal line with Note, checks its arguments, and
 * at last changes state_. Draw calls read what the setters left in state_ and add a snapshot of it
 * to their journal line. The implicit surfaces follow parameters_ and must exist before the
 * default states are set. The loss state gates Present, Reset and the creation of additional swap
 * chains.
 */
#include <algorithm>
#include <cstring>
#include <sstream>

#include "Platform/Direct3D9/CallText.h"
#include "Platform/Direct3D9/FakeD3D9.h"

namespace platform {
namespace {

// The interface name under which Enter looks up planned failures, paired with the method name.
constexpr const char* kDevice = "IDirect3DDevice9";
// Buffers and surfaces beyond this are refused as video memory running out.
constexpr std::uint64_t kLargestResource = 256ull << 20;
// Counted in registers of four floats, so the float constant arrays hold 1024 floats for each
// shader kind.
constexpr std::uint32_t kShaderConstants = 256;
// SetRenderTarget accepts indices 0 to 3.
constexpr std::uint32_t kRenderTargets = 4;
// The highest element index read from a declaration, so 64 elements and the end marker after them
// still fit.
constexpr std::uint32_t kLargestDeclaration = 64;
// Bounds the search for the end token to 65536 tokens, the end token included.
constexpr std::uint32_t kLargestShader = 1u << 16;
// Direct3D 9 shader bytecode closes with this token; ShaderCode stops at the first token equal to
// it.
constexpr std::uint32_t kShaderEndToken = 0x0000FFFF;

// Render states are 32-bit integers, and those that mean a float carry its bit pattern, not its
// rounded value: 1.0f becomes 0x3F800000. Copying the bytes avoids reading a float through an
// integer pointer, which C++ leaves undefined.
std::uint32_t FloatBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Decides which formats may serve as an automatic depth buffer, a created depth surface or the
// target of a depth clear. A format not listed counts as colour, so a new depth format has to be
// added here before those paths accept it.
bool IsDepthFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D32:
        case D3DFMT_D15S1:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
        case D3DFMT_D16:
        case D3DFMT_D32F_LOCKABLE:
        case D3DFMT_D24FS8:
            return true;
        default:
            return false;
    }
}

// The depth formats that also carry stencil bits, which Clear needs for its stencil part.
// D3DFMT_D24X8 stays out because its spare eight bits are unused. A format added here belongs in
// IsDepthFormat too, since Clear asks for both.
bool HasStencil(D3DFORMAT format) {
    return format == D3DFMT_D15S1 || format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4 ||
           format == D3DFMT_D24FS8;
}

// Two lowercase hex digits per byte in memory order, high half first: the bytes 255 and 16 give
// "ff10". A count of 0 gives an empty string without touching data. The caller vouches that count
// bytes are readable.
std::string BytesText(const void* data, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Writes the indices as decimal numbers separated by spaces. A format other than D3DFMT_INDEX32 is
// read as 16 bits, which matters because the journal line is built before the draw call checks the
// format. On a little-endian machine the bytes 01 00 02 00 give "1 2" as 16-bit indices and 131073
// as one 32-bit index.
std::string IndicesText(const void* data, std::size_t count, D3DFORMAT format) {
    std::ostringstream text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) text << ' ';
        if (format == D3DFMT_INDEX32) {
            std::uint32_t index;
            // Copied instead of dereferenced because a pointer from the application need not be
            // aligned for the index type.
            std::memcpy(&index, static_cast<const std::uint8_t*>(data) + i * 4, 4);
            text << index;
        } else {
            std::uint16_t index;
            std::memcpy(&index, static_cast<const std::uint8_t*>(data) + i * 2, 2);
            text << index;
        }
    }
    return text.str();
}

// The empty name leaves just the argument text, so callers can put their own method name, or a
// whole call, in front of it.
std::string ParametersText(const D3DPRESENT_PARAMETERS& p) {
    return CallText("", p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat,
                    p.BackBufferCount, p.MultiSampleType, p.SwapEffect, p.hDeviceWindow, p.Windowed,
                    p.EnableAutoDepthStencil, p.AutoDepthStencilFormat,
                    p.FullScreen_RefreshRateInHz, Hex{p.PresentationInterval});
}

// What a real runtime refuses in presentation parameters.
bool AreValidParameters(const D3DPRESENT_PARAMETERS& p, HWND focusWindow) {
    // Direct3D numbers its swap effects from 1, so a zero-filled structure is refused here.
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY) return false;
    // One of the two windows is enough. CreateAdditionalSwapChain passes null for the focus
    // window, so its parameters must name a device window themselves.
    if (p.hDeviceWindow == nullptr && focusWindow == nullptr) return false;
    // A count of 0 passes; the constructor and Reset turn it into 1 when they store the
    // parameters.
    if (p.BackBufferCount > 3) return false;
    // Multisampling needs the discard swap effect as well as an adapter that supports the sample
    // type for this format and window mode.
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE) {
        if (p.SwapEffect != D3DSWAPEFFECT_DISCARD) return false;
        if (!GetFakeD3D().IsMultiSampleSupported(p.BackBufferFormat, p.Windowed != 0,
                                                 p.MultiSampleType)) {
            return false;
        }
    }
    // A windowed device runs at the desktop's refresh rate, so it may not ask for one, but it may
    // leave the back buffer format unknown. A full-screen device must name its format.
    if (p.Windowed) {
        if (p.FullScreen_RefreshRateInHz != 0) return false;
    } else if (p.BackBufferFormat == D3DFMT_UNKNOWN) {
        return false;
    }
    // The automatic depth format is looked at only when the automatic buffer is asked for;
    // otherwise it may hold anything.
    if (p.EnableAutoDepthStencil && !IsDepthFormat(p.AutoDepthStencilFormat)) return false;
    return true;
}

// Settles one side of a surface: an explicit size wins, then the window's extent, then 1. A window
// from left 100 to right 900 gives a width of 800. The result is never 0, so implicit surfaces
// always have at least one pixel a side.
std::uint32_t SurfaceSide(std::uint32_t side, HWND window, bool width) {
    if (side != 0) return side;
    // A windowed back buffer of size 0 takes the window's size.
    if (window != nullptr) {
        const RECT& rect = window->Rect;
        const std::int32_t size = width ? rect.right - rect.left : rect.bottom - rect.top;
        // The sign is tested before the cast, because a negative extent would turn into a huge
        // unsigned size. Empty or inverted rectangles fall through to 1.
        if (size > 0) return static_cast<std::uint32_t>(size);
    }
    return 1;
}

} // namespace

// Builds a device that is ready for use: shader constants at zero, implicit surfaces made, states
// at their defaults. The caps are copied into caps_ and set the limits for textures, streams and
// point size. The parameters have not been checked here, so whoever constructs a device must have
// done that.
FakeDevice9::FakeDevice9(const D3DCAPS9& caps, HWND focusWindow, std::uint32_t behaviour,
                         const D3DPRESENT_PARAMETERS& parameters)
    : FakeObject<IDirect3DDevice9>("Device", nullptr, D3DPOOL_MANAGED), caps_(caps),
      focusWindow_(focusWindow), behaviour_(behaviour), parameters_(parameters) {
    // Done before the journal line is written, so a requested count of 0 shows up there as 1.
    // Reset journals the parameters as they came in.
    if (parameters_.BackBufferCount == 0) parameters_.BackBufferCount = 1;
    // The constants are sized here and not in SetDefaultStates, so their values outlive a Reset.
    // The setters copy into these arrays without growing them and rely on this size.
    state_.VertexConstantsF.assign(kShaderConstants * 4, 0.0f);
    state_.PixelConstantsF.assign(kShaderConstants * 4, 0.0f);
    Note(CallText("CreateDevice", D3DADAPTER_DEFAULT_, caps.DeviceType, focusWindow,
                  Hex{behaviour}) +
         ParametersText(parameters_));
    // Must come before SetDefaultStates, which takes the first back buffer and the depth surface
    // as the current targets and sizes the viewport from them.
    MakeImplicitSurfaces();
    SetDefaultStates();
}

// ---- Journal ----

bool FakeDevice9::Journaling() const {
    // Read from the shared fake on each call, so switching the journal on or off takes effect at
    // once and applies to devices that already exist.
    return GetFakeD3D().Journal;
}

// The line is dropped when the journal is off, but the caller has already paid for building its
// text. That is why frequent calls such as SetRenderState and the draws test Journaling() first.
void FakeDevice9::Note(const std::string& line) {
    if (Journaling()) journal_.push_back(line);
}

// Returns the matching lines in call order. Requiring an opening parenthesis right after the name
// makes the match exact: "DrawPrimitive" finds "DrawPrimitive(" lines but not "DrawPrimitiveUP("
// ones. Result lines that start with an arrow are separate entries and are not returned with their
// call.
std::vector<std::string> FakeDevice9::Calls(const std::string& name) const {
    std::vector<std::string> found;
    for (const std::string& line : journal_) {
        // The length test comes first because the character just past the name is read at the end
        // of the condition.
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
            line[name.size()] == '(') {
            found.push_back(line);
        }
    }
    return found;
}

// Counts journal lines, not calls. It gives 0 for calls made while the journal was off and for
// methods that write no line, such as GetRenderState; callCount_ counts those too.
int FakeDevice9::CountCalls(const std::string& name) const {
    return static_cast<int>(Calls(name).size());
}

// Every interface method starts here, so callCount_ includes calls that go on to fail. The planned
// result is only returned, not acted on: the caller journals first and then decides when, or
// whether, to hand it back.
HRESULT FakeDevice9::Enter(const char* method) {
    ++callCount_;
    return GetFakeD3D().Failures.Check(kDevice, method);
}

// Describes what a draw would use, for the end of its journal line. A stream shows as its number,
// buffer label, offset and stride, so offset 0 and stride 20 on stream 0 read "s0=", the label,
// then "+0/20". It has to be called before a draw from user memory forgets its bindings.
std::string FakeDevice9::Bindings() const {
    std::ostringstream text;
    text << " [fvf=0x" << std::hex << state_.FVF << std::dec
         << " decl=" << LabelOf(state_.Declaration) << " vs=" << LabelOf(state_.VertexShader)
         << " ps=" << LabelOf(state_.PixelShader);
    for (std::size_t i = 0; i < state_.Streams.size(); ++i) {
        const FakeStream& stream = state_.Streams[i];
        // Streams in their plain state are left out to keep lines short. One without a buffer but
        // with a changed frequency still appears, as that setting affects instancing.
        if (stream.Buffer == nullptr && stream.Frequency == 1) continue;
        text << " s" << i << '=' << LabelOf(stream.Buffer) << '+' << stream.Offset << '/'
             << stream.Stride;
        // The stream keeps its number base until told otherwise, so without the switch back to
        // decimal the following stream and texture numbers would print in hex.
        if (stream.Frequency != 1) text << " freq=0x" << std::hex << stream.Frequency << std::dec;
    }
    text << " ib=" << LabelOf(state_.Indices);
    // SetTexture erases a sampler's entry when it is given null, so the loop meets just the
    // samplers that have a texture.
    for (const auto& texture : state_.Textures) {
        text << " t" << texture.first << '=' << LabelOf(texture.second);
    }
    text << ']';
    return text.str();
}

// ---- Defaults and implicit surfaces ----

void FakeDevice9::SetDefaultStates() {
    // Runs from the constructor and from Reset, both times after the implicit surfaces were made.
    // Shader constants, the gamma ramp, the cursor and the N-patch setting are not touched here
    // and so carry over a Reset.
    auto& rs = state_.RenderStates;
    // States not named below start at 0.
    rs.fill(0);
    // Depth testing starts enabled exactly when the device was given an automatic depth buffer.
    rs[D3DRS_ZENABLE] = parameters_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_LASTPIXEL] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Float-valued states must go through FloatBits; assigning 1.0f directly would store the
    // integer 1, a tiny number when read back as a float.
    rs[D3DRS_FOGEND] = FloatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_CLIPPING] = 1;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORVERTEX] = 1;
    rs[D3DRS_LOCALVIEWER] = 1;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = FloatBits(1.0f);
    rs[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    // This default depends on the adapter, so it comes from the caps given at creation.
    rs[D3DRS_POINTSIZE_MAX] = FloatBits(caps_.MaxPointSize);
    // One bit for each of red, green, blue and alpha: all four are written.
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    // Degrees are stored as the polynomial order: 3 is cubic for positions, 1 is linear for
    // normals.
    rs[D3DRS_POSITIONDEGREE] = 3;
    rs[D3DRS_NORMALDEGREE] = 1;
    rs[D3DRS_MINTESSELLATIONLEVEL] = FloatBits(1.0f);
    rs[D3DRS_MAXTESSELLATIONLEVEL] = FloatBits(1.0f);
    rs[D3DRS_ADAPTIVETESS_Z] = FloatBits(1.0f);
    rs[D3DRS_CCW_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_COLORWRITEENABLE1] = 0xF;
    rs[D3DRS_COLORWRITEENABLE2] = 0xF;
    rs[D3DRS_COLORWRITEENABLE3] = 0xF;
    rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

    // One set of defaults, copied to each sampler below. The slots not named stay 0 through the
    // empty initialiser.
    std::array<std::uint32_t, kSamplerStateCount> sampler{};
    sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    sampler[D3DSAMP_MAXANISOTROPY] = 1;
    state_.Samplers.clear();
    for (std::uint32_t s = 0; s < kPixelSamplerCount; ++s)
        state_.Samplers[s] = sampler;
    // Together with the loop above this fills exactly the samplers that IsValidSampler accepts, so
    // reading a sampler state finds a full default entry even if nothing was set. The two ranges
    // must be changed together.
    for (std::uint32_t s = D3DDMAPSAMPLER_; s <= D3DVERTEXTEXTURESAMPLER3_; ++s) {
        state_.Samplers[s] = sampler;
    }

    for (std::uint32_t i = 0; i < kTextureStageCount; ++i) {
        auto& stage = state_.Stages[i];
        stage.fill(0);
        // Stage 0 multiplies texture and current colour, and the later stages are off, so the
        // fixed pipeline starts with a single active stage.
        stage[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        stage[D3DTSS_COLORARG1] = D3DTA_TEXTURE_;
        stage[D3DTSS_COLORARG2] = D3DTA_CURRENT_;
        stage[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        stage[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE_;
        stage[D3DTSS_ALPHAARG2] = D3DTA_CURRENT_;
        // Each stage reads the texture coordinate set with its own number, so this default differs
        // from stage to stage.
        stage[D3DTSS_TEXCOORDINDEX] = i;
        stage[D3DTSS_COLORARG0] = D3DTA_CURRENT_;
        stage[D3DTSS_ALPHAARG0] = D3DTA_CURRENT_;
        stage[D3DTSS_RESULTARG] = D3DTA_CURRENT_;
    }

    state_.Textures.clear();
    // At least one stream is kept even if the caps report none, because the draws from user memory
    // write to stream 0 without testing the size. Assigning also clears bindings left from before
    // a Reset.
    state_.Streams.assign(std::max(1u, caps_.MaxStreams), FakeStream());
    state_.Indices = nullptr;
    state_.FVF = 0;
    state_.Declaration = nullptr;
    state_.VertexShader = nullptr;
    state_.PixelShader = nullptr;
    state_.Transforms.clear();
    state_.Material = D3DMATERIAL9();
    state_.Lights.clear();
    state_.LightEnabled.clear();
    // Both targets go back to the implicit surfaces. After a Reset this also replaces pointers to
    // the surfaces that were just released.
    state_.RenderTarget = backBuffers_.empty() ? nullptr : backBuffers_.front();
    state_.DepthStencil = depthStencil_;
    state_.InScene = false;
    D3DSURFACE_DESC desc;
    if (state_.RenderTarget != nullptr) state_.RenderTarget->GetDesc(&desc);
    // The viewport starts at the origin and covers the whole render target.
    state_.Viewport = D3DVIEWPORT9();
    state_.Viewport.Width = desc.Width;
    state_.Viewport.Height = desc.Height;
}

// Makes the back buffers and, if asked for, the depth surface from parameters_. It appends to
// backBuffers_, so on a Reset the old surfaces have to be released first. The device's own window
// is preferred over the focus window when a size has to be taken from one.
void FakeDevice9::MakeImplicitSurfaces() {
    const HWND window = parameters_.hDeviceWindow ? parameters_.hDeviceWindow : focusWindow_;
    D3DSURFACE_DESC desc;
    desc.Format = parameters_.BackBufferFormat;
    desc.Usage = D3DUSAGE_RENDERTARGET_;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.MultiSampleType = parameters_.MultiSampleType;
    desc.Width = SurfaceSide(parameters_.BackBufferWidth, window, true);
    desc.Height = SurfaceSide(parameters_.BackBufferHeight, window, false);
    for (std::uint32_t i = 0; i < std::max(1u, parameters_.BackBufferCount); ++i) {
        backBuffers_.push_back(MakeFake<FakeSurface9>(this, desc, true));
    }
    // The description is reused, so the depth surface gets the size and sample type of the back
    // buffers, as Direct3D requires of surfaces used together. Only format and usage change.
    if (parameters_.EnableAutoDepthStencil) {
        desc.Format = parameters_.AutoDepthStencilFormat;
        desc.Usage = D3DUSAGE_DEPTHSTENCIL_;
        depthStencil_ = MakeFake<FakeSurface9>(this, desc, true);
    }
}

// Gives up the device's own references and forgets the surfaces. state_ may still point at them
// afterwards, so a caller must replace those pointers: Reset does so through SetDefaultStates,
// OnFinalRelease sets them to null.
void FakeDevice9::ReleaseImplicitSurfaces() {
    for (FakeSurface9* surface : backBuffers_)
        surface->Release();
    backBuffers_.clear();
    if (depthStencil_ != nullptr) depthStencil_->Release();
    depthStencil_ = nullptr;
}

// Lets go of the implicit surfaces and clears the two targets in state_, which may have been
// pointing at them.
void FakeDevice9::OnFinalRelease() {
    ReleaseImplicitSurfaces();
    state_.RenderTarget = nullptr;
    state_.DepthStencil = nullptr;
}

// ---- Loss, reset and presentation ----

void FakeDevice9::LoseDevice(int lostAnswers) {
    // Starts a simulated loss. lostAnswers is how many times TestCooperativeLevel reports the
    // device as lost before it may be reset. With 0 or less the device can be reset straight away.
    loss_ = lostAnswers > 0 ? Loss::Lost : Loss::NotReset;
    lostAnswers_ = lostAnswers;
    Note("(device lost)");
}

// Answers from the loss state and moves it forward. After LoseDevice(2) the first two calls answer
// lost and the third answers not reset, which then repeats until a Reset succeeds. A planned
// failure returns early and does not use up a lost answer.
HRESULT FakeDevice9::TestCooperativeLevel() {
    const HRESULT planned = Enter("TestCooperativeLevel");
    if (FAILED_(planned)) {
        Note("TestCooperativeLevel() -> planned failure");
        return planned;
    }
    HRESULT answer = D3D_OK_;
    if (loss_ == Loss::Lost) {
        answer = D3DERR_DEVICELOST_;
        // The counter goes down after the answer was chosen, so the call that brings it to 0 still
        // reports the device as lost; the next one sees the new state.
        if (--lostAnswers_ <= 0) loss_ = Loss::NotReset;
    } else if (loss_ == Loss::NotReset) {
        answer = D3DERR_DEVICENOTRESET_;
    }
    Note(std::string("TestCooperativeLevel() -> ") + (answer == D3D_OK_ ? "ok"
                                                      : answer == D3DERR_DEVICELOST_
                                                          ? "lost"
                                                          : "not reset"));
    return answer;
}

// Hands out a copy of the caps given at creation. This call is counted but writes no journal line.
HRESULT FakeDevice9::GetDeviceCaps(D3DCAPS9* caps) {
    const HRESULT planned = Enter("GetDeviceCaps");
    if (FAILED_(planned)) return planned;
    if (caps == nullptr) return D3DERR_INVALIDCALL_;
    *caps = caps_;
    return D3D_OK_;
}

// Makes a further windowed chain for this device. The out pointer is set to null once the
// arguments are known to be present, so a caller gets null and not a stale pointer from later
// failures. A planned failure is reported ahead of a lost device, the reverse of Present.
HRESULT FakeDevice9::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                               IDirect3DSwapChain9** swapChain) {
    const HRESULT planned = Enter("CreateAdditionalSwapChain");
    if (parameters != nullptr && Journaling()) {
        Note(std::string("CreateAdditionalSwapChain") + ParametersText(*parameters));
    }
    if (swapChain == nullptr || parameters == nullptr) return D3DERR_INVALIDCALL_;
    *swapChain = nullptr;
    if (FAILED_(planned)) return planned;
    if (loss_ != Loss::None) return D3DERR_DEVICELOST_;
    // Only the device's own chain may own the screen.
    if (!parameters->Windowed || !AreValidParameters(*parameters, nullptr)) {
        return D3DERR_INVALIDCALL_;
    }
    // Works on a copy, so sizes of 0 are replaced by real ones for the chain while the caller's
    // structure stays as it was.
    D3DPRESENT_PARAMETERS made = *parameters;
    const HWND window = made.hDeviceWindow ? made.hDeviceWindow : focusWindow_;
    made.BackBufferWidth = SurfaceSide(made.BackBufferWidth, window, true);
    made.BackBufferHeight = SurfaceSide(made.BackBufferHeight, window, false);
    *swapChain = MakeFake<FakeSwapChain9>(this, made);
    Note("  -> " + LabelOf(*swapChain));
    return D3D_OK_;
}

// Brings the device back with new parameters. All checks run before anything is changed, so a
// refused call leaves the surfaces, states and stored parameters as they were; only the loss state
// may move. On success the render states, bindings, lights and transforms return to their defaults
// and the application has to set them again.
HRESULT FakeDevice9::Reset(D3DPRESENT_PARAMETERS* parameters) {
    const HRESULT planned = Enter("Reset");
    if (parameters != nullptr && Journaling()) {
        Note(std::string("Reset") + ParametersText(*parameters));
    }
    // Shared way out for every failure: it journals the reason below the call and returns the
    // code. A device in the Lost state stays there, so a failed call cannot shorten the loss.
    auto fail = [&](HRESULT result, const std::string& why) {
        // A failed reset leaves the device waiting for another.
        if (loss_ == Loss::None) loss_ = Loss::NotReset;
        Note("  -> failed: " + why);
        return result;
    };
    if (parameters == nullptr) return fail(D3DERR_INVALIDCALL_, "no parameters");
    if (FAILED_(planned)) return fail(planned, "planned");
    // Reset cannot end this state by itself. TestCooperativeLevel has to give its remaining lost
    // answers first.
    if (loss_ == Loss::Lost) return fail(D3DERR_DEVICELOST_, "device still lost");
    if (state_.InScene) return fail(D3DERR_INVALIDCALL_, "inside a scene");
    // Direct3D 9 refuses a reset while default-pool resources are alive, so the application must
    // release them beforehand. The count goes into the journal to show how many were left over.
    const int alive = GetFakeD3D().Objects.LiveDefaultPool(this);
    if (alive > 0) {
        return fail(D3DERR_INVALIDCALL_,
                    std::to_string(alive) +
                        " default-pool objects or back-buffer references alive");
    }
    // The focus window was fixed at creation and still serves as the fallback when the new
    // parameters name no device window.
    if (!AreValidParameters(*parameters, focusWindow_)) {
        return fail(D3DERR_INVALIDCALL_, "invalid parameters");
    }
    parameters_ = *parameters;
    if (parameters_.BackBufferCount == 0) parameters_.BackBufferCount = 1;
    // The order matters: releasing first empties the list that the next call appends to, and the
    // defaults need the new surfaces for targets and viewport.
    ReleaseImplicitSurfaces();
    MakeImplicitSurfaces();
    SetDefaultStates();
    loss_ = Loss::None;
    return D3D_OK_;
}

// A lost device is reported before a planned failure, and presents_ goes up only for calls that
// succeed. The rectangles and the dirty region are ignored; the window is journaled but has no
// other effect.
HRESULT FakeDevice9::Present(const RECT*, const RECT*, HWND window, const void*) {
    const HRESULT planned = Enter("Present");
    Note(CallText("Present", window));
    if (loss_ != Loss::None) return D3DERR_DEVICELOST_;
    if (FAILED_(planned)) return planned;
    ++presents_;
    return D3D_OK_;
}

// Hands out one of the implicit back buffers with a reference added, which the caller must
// release. Swap chain 0 is the only one known here. The out pointer becomes null before the
// planned failure and the index are looked at.
HRESULT FakeDevice9::GetBackBuffer(std::uint32_t swapChain, std::uint32_t index,
                                   D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) {
    const HRESULT planned = Enter("GetBackBuffer");
    Note(CallText("GetBackBuffer", swapChain, index, type));
    if (surface == nullptr) return D3DERR_INVALIDCALL_;
    *surface = nullptr;
    if (FAILED_(planned)) return planned;
    if (swapChain != 0 || index >= backBuffers_.size()) return D3DERR_INVALIDCALL_;
    backBuffers_[index]->AddRef();
    *surface = backBuffers_[index];
    return D3D_OK_;
}

// There is no result to return, so a planned failure has no effect, and a null ramp or a swap
// chain other than 0 is passed over in silence.
void FakeDevice9::SetGammaRamp(std::uint32_t swapChain, std::uint32_t flags,
                               const D3DGAMMARAMP* ramp) {
    Enter("SetGammaRamp");
    Note(CallText("SetGammaRamp", swapChain, flags));
    if (swapChain == 0 && ramp != nullptr) state_.Gamma = *ramp;
}

// Gives back the ramp last set for swap chain 0. For another chain the caller's structure is left
// untouched, so it should not be read without having been initialised.
void FakeDevice9::GetGammaRamp(std::uint32_t swapChain, D3DGAMMARAMP* ramp) {
    Enter("GetGammaRamp");
    Note(CallText("GetGammaRamp", swapChain));
    if (swapChain == 0 && ramp != nullptr) *ramp = state_.Gamma;
}

// ---- Resources ----

HRESULT FakeDevice9::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                   std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DTexture9** texture, void**) {
    // The resource creators share this order: count, journal, refuse a null out pointer, set the
    // result to null, and then report the planned failure or check the arguments. The journal
    // therefore shows refused calls too, and an arrow line with the new object's label follows
    // only on success.
    const HRESULT planned = Enter("CreateTexture");
    Note(CallText("CreateTexture", width, height, levels, Hex{usage}, format, pool));
    if (texture == nullptr) return D3DERR_INVALIDCALL_;
    *texture = nullptr;
    if (FAILED_(planned)) return planned;
    if (width == 0 || height == 0 || width > caps_.MaxTextureWidth ||
        height > caps_.MaxTextureHeight || FormatBytes(format) == 0) {
        return D3DERR_INVALIDCALL_;
    }
    // Just the two target bits matter for the format query and for the pool rule; flags such as
    // dynamic are kept for the description.
    const std::uint32_t targetUsage = usage & (D3DUSAGE_RENDERTARGET_ | D3DUSAGE_DEPTHSTENCIL_);
    // Render targets and depth textures can live only in the default pool.
    if (targetUsage != 0 && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL_;
    // A managed resource has its system copy kept by the runtime, which Direct3D does not allow to
    // be combined with dynamic usage.
    if ((usage & D3DUSAGE_DYNAMIC_) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL_;
    if (!GetFakeD3D().IsFormatSupported(targetUsage, D3DRTYPE_TEXTURE, format)) {
        return D3DERR_INVALIDCALL_;
    }
    // The longer side decides the length of the chain, so a 256 by 16 texture gets as many levels
    // as 256 allows. Asking for 0 levels means the full chain, and a larger count is cut down to
    // it instead of being refused.
    const std::uint32_t chain = FullMipChain(std::max(width, height));
    if (levels == 0 || levels > chain) levels = chain;
    D3DSURFACE_DESC top;
    top.Format = format;
    top.Type = D3DRTYPE_SURFACE;
    top.Usage = usage;
    top.Pool = pool;
    top.Width = width;
    top.Height = height;
    *texture = MakeFake<FakeTexture9>(this, top, levels);
    Note("  -> " + LabelOf(*texture));
    return D3D_OK_;
}

// Follows CreateTexture with a third dimension and a limit on memory. Zero sides, sides over the
// caps' extent and unknown formats are invalid calls; a volume that is valid but too big is
// reported as out of video memory.
HRESULT FakeDevice9::CreateVolumeTexture(std::uint32_t width, std::uint32_t height,
                                         std::uint32_t depth, std::uint32_t levels,
                                         std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                         IDirect3DVolumeTexture9** texture, void**) {
    const HRESULT planned = Enter("CreateVolumeTexture");
    Note(CallText("CreateVolumeTexture", width, height, depth, levels, Hex{usage}, format, pool));
    if (texture == nullptr) return D3DERR_INVALIDCALL_;
    *texture = nullptr;
    if (FAILED_(planned)) return planned;
    // A volume is never a target, and never larger than the adapter's volume extent.
    if (width == 0 || height == 0 || depth == 0 || width > caps_.MaxVolumeExtent ||
        height > caps_.MaxVolumeExtent || depth > caps_.MaxVolumeExtent ||
        FormatBytes(format) == 0 || (usage & (D3DUSAGE_RENDERTARGET_ | D3DUSAGE_DEPTHSTENCIL_))) {
        return D3DERR_INVALIDCALL_;
    }
    // The first cast makes the whole product 64 bits wide; 2048 cubed at 4 bytes is 2 to the power
    // 35 and would wrap in 32 bits. The limit itself is allowed: 512 by 512 by 256 at 4 bytes is
    // exactly 256 MB and passes. Lower mip levels are not counted.
    if (static_cast<std::uint64_t>(width) * height * depth * FormatBytes(format) >
        kLargestResource) {
        return D3DERR_OUTOFVIDEOMEMORY_;
    }
    if (!GetFakeD3D().IsFormatSupported(0, D3DRTYPE_VOLUMETEXTURE, format)) {
        return D3DERR_INVALIDCALL_;
    }
    // Depth counts as well, so a thin but deep volume still gets the chain of its longest side.
    const std::uint32_t chain = FullMipChain(std::max({width, height, depth}));
    if (levels == 0 || levels > chain) levels = chain;
    D3DVOLUME_DESC top;
    top.Format = format;
    top.Usage = usage;
    top.Pool = pool;
    top.Width = width;
    top.Height = height;
    top.Depth = depth;
    *texture = MakeFake<FakeVolumeTexture9>(this, top, levels);
    Note("  -> " + LabelOf(*texture));
    return D3D_OK_;
}

// Creates six square faces from one edge length, which is checked against the texture width limit.
// The size test comes before the pool and format tests, so an oversized cube reports out of video
// memory even if its pool would be refused as well.
HRESULT FakeDevice9::CreateCubeTexture(std::uint32_t edgeLength, std::uint32_t levels,
                                       std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                       IDirect3DCubeTexture9** texture, void**) {
    const HRESULT planned = Enter("CreateCubeTexture");
    Note(CallText("CreateCubeTexture", edgeLength, levels, Hex{usage}, format, pool));
    if (texture == nullptr) return D3DERR_INVALIDCALL_;
    *texture = nullptr;
    if (FAILED_(planned)) return planned;
    if (edgeLength == 0 || edgeLength > caps_.MaxTextureWidth || FormatBytes(format) == 0) {
        return D3DERR_INVALIDCALL_;
    }
    // All six faces count, at their top level. At 4 bytes a pixel an edge of 2048 needs 96 MB and
    // passes, while 4096 needs 384 MB and is refused.
    if (static_cast<std::uint64_t>(edgeLength) * edgeLength * 6 * FormatBytes(format) >
        kLargestResource) {
        return D3DERR_OUTOFVIDEOMEMORY_;
    }
    const std::uint32_t targetUsage = usage & (D3DUSAGE_RENDERTARGET_ | D3DUSAGE_DEPTHSTENCIL_);
    if (targetUsage != 0 && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL_;
    if (!GetFakeD3D().IsFormatSupported(targetUsage, D3DRTYPE_CUBETEXTURE, format)) {
        return D3DERR_INVALIDCALL_;
    }
    const std::uint32_t chain = FullMipChain(edgeLength);
    if (levels == 0 || levels > chain) levels = chain;
    D3DSURFACE_DESC top;
    top.Format = format;
    top.Usage = usage;
    top.Pool = pool;
    top.Width = edgeLength;
    top.Height = edgeLength;
    *texture = MakeFake<FakeCubeTexture9>(this, top, levels);
    Note("  -> " + LabelOf(*texture));
    return D3D_OK_;
}

// Copies a render target's pixels to a system-memory surface of the same size and format, with no
// scaling or conversion. Both surfaces must be this program's fakes, because the pixels are
// reached through the concrete class.
HRESULT FakeDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                         IDirect3DSurface9* destination) {
    const HRESULT planned = Enter("GetRenderTargetData");
    Note(CallText("GetRenderTargetData", renderTarget, destination));
    if (FAILED_(planned)) return planned;
    // The casts give null for a null pointer as well as for another kind of object, so the single
    // test below covers both.
    auto* source = dynamic_cast<FakeSurface9*>(renderTarget);
    auto* target = dynamic_cast<FakeSurface9*>(destination);
    if (source == nullptr || target == nullptr || !source->IsAlive() || !target->IsAlive()) {
        return D3DERR_INVALIDCALL_;
    }
    D3DSURFACE_DESC from;
    D3DSURFACE_DESC to;
    source->GetDesc(&from);
    target->GetDesc(&to);
    if (!(from.Usage & D3DUSAGE_RENDERTARGET_) || to.Pool != D3DPOOL_SYSTEMMEM ||
        from.Width != to.Width || from.Height != to.Height || from.Format != to.Format) {
        return D3DERR_INVALIDCALL_;
    }
    target->Pixels() = source->Pixels();
    return D3D_OK_;
}

// Creates a vertex buffer of length bytes. The scratch pool is refused because the device cannot
// draw from it. A length over the limit is a memory failure and not an invalid call, so the two
// can be told apart by the caller.
HRESULT FakeDevice9::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage,
                                        std::uint32_t fvf, D3DPOOL pool,
                                        IDirect3DVertexBuffer9** buffer, void**) {
    const HRESULT planned = Enter("CreateVertexBuffer");
    Note(CallText("CreateVertexBuffer", length, Hex{usage}, Hex{fvf}, pool));
    if (buffer == nullptr) return D3DERR_INVALIDCALL_;
    *buffer = nullptr;
    if (FAILED_(planned)) return planned;
    if (length == 0 || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL_;
    if ((usage & D3DUSAGE_DYNAMIC_) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL_;
    if (length > kLargestResource) return D3DERR_OUTOFVIDEOMEMORY_;
    D3DVERTEXBUFFER_DESC desc;
    desc.Usage = usage;
    desc.Pool = pool;
    desc.Size = length;
    desc.FVF = fvf;
    *buffer = MakeFake<FakeVertexBuffer9>("VB", this, desc);
    Note("  -> " + LabelOf(*buffer));
    return D3D_OK_;
}

// Same rules as for vertex buffers, plus the format: only 16-bit and 32-bit indices are accepted.
// DrawIndexedPrimitive later relies on this when it takes each format other than the 32-bit one as
// two bytes.
HRESULT FakeDevice9::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format,
                                       D3DPOOL pool, IDirect3DIndexBuffer9** buffer, void**) {
    const HRESULT planned = Enter("CreateIndexBuffer");
    Note(CallText("CreateIndexBuffer", length, Hex{usage}, format, pool));
    if (buffer == nullptr) return D3DERR_INVALIDCALL_;
    *buffer = nullptr;
    if (FAILED_(planned)) return planned;
    if (length == 0 || pool == D3DPOOL_SCRATCH ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL_;
    }
    if ((usage & D3DUSAGE_DYNAMIC_) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL_;
    if (length > kLargestResource) return D3DERR_OUTOFVIDEOMEMORY_;
    D3DINDEXBUFFER_DESC desc;
    desc.Format = format;
    desc.Usage = usage;
    desc.Pool = pool;
    desc.Size = length;
    *buffer = MakeFake<FakeIndexBuffer9>("IB", this, desc);
    Note("  -> " + LabelOf(*buffer));
    return D3D_OK_;
}

// Depth surfaces always go to the default pool, so they have to be released before a Reset. The
// discard flag is journaled but not kept. At 4 bytes a pixel 8192 by 8192 just reaches the size
// limit and is allowed.
HRESULT FakeDevice9::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height,
                                               D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                               std::uint32_t quality, std::int32_t discard,
                                               IDirect3DSurface9** surface, void**) {
    const HRESULT planned = Enter("CreateDepthStencilSurface");
    Note(CallText("CreateDepthStencilSurface", width, height, format, multiSample, quality,
                  discard));
    if (surface == nullptr) return D3DERR_INVALIDCALL_;
    *surface = nullptr;
    if (FAILED_(planned)) return planned;
    if (width == 0 || height == 0 || !IsDepthFormat(format)) return D3DERR_INVALIDCALL_;
    if (static_cast<std::uint64_t>(width) * height * FormatBytes(format) > kLargestResource) {
        return D3DERR_OUTOFVIDEOMEMORY_;
    }
    D3DSURFACE_DESC desc;
    desc.Format = format;
    desc.Usage = D3DUSAGE_DEPTHSTENCIL_;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.MultiSampleType = multiSample;
    desc.MultiSampleQuality = quality;
    desc.Width = width;
    desc.Height = height;
    *surface = MakeFake<FakeSurface9>(this, desc, false);
    Note("  -> " + LabelOf(*surface));
    return D3D_OK_;
}

// The managed pool is refused; a system-memory surface made here can receive the pixels from
// GetRenderTargetData. Its usage is left at the description's default, as it is neither a render
// target nor a depth surface.
HRESULT FakeDevice9::CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height,
                                                 D3DFORMAT format, D3DPOOL pool,
                                                 IDirect3DSurface9** surface, void**) {
    const HRESULT planned = Enter("CreateOffscreenPlainSurface");
    Note(CallText("CreateOffscreenPlainSurface", width, height, format, pool));
    if (surface == nullptr) return D3DERR_INVALIDCALL_;
    *surface = nullptr;
    if (FAILED_(planned)) return planned;
    if (width == 0 || height == 0 || FormatBytes(format) == 0 || pool == D3DPOOL_MANAGED) {
        return D3DERR_INVALIDCALL_;
    }
    if (static_cast<std::uint64_t>(width) * height * FormatBytes(format) > kLargestResource) {
        return D3DERR_OUTOFVIDEOMEMORY_;
    }
    D3DSURFACE_DESC desc;
    desc.Format = format;
    desc.Pool = pool;
    desc.Width = width;
    desc.Height = height;
    *surface = MakeFake<FakeSurface9>(this, desc, false);
    Note("  -> " + LabelOf(*surface));
    return D3D_OK_;
}

// Index 0 must always have a surface, while null is accepted for indices 1 to 3. Setting target 0
// also replaces the viewport, so an application has to set its own viewport after this call, not
// before. The other indices are journaled without changing state_.
HRESULT FakeDevice9::SetRenderTarget(std::uint32_t index, IDirect3DSurface9* surface) {
    const HRESULT planned = Enter("SetRenderTarget");
    Note(CallText("SetRenderTarget", index, surface));
    if (FAILED_(planned)) return planned;
    if (index >= kRenderTargets || (index == 0 && surface == nullptr)) return D3DERR_INVALIDCALL_;
    if (index == 0) {
        state_.RenderTarget = surface;
        // A new target gets a viewport over all of it.
        D3DSURFACE_DESC desc;
        surface->GetDesc(&desc);
        state_.Viewport = D3DVIEWPORT9();
        state_.Viewport.Width = desc.Width;
        state_.Viewport.Height = desc.Height;
    }
    return D3D_OK_;
}

// Returns target 0 with a reference added for the caller. Other indices give D3DERR_NOTFOUND_,
// with the out pointer set to null.
HRESULT FakeDevice9::GetRenderTarget(std::uint32_t index, IDirect3DSurface9** surface) {
    const HRESULT planned = Enter("GetRenderTarget");
    Note(CallText("GetRenderTarget", index));
    if (surface == nullptr) return D3DERR_INVALIDCALL_;
    *surface = nullptr;
    if (FAILED_(planned)) return planned;
    if (index != 0 || state_.RenderTarget == nullptr) return D3DERR_NOTFOUND_;
    state_.RenderTarget->AddRef();
    *surface = state_.RenderTarget;
    return D3D_OK_;
}

// Null is allowed and unbinds the depth buffer. After that, Clear refuses the depth and stencil
// flags. The surface's format is not checked here but when Clear uses it.
HRESULT FakeDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    const HRESULT planned = Enter("SetDepthStencilSurface");
    Note(CallText("SetDepthStencilSurface", surface));
    if (FAILED_(planned)) return planned;
    state_.DepthStencil = surface;
    return D3D_OK_;
}

// A device without a depth buffer answers D3DERR_NOTFOUND_, which callers should treat as a normal
// state. Otherwise the surface comes with a reference they must release.
HRESULT FakeDevice9::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    const HRESULT planned = Enter("GetDepthStencilSurface");
    Note("GetDepthStencilSurface()");
    if (surface == nullptr) return D3DERR_INVALIDCALL_;
    *surface = nullptr;
    if (FAILED_(planned)) return planned;
    if (state_.DepthStencil == nullptr) return D3DERR_NOTFOUND_;
    state_.DepthStencil->AddRef();
    *surface = state_.DepthStencil;
    return D3D_OK_;
}

// ---- Frames ----

HRESULT FakeDevice9::BeginScene() {
    // Scenes do not nest: a second BeginScene without EndScene is refused and leaves the first one
    // open. The draw methods demand an open scene, and Reset demands a closed one.
    const HRESULT planned = Enter("BeginScene");
    Note("BeginScene()");
    if (FAILED_(planned)) return planned;
    if (state_.InScene) return D3DERR_INVALIDCALL_;
    state_.InScene = true;
    return D3D_OK_;
}

// A planned failure returns before the flag changes, so the scene stays open and a later Reset is
// refused until EndScene succeeds.
HRESULT FakeDevice9::EndScene() {
    const HRESULT planned = Enter("EndScene");
    Note("EndScene()");
    if (FAILED_(planned)) return planned;
    if (!state_.InScene) return D3DERR_INVALIDCALL_;
    state_.InScene = false;
    return D3D_OK_;
}

// Checks the arguments only; no pixels change. It works inside and outside a scene, and a
// colour-only clear needs no depth buffer.
HRESULT FakeDevice9::Clear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags,
                           D3DCOLOR color, float z, std::uint32_t stencil) {
    const HRESULT planned = Enter("Clear");
    Note(CallText("Clear", count, Hex{flags}, Hex{color}, z, stencil));
    if (FAILED_(planned)) return planned;
    // The three low bits are target, depth and stencil; any other flag is refused. Rectangles may
    // be null as long as the count is 0.
    if ((count > 0 && rects == nullptr) || (flags & ~7u) != 0) return D3DERR_INVALIDCALL_;
    // The depth and stencil parts need a depth buffer that has them.
    D3DSURFACE_DESC depth;
    // The order of the conditions matters: the format is read only after a surface was found and
    // has filled in its description. The stencil test below leans on the same flag.
    const bool hasDepth = state_.DepthStencil != nullptr &&
                          SUCCEEDED_(state_.DepthStencil->GetDesc(&depth)) &&
                          IsDepthFormat(depth.Format);
    if ((flags & D3DCLEAR_ZBUFFER_) && !hasDepth) return D3DERR_INVALIDCALL_;
    if ((flags & D3DCLEAR_STENCIL_) && !(hasDepth && HasStencil(depth.Format))) {
        return D3DERR_INVALIDCALL_;
    }
    return D3D_OK_;
}

// ---- Fixed states ----

HRESULT FakeDevice9::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    // The transform kinds serve as map keys, so world matrices with large numbers need no table.
    // The matrix is copied and the caller may reuse its own.
    const HRESULT planned = Enter("SetTransform");
    if (Journaling()) {
        std::ostringstream values;
        // Walks the matrix row by row: i = 6 is row 1, column 2. A null matrix gives an empty
        // value list, so the refused call is still journaled.
        for (int i = 0; matrix != nullptr && i < 16; ++i) {
            values << (i ? " " : "") << matrix->m[i / 4][i % 4];
        }
        Note(CallText("SetTransform", state, values.str()));
    }
    if (FAILED_(planned)) return planned;
    if (matrix == nullptr) return D3DERR_INVALIDCALL_;
    state_.Transforms[state] = *matrix;
    return D3D_OK_;
}

// Like the other getters of simple state, it is counted but not journaled and ignores a planned
// failure.
HRESULT FakeDevice9::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    Enter("GetTransform");
    if (matrix == nullptr) return D3DERR_INVALIDCALL_;
    const auto found = state_.Transforms.find(state);
    if (found != state_.Transforms.end()) {
        *matrix = found->second;
    } else {
        *matrix = D3DMATRIX();
        // A transform that was not set since creation or the last Reset reads as the identity, so
        // the map needs no default entries.
        for (int i = 0; i < 4; ++i)
            matrix->m[i][i] = 1.0f;
    }
    return D3D_OK_;
}

// Null is counted but leaves no journal line, since there are no values to print. The rectangle is
// stored as given, without a check against the render target.
HRESULT FakeDevice9::SetViewport(const D3DVIEWPORT9* viewport) {
    const HRESULT planned = Enter("SetViewport");
    if (viewport != nullptr) {
        Note(CallText("SetViewport", viewport->X, viewport->Y, viewport->Width, viewport->Height,
                      viewport->MinZ, viewport->MaxZ));
    }
    if (FAILED_(planned)) return planned;
    if (viewport == nullptr) return D3DERR_INVALIDCALL_;
    state_.Viewport = *viewport;
    return D3D_OK_;
}

// Returns what SetViewport stored last, unless a later SetRenderTarget or Reset has replaced it by
// the full target.
HRESULT FakeDevice9::GetViewport(D3DVIEWPORT9* viewport) {
    Enter("GetViewport");
    if (viewport == nullptr) return D3DERR_INVALIDCALL_;
    *viewport = state_.Viewport;
    return D3D_OK_;
}

// The whole material is stored, but the journal shows only its diffuse colour and power. A test
// that cares about the other colours cannot see them there.
HRESULT FakeDevice9::SetMaterial(const D3DMATERIAL9* material) {
    const HRESULT planned = Enter("SetMaterial");
    if (material != nullptr) {
        Note(CallText("SetMaterial", material->Diffuse.r, material->Diffuse.g, material->Diffuse.b,
                      material->Diffuse.a, material->Power));
    }
    if (FAILED_(planned)) return planned;
    if (material == nullptr) return D3DERR_INVALIDCALL_;
    state_.Material = *material;
    return D3D_OK_;
}

// Stores the light's values under any index; it does not switch the light on. The journal line
// names just the index.
HRESULT FakeDevice9::SetLight(std::uint32_t index, const D3DLIGHT9* light) {
    const HRESULT planned = Enter("SetLight");
    Note(CallText("SetLight", index));
    if (FAILED_(planned)) return planned;
    if (light == nullptr) return D3DERR_INVALIDCALL_;
    state_.Lights[index] = *light;
    return D3D_OK_;
}

// Kept apart from the light's values, so a light may be enabled before it was set. Any enable
// value other than 0 counts as on.
HRESULT FakeDevice9::LightEnable(std::uint32_t index, std::int32_t enable) {
    const HRESULT planned = Enter("LightEnable");
    Note(CallText("LightEnable", index, enable));
    if (FAILED_(planned)) return planned;
    state_.LightEnabled[index] = enable != 0;
    return D3D_OK_;
}

// The value is stored as raw bits and not checked for meaning; float-valued states arrive already
// converted to their bit pattern.
HRESULT FakeDevice9::SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) {
    const HRESULT planned = Enter("SetRenderState");
    if (Journaling()) Note(CallText("SetRenderState", state, value));
    if (FAILED_(planned)) return planned;
    // The state number is used directly as an array index, so this test keeps the write within the
    // array.
    if (state >= kRenderStateCount) return D3DERR_INVALIDCALL_;
    state_.RenderStates[state] = value;
    return D3D_OK_;
}

HRESULT FakeDevice9::GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value) {
    Enter("GetRenderState");
    if (value == nullptr || state >= kRenderStateCount) return D3DERR_INVALIDCALL_;
    *value = state_.RenderStates[state];
    return D3D_OK_;
}

// Valid samplers form two ranges with a gap: the pixel samplers from 0 up, and the
// displacement-map and vertex-texture samplers at their higher Direct3D numbers.
bool FakeDevice9::IsValidSampler(std::uint32_t sampler) const {
    return sampler < kPixelSamplerCount ||
           (sampler >= D3DDMAPSAMPLER_ && sampler <= D3DVERTEXTEXTURESAMPLER3_);
}

// Null unbinds by removing the entry, which keeps unused samplers out of the journal's snapshot of
// bindings.
HRESULT FakeDevice9::SetTexture(std::uint32_t sampler, IDirect3DBaseTexture9* texture) {
    const HRESULT planned = Enter("SetTexture");
    if (Journaling()) Note(CallText("SetTexture", sampler, texture));
    if (FAILED_(planned)) return planned;
    if (!IsValidSampler(sampler)) return D3DERR_INVALIDCALL_;
    if (texture == nullptr) {
        state_.Textures.erase(sampler);
    } else {
        state_.Textures[sampler] = texture;
    }
    return D3D_OK_;
}

// An empty sampler is a success with a null result. A texture comes back with a reference added,
// which the caller must release.
HRESULT FakeDevice9::GetTexture(std::uint32_t sampler, IDirect3DBaseTexture9** texture) {
    Enter("GetTexture");
    if (texture == nullptr || !IsValidSampler(sampler)) return D3DERR_INVALIDCALL_;
    const auto found = state_.Textures.find(sampler);
    *texture = found == state_.Textures.end() ? nullptr : found->second;
    if (*texture != nullptr) (*texture)->AddRef();
    return D3D_OK_;
}

// Stage and state number index a fixed table, so both are checked. State numbers start at 1 in
// Direct3D, so 0 is refused.
HRESULT FakeDevice9::SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                          std::uint32_t value) {
    const HRESULT planned = Enter("SetTextureStageState");
    if (Journaling()) Note(CallText("SetTextureStageState", stage, type, value));
    if (FAILED_(planned)) return planned;
    if (stage >= kTextureStageCount || type == 0 || type >= kTextureStageStateCount) {
        return D3DERR_INVALIDCALL_;
    }
    state_.Stages[stage][type] = value;
    return D3D_OK_;
}

// Reads the slot last written by the setter, or the default for that stage.
HRESULT FakeDevice9::GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                          std::uint32_t* value) {
    Enter("GetTextureStageState");
    if (value == nullptr || stage >= kTextureStageCount || type >= kTextureStageStateCount) {
        return D3DERR_INVALIDCALL_;
    }
    *value = state_.Stages[stage][type];
    return D3D_OK_;
}

// Sampler and state number are both checked before the write, so no entries appear for samplers
// outside the two valid ranges.
HRESULT FakeDevice9::SetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                                     std::uint32_t value) {
    const HRESULT planned = Enter("SetSamplerState");
    if (Journaling()) Note(CallText("SetSamplerState", sampler, type, value));
    if (FAILED_(planned)) return planned;
    if (!IsValidSampler(sampler) || type == 0 || type >= kSamplerStateCount) {
        return D3DERR_INVALIDCALL_;
    }
    state_.Samplers[sampler][type] = value;
    return D3D_OK_;
}

// Needs no test for a missing entry because SetDefaultStates gives each valid sampler its full set
// of values.
HRESULT FakeDevice9::GetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type,
                                     std::uint32_t* value) {
    Enter("GetSamplerState");
    if (value == nullptr || !IsValidSampler(sampler) || type >= kSamplerStateCount) {
        return D3DERR_INVALIDCALL_;
    }
    *value = state_.Samplers[sampler][type];
    return D3D_OK_;
}

// Stored without a range check. A Reset leaves it as it is.
HRESULT FakeDevice9::SetNPatchMode(float segments) {
    const HRESULT planned = Enter("SetNPatchMode");
    Note(CallText("SetNPatchMode", segments));
    if (FAILED_(planned)) return planned;
    state_.NPatchSegments = segments;
    return D3D_OK_;
}

// ---- Drawing ----

HRESULT FakeDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex,
                                   std::uint32_t primitiveCount) {
    // Validates a draw in place of performing it: an open scene, a vertex format, a usable stream
    // 0, at least one primitive, and enough data in the buffer. The journal line with the bindings
    // is written first, so a refused draw shows the state that led to it.
    const HRESULT planned = Enter("DrawPrimitive");
    if (Journaling())
        Note(CallText("DrawPrimitive", type, startVertex, primitiveCount) + Bindings());
    if (FAILED_(planned)) return planned;
    // One arm of the choice is a temporary, so the result is a copy of the stream that lives to
    // the end of the method, not a reference into state_.
    const FakeStream& stream = state_.Streams.empty() ? FakeStream() : state_.Streams[0];
    if (!state_.InScene || !HasVertexFormat() || stream.Buffer == nullptr || stream.Stride == 0 ||
        primitiveCount == 0) {
        return D3DERR_INVALIDCALL_;
    }
    D3DVERTEXBUFFER_DESC desc;
    stream.Buffer->GetDesc(&desc);
    // The first byte past the last vertex used. With offset 0, start vertex 4, two listed
    // triangles (6 vertices) and stride 20 it is (4 + 6) * 20 = 200, so a buffer of 200 bytes just
    // suffices. The 64-bit sum keeps large start values from wrapping.
    const std::uint64_t end = stream.Offset + (static_cast<std::uint64_t>(startVertex) +
                                               VerticesOfPrimitives(type, primitiveCount)) *
                                                  stream.Stride;
    return end <= desc.Size ? D3D_OK_ : D3DERR_INVALIDCALL_;
}

// Checks that the index range lies within the index buffer. The base vertex, lowest index and
// vertex count only go into the journal.
HRESULT FakeDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertex,
                                          std::uint32_t minIndex, std::uint32_t vertexCount,
                                          std::uint32_t startIndex, std::uint32_t primitiveCount) {
    const HRESULT planned = Enter("DrawIndexedPrimitive");
    if (Journaling()) {
        Note(CallText("DrawIndexedPrimitive", type, baseVertex, minIndex, vertexCount, startIndex,
                      primitiveCount) +
             Bindings());
    }
    if (FAILED_(planned)) return planned;
    const FakeStream& stream = state_.Streams.empty() ? FakeStream() : state_.Streams[0];
    if (!state_.InScene || !HasVertexFormat() || stream.Buffer == nullptr ||
        state_.Indices == nullptr || primitiveCount == 0) {
        return D3DERR_INVALIDCALL_;
    }
    D3DINDEXBUFFER_DESC indices;
    state_.Indices->GetDesc(&indices);
    const std::uint32_t indexBytes = indices.Format == D3DFMT_INDEX32 ? 4 : 2;
    // The indices are counted from the start of the buffer: start index 6 and four listed
    // triangles (12 indices) at 2 bytes each need 18 * 2 = 36 bytes.
    const std::uint64_t end =
        (static_cast<std::uint64_t>(startIndex) + VerticesOfPrimitives(type, primitiveCount)) *
        indexBytes;
    return end <= indices.Size ? D3D_OK_ : D3DERR_INVALIDCALL_;
}

// Draws from the application's own memory, so the journal copies the vertex bytes in full. With
// the journal on, the pointer must cover the vertex count times the stride, even for a call that
// will be refused.
HRESULT FakeDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t primitiveCount,
                                     const void* vertices, std::uint32_t stride) {
    const HRESULT planned = Enter("DrawPrimitiveUP");
    const std::uint32_t count = VerticesOfPrimitives(type, primitiveCount);
    if (Journaling()) {
        Note(CallText("DrawPrimitiveUP", type, primitiveCount, stride) + Bindings() +
             " vertices=" + (vertices ? BytesText(vertices, std::size_t(count) * stride) : "null"));
    }
    // The device forgets stream 0 after a draw from user memory.
    state_.Streams[0] = FakeStream{nullptr, 0, 0, state_.Streams[0].Frequency};
    // Tested only now, so even a call with a planned failure or bad arguments has already unbound
    // stream 0. Its frequency setting is kept. The journal line above still shows the old binding.
    if (FAILED_(planned)) return planned;
    if (!state_.InScene || !HasVertexFormat() || vertices == nullptr || stride == 0 ||
        primitiveCount == 0) {
        return D3DERR_INVALIDCALL_;
    }
    return D3D_OK_;
}

// Indexed form of DrawPrimitiveUP, with indices journaled as numbers and vertices as bytes.
// Indices count from the start of the vertex pointer, so the dump includes the vertices below the
// lowest index: with minimum 4, count 8 and stride 12 it reads 12 * 12 = 144 bytes.
HRESULT FakeDevice9::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t minVertexIndex,
                                            std::uint32_t vertexCount, std::uint32_t primitiveCount,
                                            const void* indices, D3DFORMAT indexFormat,
                                            const void* vertices, std::uint32_t stride) {
    const HRESULT planned = Enter("DrawIndexedPrimitiveUP");
    const std::uint32_t indexCount = VerticesOfPrimitives(type, primitiveCount);
    if (Journaling()) {
        Note(CallText("DrawIndexedPrimitiveUP", type, minVertexIndex, vertexCount, primitiveCount,
                      indexFormat, stride) +
             Bindings() + " indices=" +
             (indices ? IndicesText(indices, indexCount, indexFormat) : "null") + " vertices=" +
             (vertices ? BytesText(vertices, std::size_t(minVertexIndex + vertexCount) * stride)
                       : "null"));
    }
    // The device forgets stream 0 and the index buffer after a draw from user memory.
    state_.Streams[0] = FakeStream{nullptr, 0, 0, state_.Streams[0].Frequency};
    // The application must call SetIndices again before its next DrawIndexedPrimitive, which would
    // otherwise be refused.
    state_.Indices = nullptr;
    if (FAILED_(planned)) return planned;
    if (!state_.InScene || !HasVertexFormat() || indices == nullptr || vertices == nullptr ||
        stride == 0 || primitiveCount == 0 ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL_;
    }
    return D3D_OK_;
}

// ---- Vertex formats, shaders, streams ----

HRESULT FakeDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                             IDirect3DVertexDeclaration9** declaration) {
    // Reads the element list up to its end marker while building the journal text. A malformed
    // list is refused before the planned failure is considered, because the check happens during
    // the same walk.
    const HRESULT planned = Enter("CreateVertexDeclaration");
    if (declaration == nullptr || elements == nullptr) return D3DERR_INVALIDCALL_;
    *declaration = nullptr;
    std::vector<D3DVERTEXELEMENT9> list;
    std::ostringstream text;
    for (std::uint32_t i = 0;; ++i) {
        // Stops a list without an end marker from being read on and on. Index 64 may still hold
        // the marker; reaching 65 ends the call without a journal line.
        if (i > kLargestDeclaration) return D3DERR_INVALIDCALL_;
        list.push_back(elements[i]);
        // Stream 0xFF is Direct3D's end marker. It is already in the list by now, so the stored
        // declaration keeps it, but it does not appear in the text.
        if (elements[i].Stream == 0xFF) break;
        // The casts to int are needed for the byte-sized fields, which would otherwise print as
        // characters.
        text << (i ? " " : "") << elements[i].Stream << ':' << elements[i].Offset << ':'
             << int(elements[i].Type) << ':' << int(elements[i].Usage) << ':'
             << int(elements[i].UsageIndex);
        // 16 is the last real element type in Direct3D 9. The line journaled here ends with the
        // offending element, which shows where the list went wrong.
        if (elements[i].Type > 16 || elements[i].Usage > D3DDECLUSAGE_SAMPLE) {
            Note(CallText("CreateVertexDeclaration", text.str()));
            return D3DERR_INVALIDCALL_;
        }
    }
    Note(CallText("CreateVertexDeclaration", text.str()));
    if (FAILED_(planned)) return planned;
    *declaration = MakeFake<FakeVertexDeclaration9>(this, std::move(list));
    Note("  -> " + LabelOf(*declaration));
    return D3D_OK_;
}

// Takes null to unbind the declaration; in that case the FVF code stays as it is.
HRESULT FakeDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    const HRESULT planned = Enter("SetVertexDeclaration");
    Note(CallText("SetVertexDeclaration", declaration));
    if (FAILED_(planned)) return planned;
    // A declaration replaces the vertex format, and the reverse.
    state_.Declaration = declaration;
    if (declaration != nullptr) state_.FVF = 0;
    return D3D_OK_;
}

// The counterpart of SetVertexDeclaration: a non-zero code drops the declaration, while 0 clears
// the code and leaves the declaration bound.
HRESULT FakeDevice9::SetFVF(std::uint32_t fvf) {
    const HRESULT planned = Enter("SetFVF");
    if (Journaling()) Note(CallText("SetFVF", Hex{fvf}));
    if (FAILED_(planned)) return planned;
    state_.FVF = fvf;
    if (fvf != 0) state_.Declaration = nullptr;
    return D3D_OK_;
}

// Gives 0 while a declaration is in force, because setting one clears the code.
HRESULT FakeDevice9::GetFVF(std::uint32_t* fvf) {
    Enter("GetFVF");
    if (fvf == nullptr) return D3DERR_INVALIDCALL_;
    *fvf = state_.FVF;
    return D3D_OK_;
}

namespace {

// The shader's tokens up to and with the end token; empty when it has none in reach.
std::vector<std::uint32_t> ShaderCode(const std::uint32_t* function) {
    // The length is not passed in, so it has to be found by scanning. The memory must be readable
    // up to the end token or for 65536 tokens, whichever comes first. An empty result means
    // failure, as a found shader holds at least its end token.
    std::vector<std::uint32_t> code;
    for (std::uint32_t i = 0; i < kLargestShader; ++i) {
        code.push_back(function[i]);
        if (function[i] == kShaderEndToken) return code;
    }
    return {};
}

} // namespace

// Stores a copy of the bytecode without running or checking its instructions. Refused calls are
// counted but not journaled; the one line written on success includes the new shader's label.
HRESULT FakeDevice9::CreateVertexShader(const std::uint32_t* function,
                                        IDirect3DVertexShader9** shader) {
    const HRESULT planned = Enter("CreateVertexShader");
    if (shader == nullptr || function == nullptr) return D3DERR_INVALIDCALL_;
    *shader = nullptr;
    if (FAILED_(planned)) return planned;
    std::vector<std::uint32_t> code = ShaderCode(function);
    // The first token is the version, with 0xFFFE in its upper half for vertex shaders: 0xFFFE0300
    // is version 3.0. This catches pixel shader code passed to the wrong method.
    if (code.empty() || (code.front() & 0xFFFF0000u) != 0xFFFE0000u) return D3DERR_INVALIDCALL_;
    *shader = MakeFake<FakeVertexShader9>("VS", this, std::move(code));
    Note("CreateVertexShader() -> " + LabelOf(*shader));
    return D3D_OK_;
}

// Null is stored like any shader and means the fixed-function vertex pipeline is in use.
HRESULT FakeDevice9::SetVertexShader(IDirect3DVertexShader9* shader) {
    const HRESULT planned = Enter("SetVertexShader");
    Note(CallText("SetVertexShader", shader));
    if (FAILED_(planned)) return planned;
    state_.VertexShader = shader;
    return D3D_OK_;
}

// Writes whole registers of four floats. The values are stored but not journaled; the line holds
// just the start and the count.
HRESULT FakeDevice9::SetVertexShaderConstantF(std::uint32_t start, const float* data,
                                              std::uint32_t vector4Count) {
    const HRESULT planned = Enter("SetVertexShaderConstantF");
    Note(CallText("SetVertexShaderConstantF", start, vector4Count));
    if (FAILED_(planned)) return planned;
    // Start 250 with count 6 ends exactly at 256 and passes; count 7 is refused. Adding in 64 bits
    // keeps a huge start from wrapping round to a small sum.
    if (data == nullptr || static_cast<std::uint64_t>(start) + vector4Count > kShaderConstants) {
        return D3DERR_INVALIDCALL_;
    }
    // Register numbers become float positions by multiplying by 4, so register 10 begins at float
    // 40.
    std::copy(data, data + vector4Count * 4, state_.VertexConstantsF.begin() + start * 4);
    return D3D_OK_;
}

// Integer constants are accepted and their values dropped; only the register range is journaled,
// and it is not checked.
HRESULT FakeDevice9::SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data,
                                              std::uint32_t vector4Count) {
    const HRESULT planned = Enter("SetVertexShaderConstantI");
    Note(CallText("SetVertexShaderConstantI", start, vector4Count));
    if (FAILED_(planned)) return planned;
    return data == nullptr ? D3DERR_INVALIDCALL_ : D3D_OK_;
}

// Treated like the integer constants: a null pointer is refused and the values are not kept.
HRESULT FakeDevice9::SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data,
                                              std::uint32_t count) {
    const HRESULT planned = Enter("SetVertexShaderConstantB");
    Note(CallText("SetVertexShaderConstantB", start, count));
    if (FAILED_(planned)) return planned;
    return data == nullptr ? D3DERR_INVALIDCALL_ : D3D_OK_;
}

// Null as buffer unbinds the stream. The frequency is left alone, because it has its own setter.
// Offset and stride are not compared with the buffer's size until DrawPrimitive does so for stream
// 0.
HRESULT FakeDevice9::SetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer9* buffer,
                                     std::uint32_t offset, std::uint32_t stride) {
    const HRESULT planned = Enter("SetStreamSource");
    if (Journaling()) Note(CallText("SetStreamSource", stream, buffer, offset, stride));
    if (FAILED_(planned)) return planned;
    if (stream >= state_.Streams.size()) return D3DERR_INVALIDCALL_;
    FakeStream& bound = state_.Streams[stream];
    bound.Buffer = buffer;
    bound.Offset = offset;
    bound.Stride = stride;
    return D3D_OK_;
}

// A setting of 0 is refused; 1 is the plain value that Bindings leaves out of the journal. It
// stays in force when the stream's buffer is changed.
HRESULT FakeDevice9::SetStreamSourceFreq(std::uint32_t stream, std::uint32_t setting) {
    const HRESULT planned = Enter("SetStreamSourceFreq");
    Note(CallText("SetStreamSourceFreq", stream, Hex{setting}));
    if (FAILED_(planned)) return planned;
    if (stream >= state_.Streams.size() || setting == 0) return D3DERR_INVALIDCALL_;
    state_.Streams[stream].Frequency = setting;
    return D3D_OK_;
}

// Null unbinds the buffer, after which DrawIndexedPrimitive is refused.
HRESULT FakeDevice9::SetIndices(IDirect3DIndexBuffer9* buffer) {
    const HRESULT planned = Enter("SetIndices");
    if (Journaling()) Note(CallText("SetIndices", buffer));
    if (FAILED_(planned)) return planned;
    state_.Indices = buffer;
    return D3D_OK_;
}

// Works as CreateVertexShader does, with 0xFFFF in the upper half of the version token: 0xFFFF0200
// is a pixel shader of version 2.0.
HRESULT FakeDevice9::CreatePixelShader(const std::uint32_t* function,
                                       IDirect3DPixelShader9** shader) {
    const HRESULT planned = Enter("CreatePixelShader");
    if (shader == nullptr || function == nullptr) return D3DERR_INVALIDCALL_;
    *shader = nullptr;
    if (FAILED_(planned)) return planned;
    std::vector<std::uint32_t> code = ShaderCode(function);
    if (code.empty() || (code.front() & 0xFFFF0000u) != 0xFFFF0000u) return D3DERR_INVALIDCALL_;
    *shader = MakeFake<FakePixelShader9>("PS", this, std::move(code));
    Note("CreatePixelShader() -> " + LabelOf(*shader));
    return D3D_OK_;
}

// Null returns the pixel side to the texture stage states.
HRESULT FakeDevice9::SetPixelShader(IDirect3DPixelShader9* shader) {
    const HRESULT planned = Enter("SetPixelShader");
    Note(CallText("SetPixelShader", shader));
    if (FAILED_(planned)) return planned;
    state_.PixelShader = shader;
    return D3D_OK_;
}

// Same range rule and layout as the vertex version, but with a separate array, so the two kinds of
// shader do not share registers.
HRESULT FakeDevice9::SetPixelShaderConstantF(std::uint32_t start, const float* data,
                                             std::uint32_t vector4Count) {
    const HRESULT planned = Enter("SetPixelShaderConstantF");
    Note(CallText("SetPixelShaderConstantF", start, vector4Count));
    if (FAILED_(planned)) return planned;
    if (data == nullptr || static_cast<std::uint64_t>(start) + vector4Count > kShaderConstants) {
        return D3DERR_INVALIDCALL_;
    }
    std::copy(data, data + vector4Count * 4, state_.PixelConstantsF.begin() + start * 4);
    return D3D_OK_;
}

// Journaled and checked for a null pointer; the values are not stored.
HRESULT FakeDevice9::SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data,
                                             std::uint32_t vector4Count) {
    const HRESULT planned = Enter("SetPixelShaderConstantI");
    Note(CallText("SetPixelShaderConstantI", start, vector4Count));
    if (FAILED_(planned)) return planned;
    return data == nullptr ? D3DERR_INVALIDCALL_ : D3D_OK_;
}

// Here count is in single booleans, not in groups of four as for the integer and float constants.
HRESULT FakeDevice9::SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data,
                                             std::uint32_t count) {
    const HRESULT planned = Enter("SetPixelShaderConstantB");
    Note(CallText("SetPixelShaderConstantB", start, count));
    if (FAILED_(planned)) return planned;
    return data == nullptr ? D3DERR_INVALIDCALL_ : D3D_OK_;
}

// Returns whether the cursor was shown before the call, as 1 or 0, and not a status code. A
// planned failure therefore has no way out and is ignored.
std::int32_t FakeDevice9::ShowCursor(std::int32_t show) {
    Enter("ShowCursor");
    Note(CallText("ShowCursor", show));
    const bool was = state_.CursorShown;
    state_.CursorShown = show != 0;
    return was ? 1 : 0;
}

// Sets the cursor's image and hot spot together, or changes neither when a check fails. The
// conditions run from left to right, so the image is known to exist and to have been described
// before its format and size are read. In a 32 by 32 image the hot spot may be 0 to 31 each way.
HRESULT FakeDevice9::SetCursorProperties(std::uint32_t hotSpotX, std::uint32_t hotSpotY,
                                         IDirect3DSurface9* image) {
    const HRESULT planned = Enter("SetCursorProperties");
    Note(CallText("SetCursorProperties", hotSpotX, hotSpotY, image));
    if (FAILED_(planned)) return planned;
    D3DSURFACE_DESC desc;
    if (image == nullptr || FAILED_(image->GetDesc(&desc)) || desc.Format != D3DFMT_A8R8G8B8 ||
        hotSpotX >= desc.Width || hotSpotY >= desc.Height) {
        return D3DERR_INVALIDCALL_;
    }
    state_.CursorImage = image;
    state_.CursorHotSpotX = hotSpotX;
    state_.CursorHotSpotY = hotSpotY;
    return D3D_OK_;
}

// The position is stored without limits, and negative values are kept as given. The flags reach
// only the journal.
void FakeDevice9::SetCursorPosition(std::int32_t x, std::int32_t y, std::uint32_t flags) {
    Enter("SetCursorPosition");
    Note(CallText("SetCursorPosition", x, y, flags));
    state_.CursorX = x;
    state_.CursorY = y;
}

} // namespace platform
