/*
 * Implements an undo step that carries only its action text, and its form in the archives.
 * RegisterArchiveTypes makes the class known to them, so that a step can be handled through a
 * polymorphic pointer.
 */
#include "Common/BaseComponents/Undo/BaseAction.h"

#include "Common/BaseComponents/Archives/ArchiveRegistration.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

#include <boost/serialization/string.hpp>

namespace undo {

BaseAction::BaseAction() = default;

BaseAction::BaseAction(std::wstring action) : action_(std::move(action)) {}

BaseAction::~BaseAction() = default;

int BaseAction::Apply() {
    return 0;
}

template <class Archive>
void BaseAction::serialize(Archive& archive, const unsigned int) {
    // The same line saves and loads, as & works in the archive's direction; renaming the key would
    // break existing named archives.
    archive& boost::serialization::make_nvp("Action", action_);
}

void RegisterArchiveTypes() {
    poly::RegisterExportedClass<BaseAction>();
}

} // namespace undo

HV3_INSTANTIATE_SERIALIZE(undo::BaseAction)
