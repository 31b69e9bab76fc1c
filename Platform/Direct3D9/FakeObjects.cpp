/*
 * Implements the fake Direct3D 9 resources and the shared environment they consult. The
 * ObjectTracker owns the objects, and a reference count that reaches zero only marks an object
 * dead and frees its contents, so late calls and extra releases can still be noticed until
 * PurgeReleased runs. Textures and swap chains are built from surfaces or volumes, hold one
 * reference to each, and pass their locks on to them. Lock calls typically write a journal line,
 * check the arguments and the failure plan, and then return a pointer into plain memory owned by
 * the object.
 */
#include <algorithm>
#include <cstring>
#include <sstream>

#include "Platform/Direct3D9/FakeD3D9.h"

namespace platform {
namespace {

// Packs the three values into one map key: the format in the low 32 bits, the type from bit 32,
// the usage from bit 40. The type must stay below 256 or it would run into the usage bits.
std::uint64_t FormatKey(std::uint32_t usage, D3DRESOURCETYPE type, D3DFORMAT format) {
    return (static_cast<std::uint64_t>(usage) << 40) ^ (static_cast<std::uint64_t>(type) << 32) ^
           format;
}

// The window mode sits in bit 32, above the format, so windowed and full-screen lists for one
// format stay apart.
std::uint64_t MultiSampleKey(D3DFORMAT format, bool windowed) {
    return (static_cast<std::uint64_t>(windowed) << 32) | format;
}

std::string HexText(std::uint32_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

} // namespace

// ---- Failures ----

void FailurePlan::Fail(const std::string& call, HRESULT result, int times) {
    entries_.push_back({call, result, times});
}

// A plan may name a method bare, as "Lock", which hits it on any interface, or qualified, as
// "IDirect3DIndexBuffer9::Lock", which hits that one alone. The first match gives the result and
// only its count goes down. Planned with times 2, a call fails twice: the count goes 2, 1, then 0,
// the entry is erased, and the third call gets S_OK_.
HRESULT FailurePlan::Check(const char* interfaceName, const char* method) {
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        const bool bare = entry->call == method;
        const bool qualified = entry->call == std::string(interfaceName) + "::" + method;
        if (!bare && !qualified) continue;
        // Copied out first because erasing the entry below invalidates the iterator.
        const HRESULT result = entry->result;
        if (entry->times != kAlways && --entry->times <= 0) entries_.erase(entry);
        return result;
    }
    return S_OK_;
}

// ---- Objects ----

FakeObjectBase::FakeObjectBase(const char* kind, FakeDevice9* device, D3DPOOL pool)
    : kind_(kind), label_(std::string(kind) + std::to_string(GetFakeD3D().NextId())),
      device_(device), pool_(pool) {}

FakeObjectBase::~FakeObjectBase() = default;

// Zero is final: a released object keeps its count at 0, and the attempt is recorded as an
// over-release.
std::uint32_t FakeObjectBase::AddReference() {
    if (references_ == 0) {
        // Reviving a released object is as wrong as releasing it again.
        GetFakeD3D().Objects.NoteOverRelease();
        return 0;
    }
    return ++references_;
}

// The cleanup hook runs once, on the step from 1 to 0. The object itself is not deleted here,
// which is what lets a further release reach the zero check and be recorded.
std::uint32_t FakeObjectBase::ReleaseReference() {
    if (references_ == 0) {
        GetFakeD3D().Objects.NoteOverRelease();
        return 0;
    }
    if (--references_ == 0) OnFinalRelease();
    return references_;
}

// Released objects stay in the list until they are purged, so the size of the list is not the
// number alive.
int ObjectTracker::Live() const {
    return static_cast<int>(std::count_if(objects_.begin(), objects_.end(),
                                          [](const auto& object) { return object->IsAlive(); }));
}

int ObjectTracker::LiveOf(const std::string& kind) const {
    return static_cast<int>(std::count_if(objects_.begin(), objects_.end(), [&](const auto& o) {
        // With a std::string on the left this compares the text of the kinds, not pointers.
        return o->IsAlive() && kind == o->Kind();
    }));
}

std::vector<std::string> ObjectTracker::LiveLabels() const {
    std::vector<std::string> labels;
    for (const auto& object : objects_) {
        if (object->IsAlive()) labels.push_back(object->Label());
    }
    return labels;
}

// Counts what still ties up the default pool of one device. Implicit surfaces are tested first,
// because their owner keeps them alive anyway: a default-pool texture with three levels counts as
// 1, and as 2 once a caller also holds one of its levels.
int ObjectTracker::LiveDefaultPool(const FakeDevice9* device) const {
    int live = 0;
    for (const auto& object : objects_) {
        if (!object->IsAlive() || object->Device() != device) continue;
        const auto* surface = dynamic_cast<const FakeSurface9*>(object.get());
        if (surface != nullptr && surface->IsImplicit()) {
            // A back buffer or a texture level: only a reference held outside its owner counts.
            if (surface->OutsideReferences() > 0) ++live;
        } else if (object->Pool() == D3DPOOL_DEFAULT) {
            ++live;
        }
    }
    return live;
}

// Takes ownership; pointers handed out elsewhere stay usable only until the object is purged.
void ObjectTracker::Add(std::unique_ptr<FakeObjectBase> object) {
    objects_.push_back(std::move(object));
}

// Destroys the dead objects, so raw pointers to them dangle afterwards. Live ones are kept, and
// their addresses do not change because only the owning pointers move within the vector.
void ObjectTracker::PurgeReleased() {
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [](const auto& object) { return !object->IsAlive(); }),
                   objects_.end());
}

// ---- Environment ----

FakeD3DEnvironment::FakeD3DEnvironment() : Caps(CapableCaps()) {}

// The entry holds for exactly this usage value. Usage flags combined with others form a different
// key and need an entry of their own.
void FakeD3DEnvironment::SetFormatSupported(std::uint32_t usage, D3DRESOURCETYPE type,
                                            D3DFORMAT format, bool supported) {
    formats_[FormatKey(usage, type, format)] = supported;
}

// Formats are supported unless the table says otherwise, so a test lists only the exceptions. The
// unknown format is refused before the table is read, whatever was set for it.
bool FakeD3DEnvironment::IsFormatSupported(std::uint32_t usage, D3DRESOURCETYPE type,
                                           D3DFORMAT format) const {
    if (format == D3DFMT_UNKNOWN) return false;
    const auto found = formats_.find(FormatKey(usage, type, format));
    return found == formats_.end() || found->second;
}

// Replaces the earlier list for this format and window mode rather than adding to it.
void FakeD3DEnvironment::SetMultiSampleTypes(D3DFORMAT format, bool windowed,
                                             std::vector<std::uint32_t> types) {
    multiSample_[MultiSampleKey(format, windowed)] = std::move(types);
}

// The opposite default to formats: with no list, nothing but "no multisampling" is supported, and
// that one needs no entry.
bool FakeD3DEnvironment::IsMultiSampleSupported(D3DFORMAT format, bool windowed,
                                                std::uint32_t type) const {
    if (type == D3DMULTISAMPLE_NONE) return true;
    const auto found = multiSample_.find(MultiSampleKey(format, windowed));
    if (found == multiSample_.end()) return false;
    return std::find(found->second.begin(), found->second.end(), type) != found->second.end();
}

void FakeD3DEnvironment::ResetTables() {
    formats_.clear();
    multiSample_.clear();
}

// The environment is built on the first call, so it is ready even for code that runs during static
// initialisation.
FakeD3DEnvironment& GetFakeD3D() {
    static FakeD3DEnvironment environment;
    return environment;
}

// Puts the shared state back to its starting values between uses. Objects that are still alive
// survive, so leaked references show up in the tracker even after a reset.
void ResetFakeD3D() {
    FakeD3DEnvironment& environment = GetFakeD3D();
    environment.Caps = CapableCaps();
    environment.Failures.Clear();
    environment.Journal = true;
    environment.ResetTables();
    // Forgotten before the purge, which may destroy the very device it points to.
    environment.SetLastDevice(nullptr);
    environment.Objects.PurgeReleased();
    environment.Objects.ResetCounts();
}

// Used both when the environment is built and when it is reset, so the two start from the same
// limits. It returns a fresh copy, so changing the environment's Caps does not alter this
// baseline.
D3DCAPS9 CapableCaps() {
    D3DCAPS9 caps;
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.Caps2 = D3DCAPS2_FULLSCREENGAMMA_ | D3DCAPS2_CANCALIBRATEGAMMA_;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE_ | D3DPRESENT_INTERVAL_IMMEDIATE_;
    caps.TextureCaps = D3DPTEXTURECAPS_ALPHA_ | D3DPTEXTURECAPS_VOLUMEMAP_;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxVolumeExtent = 256;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxStreams = 16;
    caps.MaxPointSize = 256.0f;
    caps.VertexShaderVersion = D3DVS_VERSION_(3, 0);
    caps.PixelShaderVersion = D3DPS_VERSION_(3, 0);
    return caps;
}

// Gives bytes per pixel, but bytes per 4x4 block for the DXT formats, so callers must pair it with
// IsBlockFormat. A format not listed gives 0, which leads to a pitch of 0 and makes the lock
// methods refuse it.
std::uint32_t FormatBytes(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8:
        case D3DFMT_L8:
        case D3DFMT_P8:
        case D3DFMT_A4L4:
        case D3DFMT_R3G3B2:
            return 1;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8R3G3B2:
        case D3DFMT_A8L8:
        case D3DFMT_A8P8:
        case D3DFMT_L16:
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D15S1:
        case D3DFMT_V8U8:
        case D3DFMT_L6V5U5:
        case D3DFMT_R16F:
        case D3DFMT_CxV8U8:
            return 2;
        case D3DFMT_R8G8B8:
            return 3;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8:
        case D3DFMT_A2B10G10R10:
        case D3DFMT_A2R10G10B10:
        case D3DFMT_G16R16:
        case D3DFMT_R32F:
        case D3DFMT_G16R16F:
        case D3DFMT_D32:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
        case D3DFMT_D24FS8:
        case D3DFMT_D32F_LOCKABLE:
        case D3DFMT_V16U16:
        case D3DFMT_Q8W8V8U8:
        case D3DFMT_X8L8V8U8:
        case D3DFMT_A2W10V10U10:
            return 4;
        case D3DFMT_A16B16G16R16:
        case D3DFMT_A16B16G16R16F:
        case D3DFMT_G32R32F:
        case D3DFMT_Q16W16V16U16:
        case D3DFMT_DXT1:
            return 8;
        case D3DFMT_A32B32G32R32F:
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            return 16;
        default:
            return 0;
    }
}

// Tells callers to count in blocks of four by four pixels instead of single pixels when they work
// out rows, columns and pitches.
bool IsBlockFormat(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 ||
           format == D3DFMT_DXT4 || format == D3DFMT_DXT5;
}

// Lists use separate vertices for each primitive while strips and fans share them: 4 triangles
// take 12 vertices as a list but 6 as a strip.
std::uint32_t VerticesOfPrimitives(D3DPRIMITIVETYPE type, std::uint32_t primitives) {
    switch (type) {
        case D3DPT_POINTLIST:
            return primitives;
        case D3DPT_LINELIST:
            return primitives * 2;
        case D3DPT_LINESTRIP:
            // Without the test for zero, an empty strip would claim one vertex, and below an empty
            // triangle strip would claim two.
            return primitives == 0 ? 0 : primitives + 1;
        case D3DPT_TRIANGLELIST:
            return primitives * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            return primitives == 0 ? 0 : primitives + 2;
        default:
            return 0;
    }
}

// ---- Buffers ----

template <class Interface, class Desc>
FakeBuffer<Interface, Desc>::FakeBuffer(const char* kind, FakeDevice9* device, const Desc& desc)
    : FakeObject<Interface>(kind, device, desc.Pool), desc_(desc), data_(desc.Size, 0) {}

// As in the other GetDevice methods here, the caller gets a reference of its own and has to
// release it.
template <class Interface, class Desc>
HRESULT FakeBuffer<Interface, Desc>::GetDevice(IDirect3DDevice9** device) {
    if (device == nullptr) return D3DERR_INVALIDCALL_;
    // The base class depends on a template parameter, so its members are found only through this.
    this->Device()->AddRef();
    *device = this->Device();
    return D3D_OK_;
}

template <class Interface, class Desc>
HRESULT FakeBuffer<Interface, Desc>::Lock(std::uint32_t offset, std::uint32_t size, void** data,
                                          std::uint32_t flags) {
    // One template serves both buffer kinds, so the name is picked at run time; it decides which
    // qualified failure plans apply.
    const char* name =
        desc_.Type == D3DRTYPE_VERTEXBUFFER ? "IDirect3DVertexBuffer9" : "IDirect3DIndexBuffer9";
    FakeDevice9* device = this->Device();
    // Written before any check, so refused locks appear in the journal too.
    if (device->Journaling()) {
        device->Note("Lock(" + this->Label() + ", " + std::to_string(offset) + ", " +
                     std::to_string(size) + ", " + HexText(flags) + ")");
    }
    if (data == nullptr || !this->IsAlive()) return D3DERR_INVALIDCALL_;
    *data = nullptr;
    const HRESULT planned = GetFakeD3D().Failures.Check(name, "Lock");
    if (FAILED_(planned)) return planned;
    // Discarding and appending are promises only a dynamic buffer can take.
    if ((flags & (D3DLOCK_DISCARD_ | D3DLOCK_NOOVERWRITE_)) && !(desc_.Usage & D3DUSAGE_DYNAMIC_)) {
        return D3DERR_INVALIDCALL_;
    }
    if (offset > desc_.Size) return D3DERR_INVALIDCALL_;
    // A size of 0 means the rest of the buffer: with 100 bytes and offset 60 it becomes 40. The
    // offset was checked just above, so the subtraction cannot wrap.
    if (size == 0) size = desc_.Size - offset;
    // Added in 64 bits, since a large offset and size could wrap round in 32 and pass. Offset 60
    // with size 50 gives 110 and is refused for a buffer of 100.
    if (static_cast<std::uint64_t>(offset) + size > desc_.Size) return D3DERR_INVALIDCALL_;
    // Locks are counted, so a buffer may be locked several times and needs as many unlocks.
    ++locks_;
    lastLockFlags_ = flags;
    *data = data_.data() + offset;
    return D3D_OK_;
}

template <class Interface, class Desc>
HRESULT FakeBuffer<Interface, Desc>::Unlock() {
    if (locks_ == 0 || !this->IsAlive()) return D3DERR_INVALIDCALL_;
    --locks_;
    return D3D_OK_;
}

template <class Interface, class Desc>
HRESULT FakeBuffer<Interface, Desc>::GetDesc(Desc* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL_;
    *desc = desc_;
    return D3D_OK_;
}

template <class Interface, class Desc>
void FakeBuffer<Interface, Desc>::OnFinalRelease() {
    // Swapping with an empty vector gives the memory back, where clear would usually keep the
    // capacity. Pointers from earlier locks end here.
    std::vector<std::uint8_t>().swap(data_);
    locks_ = 0;
}

// The member definitions are visible in this source file alone, so each pairing used elsewhere has
// to be instantiated here.
template class FakeBuffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
template class FakeBuffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

// ---- Surfaces ----

FakeSurface9::FakeSurface9(FakeDevice9* device, const D3DSURFACE_DESC& desc, bool implicit)
    : FakeObject<IDirect3DSurface9>("Surface", device, desc.Pool), desc_(desc),
      implicit_(implicit) {
    const std::uint32_t bytes = FormatBytes(desc.Format);
    // Block formats round the width up to whole blocks: a DXT1 surface 10 wide has 3 blocks of 8
    // bytes, a pitch of 24, while A8R8G8B8 of that width has 40.
    pitch_ = IsBlockFormat(desc.Format) ? (desc.Width + 3) / 4 * bytes : desc.Width * bytes;
}

HRESULT FakeSurface9::GetDevice(IDirect3DDevice9** device) {
    if (device == nullptr) return D3DERR_INVALIDCALL_;
    Device()->AddRef();
    *device = Device();
    return D3D_OK_;
}

HRESULT FakeSurface9::GetDesc(D3DSURFACE_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL_;
    *desc = desc_;
    return D3D_OK_;
}

// Maps a rectangle, or the whole surface when rect is null, to a pointer into the pixel store. The
// pitch returned is that of the full surface even for a small rectangle, so rows must be stepped
// by it.
HRESULT FakeSurface9::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags) {
    if (Device()->Journaling()) {
        Device()->Note("LockRect(" + Label() + ", " + HexText(flags) + ")");
    }
    const bool readOnly = (flags & D3DLOCK_READONLY_) != 0;
    if (locked == nullptr || !IsAlive()) return D3DERR_INVALIDCALL_;
    // A second lock is allowed only if it and the one already held are both read-only.
    if (locks_ > 0 && !(readOnly && readOnly_)) return D3DERR_INVALIDCALL_;
    // Asked after the checks above, so a call they refuse does not use up a planned failure; one
    // refused for its pitch or rectangle does.
    const HRESULT planned = GetFakeD3D().Failures.Check("IDirect3DSurface9", "LockRect");
    if (FAILED_(planned)) return planned;
    if (pitch_ == 0) return D3DERR_INVALIDCALL_; // a depth format that cannot be read
    RECT whole{0, 0, static_cast<std::int32_t>(desc_.Width),
               static_cast<std::int32_t>(desc_.Height)};
    const RECT area = rect != nullptr ? *rect : whole;
    // Empty and inverted rectangles are refused along with those reaching outside the surface, so
    // the offset below stays within the pixels.
    if (area.left < 0 || area.top < 0 || area.left >= area.right || area.top >= area.bottom ||
        area.right > whole.right || area.bottom > whole.bottom) {
        return D3DERR_INVALIDCALL_;
    }
    const bool blocks = IsBlockFormat(desc_.Format);
    // In block formats a position is turned into the block that holds it. For DXT1 with a pitch of
    // 24, left 4 and top 8 give row 2 and column 8, so the pointer is 2 * 24 + 8 = 56 bytes in.
    const std::uint32_t row = blocks ? area.top / 4 : area.top;
    const std::uint32_t column =
        blocks ? area.left / 4 * FormatBytes(desc_.Format) : area.left * FormatBytes(desc_.Format);
    locked->Pitch = static_cast<std::int32_t>(pitch_);
    locked->pBits = Pixels().data() + static_cast<std::size_t>(row) * pitch_ + column;
    ++locks_;
    readOnly_ = readOnly;
    return D3D_OK_;
}

HRESULT FakeSurface9::UnlockRect() {
    // A released surface is refused here as well, because its final release set the count to 0.
    if (locks_ == 0) return D3DERR_INVALIDCALL_;
    --locks_;
    return D3D_OK_;
}

// The memory is allocated and zeroed on first use, so surfaces that are never touched cost
// nothing. It is not resized afterwards, which keeps locked pointers valid until the final
// release. A dead surface gets no new memory and yields an empty vector.
std::vector<std::uint8_t>& FakeSurface9::Pixels() {
    const std::uint32_t rows = IsBlockFormat(desc_.Format) ? (desc_.Height + 3) / 4 : desc_.Height;
    if (pixels_.empty() && IsAlive()) pixels_.assign(static_cast<std::size_t>(rows) * pitch_, 0);
    return pixels_;
}

// For an implicit surface one reference belongs to the texture or swap chain that made it: a count
// of 3 means 2 held outside, and a count of 1 means none.
std::uint32_t FakeSurface9::OutsideReferences() const {
    if (!implicit_) return References();
    return References() > 1 ? References() - 1 : 0;
}

void FakeSurface9::OnFinalRelease() {
    std::vector<std::uint8_t>().swap(pixels_);
    locks_ = 0;
}

// ---- Volumes ----

FakeVolume9::FakeVolume9(FakeDevice9* device, const D3DVOLUME_DESC& desc)
    : FakeObject<IDirect3DVolume9>("Volume", device, desc.Pool), desc_(desc) {
    const std::uint32_t bytes = FormatBytes(desc.Format);
    const bool blocks = IsBlockFormat(desc.Format);
    rowPitch_ = blocks ? (desc.Width + 3) / 4 * bytes : desc.Width * bytes;
    // The bytes of one depth slice, with the height rounded up to blocks as the width is: DXT1 at
    // 16 by 8 has a row pitch of 32 and a slice pitch of 64.
    slicePitch_ = rowPitch_ * (blocks ? (desc.Height + 3) / 4 : desc.Height);
}

HRESULT FakeVolume9::GetDevice(IDirect3DDevice9** device) {
    if (device == nullptr) return D3DERR_INVALIDCALL_;
    Device()->AddRef();
    *device = Device();
    return D3D_OK_;
}

HRESULT FakeVolume9::GetDesc(D3DVOLUME_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL_;
    *desc = desc_;
    return D3D_OK_;
}

// Follows the same order of checks as the surface's LockRect, with depth added: a null box means
// the whole volume, and both pitches returned describe the full volume.
HRESULT FakeVolume9::LockBox(D3DLOCKED_BOX* locked, const D3DBOX* box, std::uint32_t flags) {
    if (Device()->Journaling()) Device()->Note("LockBox(" + Label() + ", " + HexText(flags) + ")");
    const bool readOnly = (flags & D3DLOCK_READONLY_) != 0;
    if (locked == nullptr || !IsAlive()) return D3DERR_INVALIDCALL_;
    if (locks_ > 0 && !(readOnly && readOnly_)) return D3DERR_INVALIDCALL_;
    const HRESULT planned = GetFakeD3D().Failures.Check("IDirect3DVolume9", "LockBox");
    if (FAILED_(planned)) return planned;
    if (rowPitch_ == 0) return D3DERR_INVALIDCALL_;
    D3DBOX whole;
    whole.Right = desc_.Width;
    whole.Bottom = desc_.Height;
    whole.Back = desc_.Depth;
    const D3DBOX area = box != nullptr ? *box : whole;
    if (area.Left >= area.Right || area.Top >= area.Bottom || area.Front >= area.Back ||
        area.Right > whole.Right || area.Bottom > whole.Bottom || area.Back > whole.Back) {
        return D3DERR_INVALIDCALL_;
    }
    const bool blocks = IsBlockFormat(desc_.Format);
    const std::uint32_t row = blocks ? area.Top / 4 : area.Top;
    const std::uint32_t column =
        blocks ? area.Left / 4 * FormatBytes(desc_.Format) : area.Left * FormatBytes(desc_.Format);
    locked->RowPitch = static_cast<std::int32_t>(rowPitch_);
    locked->SlicePitch = static_cast<std::int32_t>(slicePitch_);
    // Whole slices are skipped first, then rows, then columns. With a slice pitch of 64 and a row
    // pitch of 32, front 1 and row 1 start 96 bytes in.
    locked->pBits = Pixels().data() + static_cast<std::size_t>(area.Front) * slicePitch_ +
                    static_cast<std::size_t>(row) * rowPitch_ + column;
    ++locks_;
    readOnly_ = readOnly;
    return D3D_OK_;
}

HRESULT FakeVolume9::UnlockBox() {
    if (locks_ == 0) return D3DERR_INVALIDCALL_;
    --locks_;
    return D3D_OK_;
}

std::vector<std::uint8_t>& FakeVolume9::Pixels() {
    // Allocated on first use like a surface's pixels, but for all slices at once, so one pointer
    // can walk through the depth.
    if (pixels_.empty() && IsAlive()) {
        pixels_.assign(static_cast<std::size_t>(slicePitch_) * desc_.Depth, 0);
    }
    return pixels_;
}

void FakeVolume9::OnFinalRelease() {
    std::vector<std::uint8_t>().swap(pixels_);
    locks_ = 0;
}

// ---- Textures ----

FakeTexture9::FakeTexture9(FakeDevice9* device, const D3DSURFACE_DESC& top, std::uint32_t levels)
    : FakeObject<IDirect3DTexture9>("Texture", device, top.Pool) {
    // Each side halves per level and stops at 1: 8 by 2 with three levels gives 8x2, 4x1 and 2x1.
    // The level count is taken as given, and 0 would make a texture without levels.
    D3DSURFACE_DESC level = top;
    for (std::uint32_t i = 0; i < levels; ++i) {
        // Marked implicit, so that the texture's own reference is left out when outside references
        // are counted.
        levels_.push_back(MakeFake<FakeSurface9>(device, level, true));
        level.Width = std::max(1u, level.Width / 2);
        level.Height = std::max(1u, level.Height / 2);
    }
}

HRESULT FakeTexture9::GetDevice(IDirect3DDevice9** device) {
    if (device == nullptr) return D3DERR_INVALIDCALL_;
    Device()->AddRef();
    *device = Device();
    return D3D_OK_;
}

std::uint32_t FakeTexture9::GetLevelCount() {
    return static_cast<std::uint32_t>(levels_.size());
}

HRESULT FakeTexture9::GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL_;
    return levels_[level]->GetDesc(desc);
}

// The reference added is the caller's to release; the texture keeps its own until its final
// release.
HRESULT FakeTexture9::GetSurfaceLevel(std::uint32_t level, IDirect3DSurface9** surface) {
    if (surface == nullptr || level >= levels_.size() || !IsAlive()) return D3DERR_INVALIDCALL_;
    levels_[level]->AddRef();
    *surface = levels_[level];
    return D3D_OK_;
}

HRESULT FakeTexture9::LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                               std::uint32_t flags) {
    if (level >= levels_.size() || !IsAlive()) return D3DERR_INVALIDCALL_;
    // The surface does the rest, so the journal line carries the level's label and failure plans
    // match under IDirect3DSurface9, not under the texture's interface.
    return levels_[level]->LockRect(locked, rect, flags);
}

HRESULT FakeTexture9::UnlockRect(std::uint32_t level) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL_;
    return levels_[level]->UnlockRect();
}

// Drops only the texture's reference, so a level that a caller still holds stays alive. With the
// list emptied, later calls that name a level fail their range check.
void FakeTexture9::OnFinalRelease() {
    for (FakeSurface9* level : levels_)
        level->Release();
    levels_.clear();
}

namespace {

// A texture answers for its own interface only.
template <class Interface>
HRESULT AnswerInterface(Interface* self, const IID& own, const IID& asked, void** object) {
    if (object == nullptr) return E_INVALIDARG_;
    *object = nullptr;
    if (asked != own) return E_NOINTERFACE_;
    // A successful query counts as a new reference, which the caller must release.
    self->AddRef();
    *object = self;
    return S_OK_;
}

} // namespace

// The template argument is spelled out so that this is converted to the interface pointer before
// it is stored as a void pointer; the caller will read it back as that interface.
HRESULT FakeTexture9::QueryInterface(const IID& iid, void** object) {
    return AnswerInterface<IDirect3DTexture9>(this, IID_IDirect3DTexture9_, iid, object);
}

// Counts the levels down to a largest side of 1, halving with the same rounding as the textures:
// 256 gives 9, and 5 goes 5, 2, 1 and gives 3. Sides of 0 and 1 both give 1.
std::uint32_t FullMipChain(std::uint32_t largestSide) {
    std::uint32_t chain = 1;
    for (std::uint32_t side = largestSide; side > 1; side /= 2)
        ++chain;
    return chain;
}

// ---- Cube textures ----

FakeCubeTexture9::FakeCubeTexture9(FakeDevice9* device, const D3DSURFACE_DESC& top,
                                   std::uint32_t levels)
    : FakeObject<IDirect3DCubeTexture9>("CubeTexture", device, top.Pool) {
    D3DSURFACE_DESC level = top;
    for (std::uint32_t i = 0; i < levels; ++i) {
        // The six faces of a level are stored side by side before the next level begins; Face
        // depends on this order.
        for (int face = 0; face < 6; ++face)
            faces_.push_back(MakeFake<FakeSurface9>(device, level, true));
        level.Width = std::max(1u, level.Width / 2);
        // Faces are square, so the height follows the width from the second level on.
        level.Height = level.Width;
    }
}

HRESULT FakeCubeTexture9::GetDevice(IDirect3DDevice9** device) {
    if (device == nullptr) return D3DERR_INVALIDCALL_;
    Device()->AddRef();
    *device = Device();
    return D3D_OK_;
}

std::uint32_t FakeCubeTexture9::GetLevelCount() {
    return static_cast<std::uint32_t>(faces_.size() / 6);
}

// The one place that turns face and level into an index, and the range check for the methods
// below: face 2 of level 1 is entry 8. Null means out of range.
FakeSurface9* FakeCubeTexture9::Face(std::uint32_t face, std::uint32_t level) const {
    if (face >= 6 || level >= faces_.size() / 6) return nullptr;
    return faces_[level * 6 + face];
}

HRESULT FakeCubeTexture9::GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) {
    // The faces of a level share one description, so face 0 answers for all six.
    FakeSurface9* surface = Face(0, level);
    return surface != nullptr ? surface->GetDesc(desc) : D3DERR_INVALIDCALL_;
}

HRESULT FakeCubeTexture9::GetCubeMapSurface(D3DCUBEMAP_FACES face, std::uint32_t level,
                                            IDirect3DSurface9** surface) {
    FakeSurface9* found = Face(face, level);
    if (surface == nullptr || found == nullptr || !IsAlive()) return D3DERR_INVALIDCALL_;
    found->AddRef();
    *surface = found;
    return D3D_OK_;
}

HRESULT FakeCubeTexture9::LockRect(D3DCUBEMAP_FACES face, std::uint32_t level,
                                   D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags) {
    FakeSurface9* found = Face(face, level);
    if (found == nullptr || !IsAlive()) return D3DERR_INVALIDCALL_;
    return found->LockRect(locked, rect, flags);
}

HRESULT FakeCubeTexture9::UnlockRect(D3DCUBEMAP_FACES face, std::uint32_t level) {
    FakeSurface9* found = Face(face, level);
    return found != nullptr ? found->UnlockRect() : D3DERR_INVALIDCALL_;
}

HRESULT FakeCubeTexture9::QueryInterface(const IID& iid, void** object) {
    return AnswerInterface<IDirect3DCubeTexture9>(this, IID_IDirect3DCubeTexture9_, iid, object);
}

// Releases all faces of all levels; after the clear, Face finds no levels and returns null.
void FakeCubeTexture9::OnFinalRelease() {
    for (FakeSurface9* face : faces_)
        face->Release();
    faces_.clear();
}

// ---- Volume textures ----

FakeVolumeTexture9::FakeVolumeTexture9(FakeDevice9* device, const D3DVOLUME_DESC& top,
                                       std::uint32_t levels)
    : FakeObject<IDirect3DVolumeTexture9>("VolumeTexture", device, top.Pool) {
    D3DVOLUME_DESC level = top;
    // Depth halves along with the other sides, each stopping at 1: 8x4x2 is followed by 4x2x1 and
    // then 2x1x1.
    for (std::uint32_t i = 0; i < levels; ++i) {
        levels_.push_back(MakeFake<FakeVolume9>(device, level));
        level.Width = std::max(1u, level.Width / 2);
        level.Height = std::max(1u, level.Height / 2);
        level.Depth = std::max(1u, level.Depth / 2);
    }
}

HRESULT FakeVolumeTexture9::GetDevice(IDirect3DDevice9** device) {
    if (device == nullptr) return D3DERR_INVALIDCALL_;
    Device()->AddRef();
    *device = Device();
    return D3D_OK_;
}

std::uint32_t FakeVolumeTexture9::GetLevelCount() {
    return static_cast<std::uint32_t>(levels_.size());
}

HRESULT FakeVolumeTexture9::GetLevelDesc(std::uint32_t level, D3DVOLUME_DESC* desc) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL_;
    return levels_[level]->GetDesc(desc);
}

HRESULT FakeVolumeTexture9::GetVolumeLevel(std::uint32_t level, IDirect3DVolume9** volume) {
    if (volume == nullptr || level >= levels_.size() || !IsAlive()) return D3DERR_INVALIDCALL_;
    levels_[level]->AddRef();
    *volume = levels_[level];
    return D3D_OK_;
}

HRESULT FakeVolumeTexture9::LockBox(std::uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box,
                                    std::uint32_t flags) {
    if (level >= levels_.size() || !IsAlive()) return D3DERR_INVALIDCALL_;
    // The volume writes the journal line and asks the plan under IDirect3DVolume9, so a plan for
    // LockBox hits levels reached either way.
    return levels_[level]->LockBox(locked, box, flags);
}

HRESULT FakeVolumeTexture9::UnlockBox(std::uint32_t level) {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL_;
    return levels_[level]->UnlockBox();
}

HRESULT FakeVolumeTexture9::QueryInterface(const IID& iid, void** object) {
    return AnswerInterface<IDirect3DVolumeTexture9>(this, IID_IDirect3DVolumeTexture9_, iid,
                                                    object);
}

// A volume that a caller still holds outlives the texture, since only the texture's own reference
// goes.
void FakeVolumeTexture9::OnFinalRelease() {
    for (FakeVolume9* level : levels_)
        level->Release();
    levels_.clear();
}

// ---- Swap chains ----

FakeSwapChain9::FakeSwapChain9(FakeDevice9* device, const D3DPRESENT_PARAMETERS& parameters)
    : FakeObject<IDirect3DSwapChain9>("SwapChain", device, D3DPOOL_DEFAULT),
      parameters_(parameters) {
    // The sizes are used as they stand, so they must be settled beforehand: a width or height of 0
    // gives a back buffer that cannot be locked.
    D3DSURFACE_DESC desc;
    desc.Format = parameters.BackBufferFormat;
    desc.Usage = D3DUSAGE_RENDERTARGET_;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.MultiSampleType = parameters.MultiSampleType;
    desc.Width = parameters.BackBufferWidth;
    desc.Height = parameters.BackBufferHeight;
    backBuffer_ = MakeFake<FakeSurface9>(device, desc, true);
}

HRESULT FakeSwapChain9::Present(const RECT*, const RECT*, HWND, const void*, std::uint32_t flags) {
    if (Device()->Journaling()) Device()->Note("Present(" + Label() + ", " + HexText(flags) + ")");
    if (!IsAlive()) return D3DERR_INVALIDCALL_;
    // A lost device answers before the plan is asked, so planned Present failures are not used up
    // while it is lost.
    if (Device()->IsLost()) return D3DERR_DEVICELOST_;
    return GetFakeD3D().Failures.Check("IDirect3DSwapChain9", "Present");
}

HRESULT FakeSwapChain9::GetBackBuffer(std::uint32_t index, D3DBACKBUFFER_TYPE,
                                      IDirect3DSurface9** surface) {
    if (surface == nullptr) return D3DERR_INVALIDCALL_;
    *surface = nullptr;
    // There is a single back buffer, so index 0 is the only one accepted.
    if (index != 0 || !IsAlive()) return D3DERR_INVALIDCALL_;
    const HRESULT planned = GetFakeD3D().Failures.Check("IDirect3DSwapChain9", "GetBackBuffer");
    if (FAILED_(planned)) return planned;
    backBuffer_->AddRef();
    *surface = backBuffer_;
    return D3D_OK_;
}

HRESULT FakeSwapChain9::GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) {
    if (parameters == nullptr) return D3DERR_INVALIDCALL_;
    *parameters = parameters_;
    return D3D_OK_;
}

void FakeSwapChain9::OnFinalRelease() {
    // The pointer is left set; GetBackBuffer checks that the chain is alive before using it.
    backBuffer_->Release();
}

// ---- Declarations ----

FakeVertexDeclaration9::FakeVertexDeclaration9(FakeDevice9* device,
                                               std::vector<D3DVERTEXELEMENT9> elements)
    : FakeObject<IDirect3DVertexDeclaration9>("Declaration", device, D3DPOOL_MANAGED),
      elements_(std::move(elements)) {}

// Meant to be called twice: with null elements it reports the number of entries, then with an
// array it fills them in. For 5 entries a count of 4 is refused and nothing is copied, while 8 is
// accepted and set to 5.
HRESULT FakeVertexDeclaration9::GetDeclaration(D3DVERTEXELEMENT9* elements, std::uint32_t* count) {
    if (count == nullptr) return D3DERR_INVALIDCALL_;
    if (elements == nullptr) {
        *count = static_cast<std::uint32_t>(elements_.size());
        return D3D_OK_;
    }
    if (*count < elements_.size()) return D3DERR_INVALIDCALL_;
    std::copy(elements_.begin(), elements_.end(), elements);
    *count = static_cast<std::uint32_t>(elements_.size());
    return D3D_OK_;
}

} // namespace platform
