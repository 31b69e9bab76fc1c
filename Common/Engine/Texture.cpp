/*
 * Builds a texture in two steps: first the creation data, then a back-end implementation that
 * CreateImpl asks the renderer for. The file and description constructors, Recreate and loading
 * from an archive all lead there. They catch TextureError and go on without an implementation, so
 * a texture object can exist with nothing to draw, and users have to expect a null GetImpl.
 */
#include "Common/Engine/Texture.h"

#include <boost/format.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/Renderer.h"
#include "Common/Engine/RendererFactory.h"
#include "Common/Engine/TextureError.h"

namespace render {

namespace {

// A texture's file name comes from data files (models, descs, maps): from the process-wide file
// system it must name a file of the game's folders, from another folder one below it. Others
// are refused, with a log line, as if the file were missing.
bool IsTextureFileAllowed(const std::wstring& name, const poly::PolyContext& folder) {
    // Two contexts count as the same folder when they share an implementation; the answer selects
    // which of the two name rules applies.
    const bool root = folder.GetImpl() == poly::GetFileSystem().GetImpl();
    if (root ? poly::IsGameFolderPath(name) : poly::IsNameBelowFolder(name)) return true;
    debug::Log(boost::wformat(L"Texture \"%s\" refused: it leaves the game's folders") % name);
    return false;
}

} // namespace

Texture::Texture() : data_(GetNullTextureData()) {}

Texture::Texture(const std::wstring& fileName, TextureCreation creation) {
    CreateFromFile(fileName, poly::GetFileSystem(), creation);
}

Texture::Texture(const std::wstring& fileName, poly::PolyContext folder, TextureCreation creation) {
    CreateFromFile(fileName, std::move(folder), creation);
}

Texture::Texture(const TextureDesc& desc) {
    CreateFromDesc(desc);
}

Texture::~Texture() = default;

void Texture::CreateFromFile(const std::wstring& fileName, poly::PolyContext folder,
                             TextureCreation creation) {
    if (fileName.empty()) {
        data_ = GetNullTextureData();
        return;
    }
    // A texture asked to fail keeps neither data nor implementation.
    if (creation == TextureCreation::Fail) return;
    // The data is set before the file is looked for, so a missing file or renderer leaves a
    // texture that still knows its name, and Recreate can try again.
    data_ = new _StaticTextureData(fileName);
    try {
        CreateImpl(std::move(folder), ImplCreation::Force);
    } catch (const TextureError&) { impl_ = nullptr; }
}

void Texture::CreateFromDesc(const TextureDesc& desc) {
    try {
        switch (desc.Usage) {
            case UsageStatic:
                data_ = new _StaticTextureData(desc);
                break;
            case UsageDynamic:
                data_ = new _DynamicTextureData(desc);
                break;
            case UsageRenderTarget:
            case UsageShadowMap:
                data_ = new _RenderTargetData(desc);
                break;
            default:
                // Thrown before any data is set, so data_ and impl_ both stay empty; the catch
                // below keeps the error from leaving the constructor.
                throw TextureError{TextureError::E_FAIL_, TextureError::UnknownUsage};
        }
        CreateImpl(poly::GetFileSystem(), ImplCreation::Force);
    } catch (const TextureError&) { impl_ = nullptr; }
}

TextureDesc Texture::GetDescription() const {
    return impl_ ? impl_->GetDesc() : TextureDesc();
}

void Texture::Recreate() {
    try {
        CreateImpl(poly::GetFileSystem(), ImplCreation::KeepExisting);
    } catch (const TextureError&) { impl_ = nullptr; }
}

void Texture::CreateImpl(poly::PolyContext folder, ImplCreation creation) {
    // Force does not drop the old implementation here: it stays in place unless one of the
    // renderer calls below assigns over it.
    if (impl_ && creation == ImplCreation::KeepExisting) return;
    Renderer* renderer = GetRenderer();
    if (!data_ || renderer == nullptr) return;
    if (data_->IsStatic()) {
        const std::wstring& name = data_->GetName();
        if (!name.empty()) {
            // The name is checked before IsFile, so a refused name is not even looked up in the
            // folder.
            if (folder && IsTextureFileAllowed(name, folder) &&
                folder.IsFile(poly::PolyPath(name))) {
                impl_ = renderer->LoadTextureImpl(name, data_, folder);
            }
        } else {
            const TextureDesc desc = data_->GetDesc();
            if (desc.Type != TextureProxy) impl_ = renderer->CreateTextureImpl(desc, data_);
        }
    } else if (data_->IsDynamic() || data_->IsRenderTarget() || data_->IsShadowMap()) {
        const TextureDesc desc = data_->GetDesc();
        if (desc.Type != TextureProxy) impl_ = renderer->CreateTextureImpl(desc, data_);
    }
    if (impl_) {
        // Taking over the implementation's data lets textures whose implementations share data
        // compare equal in SameTexture, which tests data pointers. An implementation without data
        // leaves data_ as it was.
        if (TextureDataPtr data = impl_->GetData()) data_ = std::move(data);
    }
}

template <class Archive>
void Texture::save(Archive& ar, const unsigned int) const {
    ar << boost::serialization::make_nvp("Data", data_);
}

template <class Archive>
void Texture::load(Archive& ar, const unsigned int) {
    ar >> boost::serialization::make_nvp("Data", data_);
    // Has to follow the read: CreateImpl works from data_ and makes nothing while it is null.
    Recreate();
}

} // namespace render

HV3_INSTANTIATE_SAVE_LOAD(render::Texture)
