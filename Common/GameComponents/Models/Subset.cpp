/*
 * Gives a subset its default textures, compares the look of two subsets and passes the fields
 * through an archive. A new subset starts with the null damage texture, but loading assigns that
 * pointer anew, so EnsureTextures fills in whatever is still null. The texture mapper runs it
 * before collecting names.
 */
#include "Common/GameComponents/Models/Subset.h"

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/Engine/Texture2DEffect.h"

namespace models {

using boost::serialization::make_nvp;

Subset::Subset() : DamageTexture(new render::Texture(kNullDamageTexture)) {}

void Subset::EnsureTextures() {
    if (!Material.Texture) Material.Texture = new render::Texture();
    if (!DamageTexture) DamageTexture = new render::Texture(kNullDamageTexture);
}

bool Subset::IsSameMaterial(const Subset& other) const {
    return render::SameTexture(DamageTexture, other.DamageTexture) &&
           Material.IsSame(other.Material);
}

template <class Archive>
void Subset::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("GeometryMeshSubset", GeometryMeshSubset);
    ar& make_nvp("MeshId", MeshId);
    ar& make_nvp("Material", Material);
    ar& make_nvp("StartFrame", StartFrame);
    ar& make_nvp("FrameCount", FrameCount);
    // make_nvp takes a non-const reference, so the collection wrapper has to be a named local and
    // not a temporary.
    auto palette = poly::Collection(BonePalette);
    ar& make_nvp("BonePalette", palette);
    ar& make_nvp("EffectClass", EffectClass);
    ar& make_nvp("DamageTexture", DamageTexture);
}

} // namespace models

HV3_INSTANTIATE_SERIALIZE(models::Subset)
