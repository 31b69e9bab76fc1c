#pragma once

#include "Common/GameComponents/GameObjects/Descriptors/SoundFieldDescriptors.h"
#include "Support/TempDir.h"
#include "Support/WorkingDirectory.h"

#include <string>

namespace descriptor_testing {

// A working directory of its own, where the schemes ini may be written, and a scheme list
// that is read afresh from it (and forgotten again afterwards).
class SchemesFolder {
public:
    SchemesFolder() : workingDirectory_(folder_.Path()) {
        objects::descriptors::ForgetSoundSchemeList();
    }
    ~SchemesFolder() { objects::descriptors::ForgetSoundSchemeList(); }

    void WriteSchemes(const std::string& text,
                      const std::string& relativePath = "Media/Sounds/schemes.ini") {
        testing_support::WriteFileBytes(folder_ / relativePath, text);
    }

private:
    testing_support::TempDir folder_;
    testing_support::ScopedWorkingDirectory workingDirectory_;
};

} // namespace descriptor_testing
