#include "Common/GameComponents/Models/ModelFile.h"

#include "Common/BaseComponents/Common/Exception.h"
#include "Common/GameComponents/Models/Model.h"

namespace models {

void SaveModelFile(const boost::intrusive_ptr<Model>&, const std::wstring&) {
    throw common::exception(L"Models are not available in this build");
}

} // namespace models
