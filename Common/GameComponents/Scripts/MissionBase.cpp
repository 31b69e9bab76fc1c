#include "Common/GameComponents/Scripts/MissionBase.h"

#include "Common/BaseComponents/Common/Exception.h"

namespace mission {

void MissionBase::Update(int kind) {
    // The kind is named, so a caller that rebuilds several lists shows which came first.
    throw common::formated_exception(L"Mission lists are not available in this build (kind %d)") %
        kind;
}

} // namespace mission
