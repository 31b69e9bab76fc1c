// The model file: the record of a model under the root item "Model", its reader and writer.
#include "Common/GameComponents/Models/ModelFile.h"

#include <cmath>

#include <boost/format.hpp>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/StringHelpers.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"
#include "Common/BaseComponents/FileSystem/PolyFileSystem.h"
#include "Common/BaseComponents/Math/MathConstants.h"
#include "Common/GameComponents/Models/Model.h"
#include "Common/GameComponents/Models/ModelValidation.h"

namespace models {

using boost::serialization::make_nvp;

namespace {

// Reader and writer share this root name, so changing it makes existing files unreadable where the
// archive checks names.
constexpr const char* kRootItem = "Model";
constexpr const wchar_t* kModelsFolder = L"Models/";

// True only when all three sizes are within EPSILON of zero: a flat box of size (2, 0, 2) still
// counts as a real box.
bool HasNoSize(const math::box& box) {
    return std::fabs(box.Size.x) <= math::EPSILON && std::fabs(box.Size.y) <= math::EPSILON &&
           std::fabs(box.Size.z) <= math::EPSILON;
}

template <class InputArchive>
void ReadModel(Model& model, const std::wstring& path) {
    InputArchive in(poly::GetFileSystem(), path);
    in.GetArchive() >> make_nvp(kRootItem, model);
}

template <class OutputArchive>
void WriteModel(const Model& model, const std::wstring& path) {
    OutputArchive out(poly::GetFileSystem(), path);
    out.GetArchive() << make_nvp(kRootItem, model);
    // Reached only after the whole model has been written; an exception above skips it.
    out.Close();
}

} // namespace

// One function describes both directions, so the order of the items here is the order in the file.
// Moving, adding or dropping an item changes the format for saving and loading alike.
template <class Archive>
void Model::serialize(Archive& ar, const unsigned int) {
    if constexpr (Archive::is_saving::value) {
        // Saving passes a plain pointer and loading assigns the result to RootBone, so the two
        // directions need separate code.
        SaveBonePointer(ar, "RootBone", RootBone.get());
    } else {
        RootBone = LoadBonePointer(ar, "RootBone");
    }
    // make_nvp takes a non-const reference, so each collection wrapper needs a named variable; a
    // temporary would not bind.
    auto frames = poly::Collection(Frames);
    ar& make_nvp("Frames", frames);
    auto meshes = poly::Collection(Meshes);
    ar& make_nvp("Meshes", meshes);
    auto subsets = poly::Collection(Subsets);
    ar& make_nvp("Subsets", subsets);
    auto groups = poly::Collection(Groups);
    ar& make_nvp("Groups", groups);
    auto locators = poly::Collection(Locators);
    ar& make_nvp("Locators", locators);
    ar& make_nvp("Animation", Animation);
    ar& make_nvp("BoneCount", BoneCount);
    ar& make_nvp("Box", Box);
    if constexpr (Archive::is_loading::value) {
        // This can run only here, once bones, frames, BoneCount and Box have been read. Damage
        // zones and squares are still at their defaults, so the default box must not depend on
        // them.
        if (HasNoSize(Box)) {
            debug::Log(boost::wformat(L"Model \"%s\" has no Bounding box. Used default") % name_);
            // Posing reads the bones and frames: they are checked before they are trusted.
            ValidateSkeleton(*this);
            ComputeDefaultBox();
        }
    }
    ar& make_nvp("PathSurface0", PathSurface0);
    ar& make_nvp("PathSurface1", PathSurface1);
    ar& make_nvp("PathSurface2", PathSurface2);
    auto zones = poly::Collection(DamageZones);
    ar& make_nvp("DamageZones", zones);
    // The file keeps the squares in another order than the model.
    ar& make_nvp("MaxSquare", MaxSquare);
    ar& make_nvp("IgnoreSquare", IgnoreSquare);
    ar& make_nvp("FullSquare", FullSquare);
}

void CheckModelFileName(const std::wstring& fileName) {
    poly::CheckNameBelowFolder(fileName, kModelsFolder);
}

bool IsXmlModelFileName(const std::wstring& fileName) {
    return common::GetFileExtension(fileName) == L".xmdl";
}

// For "units/a.xmdl" the path is "Models/units/a.xmdl" and the XML reader is chosen. The name is
// checked before anything is opened, and a throw at any later step releases the half-read model
// through its intrusive pointer.
boost::intrusive_ptr<Model> LoadModelFile(const std::wstring& fileName) {
    CheckModelFileName(fileName);
    const boost::intrusive_ptr<Model> model(new Model(L"Model"));
    const std::wstring path = kModelsFolder + fileName;
    // Set before reading, because the message about a missing bounding box prints the name.
    model->SetName(common::GetFileName(fileName));
    if (IsXmlModelFileName(fileName)) {
        ReadModel<poly::XmlInputArchive>(*model, path);
    } else {
        ReadModel<poly::BinaryInputArchive>(*model, path);
    }
    // Validation precedes PrepareModel, so the preparation works on indices that have been
    // checked. It covers the whole model, whereas the check during reading covers the skeleton and
    // runs only when the box is missing.
    ValidateModel(*model);
    model->PrepareModel();
    return model;
}

void SaveModelFile(const boost::intrusive_ptr<Model>& model, const std::wstring& fileName) {
    CheckModelFileName(fileName);
    // Refused before an output archive is opened, so a null model leaves an existing file alone.
    if (!model) throw COMMON_FAILURE(L"No model to save as %s") % fileName;
    const std::wstring path = kModelsFolder + fileName;
    if (IsXmlModelFileName(fileName)) {
        WriteModel<poly::XmlOutputArchive>(*model, path);
    } else {
        WriteModel<poly::BinaryOutputArchive>(*model, path);
    }
}

} // namespace models

// The serialize template is defined in this source file, so the versions that other files link
// against have to be instantiated here.
HV3_INSTANTIATE_SERIALIZE(models::Model)
