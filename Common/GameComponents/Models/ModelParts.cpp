/*
 * Reads and writes the small records of a model, with one serialize template per record for both
 * directions. The order of the lines is the file's order and differs in places from the order of
 * the members, so the members can be rearranged but these lines cannot.
 */
#include "Common/GameComponents/Models/ModelParts.h"

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace models {

using boost::serialization::make_nvp;

template <class Archive>
void ModelFrameState::serialize(Archive& ar, const unsigned int) {
    // Visible goes first although Damage is declared first.
    ar& make_nvp("Visible", Visible);
    ar& make_nvp("Damage", Damage);
}

template <class Archive>
void Frame::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("FrameName", FrameName);
    ar& make_nvp("BoneName", BoneName);
    ar& make_nvp("BoneId", BoneId);
    ar& make_nvp("Box", Box);
    ar& make_nvp("DefFrameState", DefFrameState);
    // Stored last, although it is declared next to BoneId.
    ar& make_nvp("BonePaletteId", BonePaletteId);
}

template <class Archive>
void FrameGroup::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("Name", Name);
    // Wrapped in a named variable because make_nvp cannot bind a temporary.
    auto subFrames = poly::Collection(SubFrames);
    ar& make_nvp("SubFrames", subFrames);
}

template <class Archive>
void Locator::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("Name", Name);
    ar& make_nvp("Type", Type);
    ar& make_nvp("ParentBone", ParentBone);
    ar& make_nvp("Transform", Transform);
}

template <class Archive>
void DamageZone::serialize(Archive& ar, const unsigned int) {
    ar& make_nvp("Name", Name);
    ar& make_nvp("Box", Box);
    ar& make_nvp("Locator", Locator);
}

} // namespace models

// The templates are defined in this source file, so each record is instantiated here for use
// elsewhere.
HV3_INSTANTIATE_SERIALIZE(models::ModelFrameState)
HV3_INSTANTIATE_SERIALIZE(models::Frame)
HV3_INSTANTIATE_SERIALIZE(models::FrameGroup)
HV3_INSTANTIATE_SERIALIZE(models::Locator)
HV3_INSTANTIATE_SERIALIZE(models::DamageZone)
