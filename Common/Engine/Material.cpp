/*
 * Keeps a material's float colours and their packed words in step, and compares materials by the
 * packed words. Code that changes a float colour must call PackColors before IsSame can notice it.
 */
#include "Common/Engine/Material.h"

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/Engine/Texture2DEffect.h"

namespace render {

using boost::serialization::make_nvp;

Material::Material() : Texture(new render::Texture()) {
    PackColors();
}

void Material::PackColors() {
    AmbientARGB = Ambient.ToARGB();
    DiffuseARGB = Diffuse.ToARGB();
    SpecularARGB = Specular.ToARGB();
}

bool Material::IsSame(const Material& other) const {
    // Emissive and Power do not take part. Channels of 0.500 and 0.501 both pack to 127 and so
    // count as equal.
    return SameTexture(Texture, other.Texture) && AmbientARGB == other.AmbientARGB &&
           DiffuseARGB == other.DiffuseARGB && SpecularARGB == other.SpecularARGB;
}

template <class Archive>
void Material::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("Ambient", Ambient);
    ar& make_nvp("Diffuse", Diffuse);
    ar& make_nvp("Specular", Specular);
    ar& make_nvp("Emissive", Emissive);
    ar& make_nvp("Power", Power);
    ar& make_nvp("Texture", Texture);
    if constexpr (Archive::is_loading::value) {
        // The packed words are not stored, so they are derived from the colours just read.
        PackColors();
        if (!Texture) Texture = new render::Texture();
    }
}

} // namespace render

HV3_INSTANTIATE_SERIALIZE(render::Material)
