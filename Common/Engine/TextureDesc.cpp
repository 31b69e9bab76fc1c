/*
 * Compares, archives and prints texture descriptions. The printing turns the type and usage codes
 * into text through two local lookups and takes format names from GetFormatName.
 */
#include "Common/Engine/TextureDesc.h"

#include <boost/format.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Platform/Win32/DebugOutput.h"

namespace render {

// Compares the fields as stored, without working out the level chain. An 8 x 8 description with
// MipLevels 0 therefore differs from one with MipLevels 4, though both stand for the same levels.
bool TextureDesc::operator==(const TextureDesc& other) const {
    return Type == other.Type && Usage == other.Usage && Width == other.Width &&
           Height == other.Height && Depth == other.Depth && MipLevels == other.MipLevels &&
           Format == other.Format;
}

template <class Archive>
void TextureDesc::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // The same statements serve reading and writing, so changing a name or the order here changes
    // the file format in both directions.
    ar& make_nvp("Type", Type);
    ar& make_nvp("Usage", Usage);
    ar& make_nvp("Width", Width);
    ar& make_nvp("Height", Height);
    ar& make_nvp("MipLevels", MipLevels);
    ar& make_nvp("Depth", Depth);
    ar& make_nvp("Format", Format);
}

namespace {

// Each text carries its own line break. An unknown code gives an empty text, so the next label
// follows on the same line.
const wchar_t* TypeText(std::int32_t type) {
    switch (type) {
        case TextureProxy:
            return L"Proxy Texture\n";
        case TexturePlain:
            return L"Plain (Standard) Texture\n";
        case TextureVolume:
            return L"Volume Texture\n";
        case TextureCube:
            return L"CubeMap Texture\n";
        default:
            return L"";
    }
}

const wchar_t* UsageText(std::int32_t usage) {
    switch (usage) {
        case UsageStatic:
            return L"Static\n";
        case UsageDynamic:
            return L"Dynamic\n";
        case UsageRenderTarget:
            return L"RenderTarget\n";
        case UsageDepthStencil:
            return L"DepthStencil\n";
        case UsageShadowMap:
            return L"ShadowMap\n";
        default:
            return L"";
    }
}

} // namespace

void DumpTextureDesc(const TextureDesc& desc) {
    platform::OutputDebugStringW(L"=Texture Desc:\nType:");
    platform::OutputDebugStringW(TypeText(desc.Type));
    platform::OutputDebugStringW(L"Usage:");
    platform::OutputDebugStringW(UsageText(desc.Usage));
    // For these two usages Depth holds a format code and is printed as a name: 42 comes out as
    // D24(S8). For the other usages it is printed as a number.
    if (desc.Usage == UsageRenderTarget || desc.Usage == UsageShadowMap) {
        platform::OutputDebugStringW(
            (boost::wformat(
                 L"Width:%d\nHeight:%d\nMipLevels:%d\nColorFormat:%s\nDepthFormat:%s\n") %
             desc.Width % desc.Height % desc.MipLevels % GetFormatName(desc.Format) %
             GetFormatName(desc.Depth))
                .str());
    } else {
        platform::OutputDebugStringW(
            (boost::wformat(L"Width:%d\nHeight:%d\nDepth:%d\nMipLevels:%d\nFormat:%s\n") %
             desc.Width % desc.Height % desc.Depth % desc.MipLevels % GetFormatName(desc.Format))
                .str());
    }
    platform::OutputDebugStringW(L"=End Texture Desc\n");
}

} // namespace render

HV3_INSTANTIATE_SERIALIZE(render::TextureDesc)
