/*
 * Moves pixels between image files in memory, Direct3D 9 surfaces and volumes, and plain memory of
 * the caller. A file is decoded into an Image and a surface or volume is locked; either is then
 * described by a Texels view, and Convert copies, scales and colour-keys from one view to another.
 * Saving runs the other way: locked texels are gathered into an Image, encoded into bytes and
 * copied into an ID3DXBuffer. The public functions write a line to the journal shared through
 * GetFakeD3DX before they touch a surface, texture or volume, so refused calls appear there too.
 * Palette arguments are ignored.
 */
#include <algorithm>
#include <cstring>
#include <sstream>

#include "Platform/D3DX9/D3DX9Tex.h"
#include "Platform/D3DX9/FakeD3DX9.h"
#include "Platform/D3DX9/ImageFile.h"
#include "Platform/D3DX9/ImagePixels.h"
#include "Platform/Direct3D9/CallText.h"

namespace platform {
namespace {

using image::Image;
using image::Rect;

// A further value for "the image's own size" beside 0 and D3DX_DEFAULT_. SizeOr treats the three
// alike, with no rounding to powers of two.
constexpr std::uint32_t kDefaultNonPow2 = 0xFFFFFFFEu;

void Journal(const std::string& line) {
    GetFakeD3DX().ImageCalls.push_back(line);
}

// A null rectangle prints as "all" because AreaOf reads null as the whole surface.
std::string RectText(const RECT* rect) {
    if (rect == nullptr) return "all";
    std::ostringstream text;
    text << '[' << rect->left << ',' << rect->top << ',' << rect->right << ',' << rect->bottom
         << ']';
    return text.str();
}

// What a call found in the file: " -> 64x64x1 mips 1 format 21" or the failure.
std::string Outcome(HRESULT result, const Image& picture) {
    // The picture is read only on success; after a failure its fields may be unset, so just the
    // code is printed, as in " -> 0x88760b59".
    std::ostringstream text;
    if (FAILED_(result)) {
        text << " -> 0x" << std::hex << static_cast<std::uint32_t>(result);
    } else {
        text << " -> " << picture.Info.Width << 'x' << picture.Info.Height << 'x'
             << picture.Info.Depth << " mips " << picture.Info.MipLevels << " format "
             << picture.Info.Format;
    }
    return text.str();
}

std::string BoxText(const D3DBOX* box) {
    if (box == nullptr) return "all";
    std::ostringstream text;
    text << '[' << box->Left << ',' << box->Top << ',' << box->Front << ',' << box->Right << ','
         << box->Bottom << ',' << box->Back << ']';
    return text.str();
}

// The rectangle, or the whole of a width x height area; false when it is empty or reaches
// outside.
bool AreaOf(const RECT* rect, std::uint32_t width, std::uint32_t height, Rect& area) {
    // Even the whole area is refused when a side is 0, so the conversion code can count on at
    // least one texel.
    if (rect == nullptr) {
        area = Rect{0, 0, width, height};
        return width > 0 && height > 0;
    }
    // The signs are tested before the casts: with left >= 0 and left < right, right is above 0 and
    // survives the cast to unsigned. Right and bottom are exclusive, so on a 64 wide surface right
    // = 64 is accepted and 65 refused.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<std::uint32_t>(rect->right) > width ||
        static_cast<std::uint32_t>(rect->bottom) > height) {
        return false;
    }
    area = Rect{static_cast<std::uint32_t>(rect->left), static_cast<std::uint32_t>(rect->top),
                static_cast<std::uint32_t>(rect->right), static_cast<std::uint32_t>(rect->bottom)};
    return true;
}

// Texels in memory: where the area's first texel is found by rows of the pitch.
struct Texels {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    std::uint8_t* Bits = nullptr; // texel (0, 0)
    // Bytes from one row to the next, or from one row of 4x4 blocks to the next in a
    // block-compressed format. Bits stays at the surface's origin even when Area starts further
    // in; Convert adds the offset.
    std::uint32_t Pitch = 0;
    Rect Area;
};

// Converts the source area into the destination area: a plain copy of the rows for the same
// format and size, else through ARGB with the filter.
HRESULT Convert(const Texels& to, const Texels& from, std::uint32_t filter, D3DCOLOR colorKey) {
    const bool blocks = image::IsBlockCompressed(from.Format);
    // Block-compressed texels can be moved only as whole 4x4 blocks, so a plain copy also needs
    // both areas to start on a block corner. A start at (8, 4) qualifies; one at (2, 0) goes
    // through ARGB instead.
    const bool sameShape = to.Format == from.Format && to.Area.Width() == from.Area.Width() &&
                           to.Area.Height() == from.Area.Height() &&
                           (!blocks || (from.Area.Left % 4 == 0 && from.Area.Top % 4 == 0 &&
                                        to.Area.Left % 4 == 0 && to.Area.Top % 4 == 0));
    // Key 0 means no colour key. With a key each texel has to be looked at, so the rows cannot be
    // copied as they are. The filter plays no part in a plain copy.
    if (sameShape && colorKey == 0) {
        const std::uint64_t rowBytes = image::RowBytes(from.Format, from.Area.Width());
        const std::uint32_t rows = image::RowCount(from.Format, from.Area.Height());
        const std::uint64_t fromColumn = image::RowBytes(from.Format, from.Area.Left);
        const std::uint64_t toColumn = image::RowBytes(to.Format, to.Area.Left);
        // Rows are counted in blocks for compressed formats: an area with Top 8 starts at block
        // row 2, and the pitch then steps over one row of blocks.
        const std::uint32_t fromRow = blocks ? from.Area.Top / 4 : from.Area.Top;
        const std::uint32_t toRow = blocks ? to.Area.Top / 4 : to.Area.Top;
        for (std::uint32_t y = 0; y < rows; ++y) {
            // Only the area's bytes of each row are written; the rest of the pitch stays as it
            // was. memmove keeps the copy defined even if the two rows overlap, which caller
            // memory could bring about.
            std::memmove(to.Bits + static_cast<std::size_t>(toRow + y) * to.Pitch + toColumn,
                         from.Bits + static_cast<std::size_t>(fromRow + y) * from.Pitch +
                             fromColumn,
                         rowBytes);
        }
        return D3D_OK_;
    }
    // Tested only after the plain copy, so a format that cannot be turned into ARGB can still be
    // copied to an area of its own format and size.
    if (!image::CanRead(from.Format) || !image::CanWrite(to.Format)) return D3DERR_INVALIDCALL_;
    std::vector<std::uint32_t> argb =
        image::ReadARGB(from.Format, from.Bits, from.Pitch, from.Area);
    if (colorKey != 0) {
        for (std::uint32_t& texel : argb) {
            // Alpha is forced to FF on both sides, so only red, green and blue decide: key
            // 0xFFFF00FF also removes texel 0x80FF00FF. This happens before scaling, so that the
            // key colour is not blended into its neighbours.
            if ((texel | 0xFF000000u) == (colorKey | 0xFF000000u)) texel = 0;
        }
    }
    argb = image::Scale(argb, from.Area.Width(), from.Area.Height(), to.Area.Width(),
                        to.Area.Height(), image::FilterOf(filter));
    const std::uint64_t column = image::RowBytes(to.Format, to.Area.Left);
    image::WriteARGB(to.Format, to.Bits + static_cast<std::size_t>(to.Area.Top) * to.Pitch + column,
                     to.Pitch, to.Area.Width(), to.Area.Height(), argb.data());
    return D3D_OK_;
}

// A surface locked whole for the time of a conversion.
class SurfaceLock {
public:
    SurfaceLock(IDirect3DSurface9* surface, std::uint32_t flags) : surface_(surface) {
        // An early return leaves result_ at its initial D3DERR_INVALIDCALL_ and bits_ null, so
        // Result() reports a failure and the destructor unlocks nothing.
        if (surface == nullptr || FAILED_(surface->GetDesc(&desc_))) return;
        D3DLOCKED_RECT locked;
        // A null rectangle locks the whole surface, so the bits point at texel (0, 0) and areas
        // can be given in surface coordinates.
        result_ = surface->LockRect(&locked, nullptr, flags);
        if (SUCCEEDED_(result_)) {
            bits_ = static_cast<std::uint8_t*>(locked.pBits);
            pitch_ = static_cast<std::uint32_t>(locked.Pitch);
        }
    }
    // Unlocks on every way out of the owner's scope, so callers can return early after a refused
    // area or a failed conversion.
    ~SurfaceLock() {
        if (bits_ != nullptr) surface_->UnlockRect();
    }
    // A copy would unlock the same surface a second time.
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;

    // To be checked first: Desc() and At() describe usable texels only when this succeeds.
    HRESULT Result() const { return bits_ != nullptr ? D3D_OK_ : result_; }
    const D3DSURFACE_DESC& Desc() const { return desc_; }
    Texels At(const Rect& area) const { return Texels{desc_.Format, bits_, pitch_, area}; }

private:
    // Not owned: no reference is added, so the caller must keep the surface alive as long as the
    // lock.
    IDirect3DSurface9* surface_;
    D3DSURFACE_DESC desc_;
    HRESULT result_ = D3DERR_INVALIDCALL_;
    std::uint8_t* bits_ = nullptr;
    std::uint32_t pitch_ = 0;
};

// The common last step of the surface loads: locks the destination, checks its rectangle and
// converts into it. The source view must stay valid throughout, which means its surface stays
// locked or its Image stays alive.
HRESULT LoadSurface(IDirect3DSurface9* destination, const RECT* destinationRect,
                    const Texels& source, std::uint32_t filter, D3DCOLOR colorKey) {
    // Flags 0 ask for an ordinary lock that keeps the old contents, since a rectangle may cover
    // only part of the surface and the texels around it must survive.
    SurfaceLock target(destination, 0);
    if (FAILED_(target.Result())) return target.Result();
    Rect area;
    // The size comes from the lock's description, so the area can be checked only after locking.
    if (!AreaOf(destinationRect, target.Desc().Width, target.Desc().Height, area)) {
        return D3DERR_INVALIDCALL_;
    }
    return Convert(target.At(area), source, filter, colorKey);
}

// A view of one slice of a decoded level, with the whole level as its area. It points into the
// picture's own bytes, so it must not outlive the picture or a resize of its surfaces.
Texels SurfaceTexels(const Image& picture, std::uint32_t face, std::uint32_t level,
                     std::uint32_t slice) {
    const image::Surface& surface = picture.At(face, level);
    // Texels serves for reading and writing alike, hence the const_cast. ReadSurface does write
    // through this view, into a picture of its own that is not const; the loads only read through
    // it.
    auto* bits = const_cast<std::uint8_t*>(surface.Bytes.data()) +
                 static_cast<std::size_t>(slice) * surface.SlicePitch;
    // The format is picture.Texels, the layout of the decoded bytes, and not Info.Format, which is
    // what gets reported to callers.
    return Texels{picture.Texels, bits, surface.RowPitch,
                  Rect{0, 0, surface.Width, surface.Height}};
}

std::uint32_t SizeOr(std::uint32_t asked, std::uint32_t own) {
    return asked == 0 || asked == D3DX_DEFAULT_ || asked == kDefaultNonPow2 ? own : asked;
}

// Direct3D takes a level count of 0 as the full chain, so D3DX_DEFAULT_ becomes 0 and an asked 0
// passes through. A 64x64 texture then gets 7 levels: 64, 32, 16, 8, 4, 2 and 1.
std::uint32_t LevelsOr(std::uint32_t asked, std::uint32_t own) {
    if (asked == D3DX_FROM_FILE_) return own;
    return asked == D3DX_DEFAULT_ ? 0 : asked;
}

// Both D3DFMT_UNKNOWN and D3DX_DEFAULT_ choose the format of the decoded texels, so that an
// unscaled load without a colour key ends in Convert's plain copy.
D3DFORMAT FormatOr(D3DFORMAT asked, const Image& picture) {
    return asked == D3DFMT_UNKNOWN || asked == static_cast<D3DFORMAT>(D3DX_DEFAULT_)
               ? picture.Texels
               : asked;
}

HRESULT DecodeFile(const void* data, std::uint32_t bytes, Image& picture) {
    if (data == nullptr || bytes == 0) return D3DERR_INVALIDCALL_;
    // D3DXGetImageInfoFromFileInMemory passes true here and uses only picture.Info; the callers of
    // this function need the surfaces as well, so they pass false.
    return image::Decode(static_cast<const std::uint8_t*>(data), bytes, false, picture);
}

// The common journal text of the three texture creations. It holds the arguments as the caller
// gave them, before defaults are replaced by the image's values.
std::string CreationText(const char* call, std::uint32_t bytes, std::uint32_t width,
                         std::uint32_t height, std::uint32_t mips, std::uint32_t usage,
                         D3DFORMAT format, D3DPOOL pool, std::uint32_t filter,
                         std::uint32_t mipFilter, D3DCOLOR colorKey) {
    return CallText(call, bytes, width, height, mips, Hex{usage}, format, pool, Hex{filter},
                    Hex{mipFilter}, Hex{colorKey});
}

// Fills the levels of a plain or cube texture: the file's levels, then the rest made from the
// level above with the mip filter (none: left empty).
template <class GetSurface>
HRESULT FillLevels(std::uint32_t levels, const Image& picture, std::uint32_t face,
                   std::uint32_t filter, std::uint32_t mipFilter, D3DCOLOR colorKey,
                   GetSurface getSurface) {
    // The levels must go upwards, since a made level reads the one before it. With 3 levels in the
    // file and 5 in the texture, 0 to 2 come from the file, 3 is made from 2, and 4 from 3.
    for (std::uint32_t level = 0; level < levels; ++level) {
        // getSurface hands over a reference that is released below; null stands for a level that
        // could not be had.
        IDirect3DSurface9* surface = getSurface(level);
        if (surface == nullptr) return D3DERR_INVALIDCALL_;
        HRESULT result = D3D_OK_;
        // The file's level is scaled with the filter when the texture was created in another size
        // than the image.
        if (level < picture.Info.MipLevels) {
            result = LoadSurface(surface, nullptr, SurfaceTexels(picture, face, level, 0), filter,
                                 colorKey);
        } else if (image::FilterOf(mipFilter) != image::Filter::None) {
            // Relies on the picture having at least one level, so that level is 1 or more here.
            IDirect3DSurface9* above = getSurface(level - 1);
            // Going through the public function adds a journal line for each made level. The key
            // is 0 because key texels were already cleared when the file's levels were loaded.
            result = D3DXLoadSurfaceFromSurface(surface, nullptr, nullptr, above, nullptr, nullptr,
                                                mipFilter, 0);
            above->Release();
        }
        // Released before the result is looked at, so a failed level leaves no reference behind.
        surface->Release();
        if (FAILED_(result)) return result;
    }
    return D3D_OK_;
}

// Callers get the file's own sizes and format, not those of the texture made from it. The pointer
// is optional.
void Fill(D3DXIMAGE_INFO* info, const Image& picture) {
    if (info != nullptr) *info = picture.Info;
}

// The whole texture (DDS) or its first surface as an image of the texture's format.
HRESULT ReadSurface(IDirect3DSurface9* surface, const RECT* rect, Image& picture) {
    // The lock lasts until the function returns, so the texels are still mapped while Convert
    // copies them into the picture.
    SurfaceLock source(surface, D3DLOCK_READONLY_);
    if (FAILED_(source.Result())) return source.Result();
    Rect area;
    if (!AreaOf(rect, source.Desc().Width, source.Desc().Height, area)) return D3DERR_INVALIDCALL_;
    // The picture takes the size of the rectangle, not of the surface: [8,8,24,16] gives 16x8 with
    // one level.
    picture.Info.Width = area.Width();
    picture.Info.Height = area.Height();
    picture.Info.Depth = 1;
    picture.Info.MipLevels = 1;
    picture.Info.Format = source.Desc().Format;
    picture.Texels = source.Desc().Format;
    picture.Surfaces.resize(1);
    if (!image::MakeSurface(picture.Texels, area.Width(), area.Height(), 1, picture.Surfaces[0])) {
        return D3DERR_INVALIDCALL_;
    }
    // Format and size are equal and the key is 0, so this is normally Convert's plain copy. Only a
    // compressed rectangle that starts off a block corner takes the way through ARGB, and then the
    // format must be both readable and writable.
    return Convert(SurfaceTexels(picture, 0, 0, 0), source.At(area), D3DX_FILTER_NONE_, 0);
}

// Copies one level with all its slices and hands back the format separately, because an
// image::Surface is given to ReadTexture without its Image.
HRESULT ReadVolume(IDirect3DVolume9* volume, image::Surface& surface, D3DFORMAT& format) {
    D3DVOLUME_DESC desc;
    volume->GetDesc(&desc);
    D3DLOCKED_BOX locked;
    const HRESULT result = volume->LockBox(&locked, nullptr, D3DLOCK_READONLY_);
    if (FAILED_(result)) return result;
    format = desc.Format;
    if (image::MakeSurface(desc.Format, desc.Width, desc.Height, desc.Depth, surface)) {
        for (std::uint32_t z = 0; z < desc.Depth; ++z) {
            for (std::uint32_t y = 0; y < image::RowCount(desc.Format, desc.Height); ++y) {
                // Rows are copied one at a time because the lock's row and slice pitches may be
                // wider than those of the packed surface.
                std::memcpy(surface.Bytes.data() + z * surface.SlicePitch + y * surface.RowPitch,
                            static_cast<std::uint8_t*>(locked.pBits) +
                                static_cast<std::size_t>(z) * locked.SlicePitch +
                                static_cast<std::size_t>(y) * locked.RowPitch,
                            surface.RowPitch);
            }
        }
    }
    volume->UnlockBox();
    return D3D_OK_;
}

// Finds out the kind of texture by asking for each interface in turn. With allSurfaces every level
// and face is gathered, otherwise only level 0 of face 0.
HRESULT ReadTexture(IDirect3DBaseTexture9* texture, bool allSurfaces, Image& picture) {
    if (texture == nullptr) return D3DERR_INVALIDCALL_;
    const std::uint32_t levels = allSurfaces ? texture->GetLevelCount() : 1;
    void* asked = nullptr;
    // A successful query adds a reference, which each branch releases after its loop.
    if (SUCCEEDED_(texture->QueryInterface(IID_IDirect3DTexture9_, &asked))) {
        auto* plain = static_cast<IDirect3DTexture9*>(asked);
        HRESULT result = D3D_OK_;
        for (std::uint32_t level = 0; level < levels && SUCCEEDED_(result); ++level) {
            IDirect3DSurface9* surface = nullptr;
            result = plain->GetSurfaceLevel(level, &surface);
            Image one;
            if (SUCCEEDED_(result)) result = ReadSurface(surface, nullptr, one);
            // Released whether or not the reading worked; the pointer stays null when the level
            // could not be had.
            if (surface != nullptr) surface->Release();
            if (SUCCEEDED_(result)) {
                // The first level brings the whole Image with its size and format; later ones add
                // only their surface.
                if (level == 0)
                    picture = one;
                else
                    picture.Surfaces.push_back(std::move(one.Surfaces[0]));
            }
        }
        plain->Release();
        // ReadSurface set the count to 1 for its single surface, so the real count is written
        // after the loop.
        picture.Info.MipLevels = levels;
        return result;
    }
    if (SUCCEEDED_(texture->QueryInterface(IID_IDirect3DCubeTexture9_, &asked))) {
        auto* cube = static_cast<IDirect3DCubeTexture9*>(asked);
        const std::uint32_t faces = allSurfaces ? 6 : 1;
        HRESULT result = D3D_OK_;
        for (std::uint32_t face = 0; face < faces && SUCCEEDED_(result); ++face) {
            // Surfaces are stored face by face, each with its full chain, which is also the order
            // of a DDS cube map. With 3 levels, level 1 of face 2 lands at index 2 * 3 + 1 = 7.
            for (std::uint32_t level = 0; level < levels && SUCCEEDED_(result); ++level) {
                IDirect3DSurface9* surface = nullptr;
                result =
                    cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level, &surface);
                Image one;
                if (SUCCEEDED_(result)) result = ReadSurface(surface, nullptr, one);
                if (surface != nullptr) surface->Release();
                if (SUCCEEDED_(result)) {
                    if (face == 0 && level == 0)
                        picture = one;
                    else
                        picture.Surfaces.push_back(std::move(one.Surfaces[0]));
                }
            }
        }
        cube->Release();
        picture.Info.MipLevels = levels;
        picture.Faces = faces;
        // A single face is left as an ordinary 2D picture, so that the flat image formats can hold
        // it.
        if (allSurfaces) picture.Info.ResourceType = D3DRTYPE_CUBETEXTURE;
        return result;
    }
    if (SUCCEEDED_(texture->QueryInterface(IID_IDirect3DVolumeTexture9_, &asked))) {
        auto* volume = static_cast<IDirect3DVolumeTexture9*>(asked);
        HRESULT result = D3D_OK_;
        for (std::uint32_t level = 0; level < levels && SUCCEEDED_(result); ++level) {
            IDirect3DVolume9* slices = nullptr;
            result = volume->GetVolumeLevel(level, &slices);
            image::Surface surface;
            // The format goes straight into picture.Texels, from where level 0 also copies it to
            // Info.
            if (SUCCEEDED_(result)) result = ReadVolume(slices, surface, picture.Texels);
            if (slices != nullptr) slices->Release();
            if (SUCCEEDED_(result)) {
                if (level == 0) {
                    picture.Info.Width = surface.Width;
                    picture.Info.Height = surface.Height;
                    // For the flat formats the picture is described with depth 1, although its
                    // surface still carries the level's slices, slice 0 first.
                    picture.Info.Depth = allSurfaces ? surface.Depth : 1;
                    picture.Info.Format = picture.Texels;
                }
                picture.Surfaces.push_back(std::move(surface));
            }
        }
        volume->Release();
        picture.Info.MipLevels = levels;
        if (allSurfaces) picture.Info.ResourceType = D3DRTYPE_VOLUMETEXTURE;
        return result;
    }
    return D3DERR_INVALIDCALL_;
}

// Runs after the texels have been read, so a surface that cannot be locked reports that error even
// when the file format is not supported either.
HRESULT Encode(D3DXIMAGE_FILEFORMAT format, const Image& picture, std::vector<std::uint8_t>& file) {
    switch (format) {
        case D3DXIFF_BMP:
        case D3DXIFF_DIB:
            return image::EncodeBmp(picture, file);
        case D3DXIFF_DDS:
            return image::EncodeDds(picture, file);
        case D3DXIFF_PNG:
            return image::EncodePng(picture, file);
        case D3DXIFF_JPG:
            return image::EncodeJpeg(picture, file);
        default:
            return D3DERR_NOTAVAILABLE_; // TGA, PPM, HDR and PFM are not written here
    }
}

// On success the caller owns the new buffer and has to release it.
HRESULT ToBuffer(const std::vector<std::uint8_t>& file, ID3DXBuffer** buffer) {
    const HRESULT result = D3DXCreateBuffer(static_cast<std::uint32_t>(file.size()), buffer);
    if (FAILED_(result)) return result;
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (!file.empty()) std::memcpy((*buffer)->GetBufferPointer(), file.data(), file.size());
    return D3D_OK_;
}

} // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, std::uint32_t bytes,
                                         D3DXIMAGE_INFO* info) {
    Image picture;
    const HRESULT result =
        data == nullptr || bytes == 0 || info == nullptr
            ? D3DERR_INVALIDCALL_
            : image::Decode(static_cast<const std::uint8_t*>(data), bytes, true, picture);
    // After a failure the caller's structure keeps its old contents.
    if (SUCCEEDED_(result)) *info = picture.Info;
    Journal(CallText("D3DXGetImageInfoFromFileInMemory", bytes) + Outcome(result, picture));
    return result;
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data,
                                            std::uint32_t bytes, std::uint32_t width,
                                            std::uint32_t height, std::uint32_t mipLevels,
                                            std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                            std::uint32_t filter, std::uint32_t mipFilter,
                                            D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
                                            PALETTEENTRY*, IDirect3DTexture9** texture) {
    Image picture;
    // Null arguments are refused before decoding, but still reach the journal as a failure.
    HRESULT result = device == nullptr || texture == nullptr ? D3DERR_INVALIDCALL_
                                                             : DecodeFile(data, bytes, picture);
    // Written before the texture is created, so the line tells what the file held; a later failure
    // of the device shows only in the return value.
    Journal(CreationText("D3DXCreateTextureFromFileInMemoryEx", bytes, width, height, mipLevels,
                         usage, format, pool, filter, mipFilter, colorKey) +
            Outcome(result, picture));
    if (FAILED_(result)) return result;
    *texture = nullptr;
    IDirect3DTexture9* made = nullptr;
    // The count handed over may be 0, which is why the filling below asks the finished texture for
    // its number of levels.
    result = device->CreateTexture(SizeOr(width, picture.Info.Width),
                                   SizeOr(height, picture.Info.Height),
                                   LevelsOr(mipLevels, picture.Info.MipLevels), usage,
                                   FormatOr(format, picture), pool, &made, nullptr);
    if (FAILED_(result)) return result;
    result = FillLevels(made->GetLevelCount(), picture, 0, filter, mipFilter, colorKey,
                        [&](std::uint32_t level) {
                            // GetSurfaceLevel adds a reference that FillLevels releases. If it
                            // fails, the pointer stays null and FillLevels stops with
                            // D3DERR_INVALIDCALL_.
                            IDirect3DSurface9* surface = nullptr;
                            made->GetSurfaceLevel(level, &surface);
                            return surface;
                        });
    // A half-filled texture is released and never handed out; the caller's pointer is still null
    // from above.
    if (FAILED_(result)) {
        made->Release();
        return result;
    }
    Fill(sourceInfo, picture);
    *texture = made;
    return D3D_OK_;
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data,
                                                std::uint32_t bytes, std::uint32_t size,
                                                std::uint32_t mipLevels, std::uint32_t usage,
                                                D3DFORMAT format, D3DPOOL pool,
                                                std::uint32_t filter, std::uint32_t mipFilter,
                                                D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
                                                PALETTEENTRY*, IDirect3DCubeTexture9** texture) {
    Image picture;
    HRESULT result = device == nullptr || texture == nullptr ? D3DERR_INVALIDCALL_
                                                             : DecodeFile(data, bytes, picture);
    // Turned into a failure before the journal line is built, so that the line shows 0x88760b59
    // instead of the image's sizes.
    if (SUCCEEDED_(result) && picture.Faces != 6) result = D3DXERR_INVALIDDATA_;
    // A cube has one edge length, so size fills both the width and the height place of the common
    // text.
    Journal(CreationText("D3DXCreateCubeTextureFromFileInMemoryEx", bytes, size, size, mipLevels,
                         usage, format, pool, filter, mipFilter, colorKey) +
            Outcome(result, picture));
    if (FAILED_(result)) return result;
    *texture = nullptr;
    IDirect3DCubeTexture9* made = nullptr;
    result = device->CreateCubeTexture(SizeOr(size, picture.Info.Width),
                                       LevelsOr(mipLevels, picture.Info.MipLevels), usage,
                                       FormatOr(format, picture), pool, &made, nullptr);
    if (FAILED_(result)) return result;
    // Each face gets its own chain, and its missing levels are made from the same face. The first
    // failure ends the loop with the texture incomplete, and it is released below.
    for (std::uint32_t face = 0; face < 6 && SUCCEEDED_(result); ++face) {
        result = FillLevels(made->GetLevelCount(), picture, face, filter, mipFilter, colorKey,
                            [&](std::uint32_t level) {
                                IDirect3DSurface9* surface = nullptr;
                                made->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level,
                                                        &surface);
                                return surface;
                            });
    }
    if (FAILED_(result)) {
        made->Release();
        return result;
    }
    Fill(sourceInfo, picture);
    *texture = made;
    return D3D_OK_;
}

HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(
    IDirect3DDevice9* device, const void* data, std::uint32_t bytes, std::uint32_t width,
    std::uint32_t height, std::uint32_t depth, std::uint32_t mipLevels, std::uint32_t usage,
    D3DFORMAT format, D3DPOOL pool, std::uint32_t filter, std::uint32_t mipFilter,
    D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo, PALETTEENTRY*,
    IDirect3DVolumeTexture9** texture) {
    Image picture;
    HRESULT result = device == nullptr || texture == nullptr ? D3DERR_INVALIDCALL_
                                                             : DecodeFile(data, bytes, picture);
    // Cube maps are refused, but a plain 2D image passes as a volume of depth 1; if more depth is
    // asked for, its one slice is repeated.
    if (SUCCEEDED_(result) && picture.Faces != 1) result = D3DXERR_INVALIDDATA_;
    Journal(CreationText("D3DXCreateVolumeTextureFromFileInMemoryEx", bytes, width, height,
                         mipLevels, usage, format, pool, filter, mipFilter, colorKey) +
            Outcome(result, picture));
    if (FAILED_(result)) return result;
    *texture = nullptr;
    IDirect3DVolumeTexture9* made = nullptr;
    result = device->CreateVolumeTexture(
        SizeOr(width, picture.Info.Width), SizeOr(height, picture.Info.Height),
        SizeOr(depth, picture.Info.Depth), LevelsOr(mipLevels, picture.Info.MipLevels), usage,
        FormatOr(format, picture), pool, &made, nullptr);
    if (FAILED_(result)) return result;
    // Each slice of a level the file has comes from its slice at the same relative depth.
    const std::uint32_t levels = std::min(made->GetLevelCount(), picture.Info.MipLevels);
    for (std::uint32_t level = 0; level < levels && SUCCEEDED_(result); ++level) {
        D3DVOLUME_DESC desc;
        made->GetLevelDesc(level, &desc);
        D3DLOCKED_BOX locked;
        result = made->LockBox(level, &locked, nullptr, 0);
        // Nothing is locked at this point, so the loop is left without the unlock at its end.
        if (FAILED_(result)) break;
        const image::Surface& source = picture.At(0, level);
        for (std::uint32_t z = 0; z < desc.Depth && SUCCEEDED_(result); ++z) {
            // Picks the nearest lower slice without blending: from 8 source slices to 4, z = 3
            // takes slice 3 * 8 / 4 = 6. As z is below desc.Depth, the result stays below
            // source.Depth. The product is formed in 64 bits so that it cannot overflow.
            const std::uint32_t from = static_cast<std::uint32_t>(static_cast<std::uint64_t>(z) *
                                                                  source.Depth / desc.Depth);
            const Texels to{desc.Format,
                            static_cast<std::uint8_t*>(locked.pBits) +
                                static_cast<std::size_t>(z) * locked.SlicePitch,
                            static_cast<std::uint32_t>(locked.RowPitch),
                            Rect{0, 0, desc.Width, desc.Height}};
            result = Convert(to, SurfaceTexels(picture, 0, level, from), filter, colorKey);
        }
        // Reached after a failed conversion too, so the level is not left locked when the texture
        // is released.
        made->UnlockBox(level);
    }
    if (FAILED_(result)) {
        made->Release();
        return result;
    }
    Fill(sourceInfo, picture);
    *texture = made;
    return D3D_OK_;
}

HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* destination, const void*,
                                        const RECT* destinationRect, const void* source,
                                        std::uint32_t sourceBytes, const RECT* sourceRect,
                                        std::uint32_t filter, D3DCOLOR colorKey,
                                        D3DXIMAGE_INFO* sourceInfo) {
    // Counted before any check, so refused calls are included.
    ++GetFakeD3DX().SurfaceLoads;
    Image picture;
    HRESULT result =
        destination == nullptr ? D3DERR_INVALIDCALL_ : DecodeFile(source, sourceBytes, picture);
    Journal(CallText("D3DXLoadSurfaceFromFileInMemory", destination, RectText(destinationRect),
                     sourceBytes, RectText(sourceRect), Hex{filter}, Hex{colorKey}) +
            Outcome(result, picture));
    if (FAILED_(result)) return result;
    Texels texels = SurfaceTexels(picture, 0, 0, 0);
    // Replaces the view's whole-level area with the asked rectangle, checked against the size of
    // the image. Bits stays at texel (0, 0), as Convert expects.
    if (!AreaOf(sourceRect, picture.Info.Width, picture.Info.Height, texels.Area)) {
        return D3DERR_INVALIDCALL_;
    }
    result = LoadSurface(destination, destinationRect, texels, filter, colorKey);
    // The file's description is passed on only once the texels have arrived.
    if (SUCCEEDED_(result)) Fill(sourceInfo, picture);
    return result;
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* destination, const PALETTEENTRY*,
                                   const RECT* destinationRect, IDirect3DSurface9* source,
                                   const PALETTEENTRY*, const RECT* sourceRect,
                                   std::uint32_t filter, D3DCOLOR colorKey) {
    Journal(CallText("D3DXLoadSurfaceFromSurface", destination, RectText(destinationRect), source,
                     RectText(sourceRect), Hex{filter}, Hex{colorKey}));
    if (destination == nullptr || source == nullptr) return D3DERR_INVALIDCALL_;
    // The source stays locked while LoadSurface locks the destination, so one surface cannot serve
    // as both.
    if (destination == source) return D3DERR_INVALIDCALL_;
    // Must stay alive until LoadSurface has returned, since the view from At() points into the
    // locked memory.
    SurfaceLock from(source, D3DLOCK_READONLY_);
    if (FAILED_(from.Result())) return from.Result();
    Rect area;
    if (!AreaOf(sourceRect, from.Desc().Width, from.Desc().Height, area))
        return D3DERR_INVALIDCALL_;
    return LoadSurface(destination, destinationRect, from.At(area), filter, colorKey);
}

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* destination, const PALETTEENTRY*,
                                  const RECT* destinationRect, const void* source,
                                  D3DFORMAT sourceFormat, std::uint32_t sourcePitch,
                                  const PALETTEENTRY*, const RECT* sourceRect, std::uint32_t filter,
                                  D3DCOLOR colorKey) {
    Journal(CallText("D3DXLoadSurfaceFromMemory", destination, RectText(destinationRect),
                     sourceFormat, sourcePitch, RectText(sourceRect), Hex{filter}, Hex{colorKey}));
    // The memory has no size of its own: the rectangle says how much of it there is.
    if (destination == nullptr || source == nullptr || sourceRect == nullptr) {
        return D3DERR_INVALIDCALL_;
    }
    Rect area;
    // The rectangle's own right and bottom serve as the limits, so only negative or empty
    // rectangles can fail here. The max keeps a negative edge from turning into a huge unsigned
    // number.
    if (!AreaOf(sourceRect, static_cast<std::uint32_t>(std::max(0, sourceRect->right)),
                static_cast<std::uint32_t>(std::max(0, sourceRect->bottom)), area)) {
        return D3DERR_INVALIDCALL_;
    }
    // The source pointer means texel (0, 0), not the rectangle's corner: for [4,4,12,8] the memory
    // must hold 8 rows, and 4 rows and 4 texels are skipped. The const_cast is for the shared view
    // type; Convert only reads from its source.
    const Texels texels{sourceFormat,
                        const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(source)),
                        sourcePitch, area};
    return LoadSurface(destination, destinationRect, texels, filter, colorKey);
}

HRESULT D3DXLoadVolumeFromVolume(IDirect3DVolume9* destination, const PALETTEENTRY*,
                                 const D3DBOX* destinationBox, IDirect3DVolume9* source,
                                 const PALETTEENTRY*, const D3DBOX* sourceBox, std::uint32_t filter,
                                 D3DCOLOR colorKey) {
    Journal(CallText("D3DXLoadVolumeFromVolume", BoxText(destinationBox), BoxText(sourceBox),
                     Hex{filter}, Hex{colorKey}));
    if (destination == nullptr || source == nullptr || destination == source) {
        return D3DERR_INVALIDCALL_;
    }
    D3DVOLUME_DESC toDesc;
    D3DVOLUME_DESC fromDesc;
    destination->GetDesc(&toDesc);
    source->GetDesc(&fromDesc);
    // Sets only the far sides for a missing box, and so counts on Left, Top and Front starting out
    // as 0 in a new D3DBOX.
    auto boxOf = [](const D3DBOX* box, const D3DVOLUME_DESC& desc) {
        if (box != nullptr) return *box;
        D3DBOX whole;
        whole.Right = desc.Width;
        whole.Bottom = desc.Height;
        whole.Back = desc.Depth;
        return whole;
    };
    const D3DBOX toBox = boxOf(destinationBox, toDesc);
    const D3DBOX fromBox = boxOf(sourceBox, fromDesc);
    D3DLOCKED_BOX from;
    HRESULT result = source->LockBox(&from, &fromBox, D3DLOCK_READONLY_);
    if (FAILED_(result)) return result;
    D3DLOCKED_BOX to;
    result = destination->LockBox(&to, &toBox, 0);
    if (FAILED_(result)) {
        // The source was locked first and has to be given back when the destination cannot be
        // locked.
        source->UnlockBox();
        return result;
    }
    // The locks point at each box's first texel.
    const Rect fromArea{0, 0, fromBox.Right - fromBox.Left, fromBox.Bottom - fromBox.Top};
    // Positions inside the boxes are already part of the locked pointers, so the areas start at 0;
    // adding Left and Top again would shift the copy.
    const Rect toArea{0, 0, toBox.Right - toBox.Left, toBox.Bottom - toBox.Top};
    const std::uint32_t fromDepth = fromBox.Back - fromBox.Front;
    const std::uint32_t toDepth = toBox.Back - toBox.Front;
    for (std::uint32_t z = 0; z < toDepth && SUCCEEDED_(result); ++z) {
        // Depth is matched by picking slices, while the filter works only within a slice. From 2
        // slices to 5, z = 0 to 4 takes slices 0, 0, 0, 1, 1.
        const auto slice =
            static_cast<std::uint32_t>(static_cast<std::uint64_t>(z) * fromDepth / toDepth);
        result = Convert(Texels{toDesc.Format,
                                static_cast<std::uint8_t*>(to.pBits) +
                                    static_cast<std::size_t>(z) * to.SlicePitch,
                                static_cast<std::uint32_t>(to.RowPitch), toArea},
                         Texels{fromDesc.Format,
                                static_cast<std::uint8_t*>(from.pBits) +
                                    static_cast<std::size_t>(slice) * from.SlicePitch,
                                static_cast<std::uint32_t>(from.RowPitch), fromArea},
                         filter, colorKey);
    }
    // Both locks are given back even if a slice failed; slices converted before that stay in the
    // destination.
    destination->UnlockBox();
    source->UnlockBox();
    return result;
}

HRESULT D3DXSaveSurfaceToFileInMemory(ID3DXBuffer** buffer, D3DXIMAGE_FILEFORMAT format,
                                      IDirect3DSurface9* surface, const PALETTEENTRY*,
                                      const RECT* sourceRect) {
    Journal(CallText("D3DXSaveSurfaceToFileInMemory", format, surface, RectText(sourceRect)));
    if (buffer == nullptr || surface == nullptr) return D3DERR_INVALIDCALL_;
    *buffer = nullptr;
    Image picture;
    std::vector<std::uint8_t> file;
    // Each step runs only if the one before it succeeded, so the first error is returned and the
    // caller's buffer stays null unless a file was made. The DDS format gives a file with a single
    // level here.
    HRESULT result = ReadSurface(surface, sourceRect, picture);
    if (SUCCEEDED_(result)) result = Encode(format, picture, file);
    if (SUCCEEDED_(result)) result = ToBuffer(file, buffer);
    return result;
}

HRESULT D3DXSaveTextureToFileInMemory(ID3DXBuffer** buffer, D3DXIMAGE_FILEFORMAT format,
                                      IDirect3DBaseTexture9* texture, const PALETTEENTRY*) {
    Journal(CallText("D3DXSaveTextureToFileInMemory", format, texture));
    if (buffer == nullptr || texture == nullptr) return D3DERR_INVALIDCALL_;
    *buffer = nullptr;
    Image picture;
    std::vector<std::uint8_t> file;
    // Only DDS can hold levels, faces and slices, so for the other formats just the first surface
    // is read.
    HRESULT result = ReadTexture(texture, format == D3DXIFF_DDS, picture);
    if (SUCCEEDED_(result)) result = Encode(format, picture, file);
    if (SUCCEEDED_(result)) result = ToBuffer(file, buffer);
    return result;
}

} // namespace platform
