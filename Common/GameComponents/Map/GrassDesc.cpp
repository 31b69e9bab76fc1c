/*
 * Reads grass kinds from their XML descriptions and keeps each one that loads in a shared cache
 * under the name it was asked for. A request is answered from the cache or by loading the file,
 * and a kind enters the cache only after both its description and its texture object have been
 * made.
 */
#include "Common/GameComponents/Map/GrassDesc.h"

#include <exception>

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/Singleton.h"
#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/Engine/Texture.h"

namespace map {

// Defined here, where render::Texture is a complete type; the header only declares it, and the
// smart pointer member needs the full type to release it.
GrassDesc::GrassDesc() = default;
GrassDesc::~GrassDesc() = default;

template <class Archive>
void GrassDesc::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("Name", Name);
    ar& make_nvp("Texture", Texture);
    ar& make_nvp("Size", Size);
    ar& make_nvp("Variation", Variation);
    ar& make_nvp("TexId", TexId);
}

void GrassDesc::Load(const std::wstring& name) {
    // Checked before the name is joined to the folder path.
    poly::CheckNameBelowFolder(name);
    {
        poly::XmlInputArchive in(poly::GetFileSystem(), kFolder + name);
        in.GetArchive() >> boost::serialization::make_nvp("GrassDesc", *this);
    }
    TextureObject = new render::Texture(Texture);
}

bool GrassDesc::SameLook(const GrassDesc& other) const {
    // Name is left out, so two differently named descriptions can count as one kind. The sizes are
    // compared exactly.
    return Texture == other.Texture && Size == other.Size && Variation == other.Variation &&
           TexId == other.TexId;
}

GrassDescCache& GrassDescCache::Instance() {
    return common::Singleton<GrassDescCache>::Instance();
}

GrassDesc* GrassDescCache::Get(const std::wstring& name) {
    const auto found = descs_.find(name);
    if (found != descs_.end()) return found->second.get();
    GrassDescPtr desc(new GrassDesc);
    try {
        desc->Load(name);
    } catch (const std::exception&) {
        // Unreadable for whatever reason: the caller drops the grass of this kind.
        return nullptr;
    }
    // The file has its own Name, which may differ. Overwriting it with the requested one keeps it
    // equal to the cache key, and so the DescName a grass group takes from it can be looked up
    // again.
    desc->Name = name;
    // The pointer returned is not counted; the cache's reference keeps the kind alive until Clear,
    // so longer use needs a GrassDescPtr.
    return descs_.emplace(name, desc).first->second.get();
}

} // namespace map

HV3_INSTANTIATE_SERIALIZE(map::GrassDesc)
