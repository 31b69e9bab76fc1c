#pragma once

#include "Common/GameComponents/FieldDescriptors/ValueFieldDescriptor.h"

#include <string>

namespace common {

// A file name, with what a file chooser needs: the logical folder the name is relative
// to, a dialog filter ("Desc files (*.dsc)|*.dsc||") and the folder to start in.
class FileFieldDescriptor : public ValueFieldDescriptor<std::wstring, FieldDescriptor::File> {
public:
    FileFieldDescriptor(std::wstring* data, std::wstring name, std::wstring rootFolder,
                        std::wstring filter, std::wstring initialFolder, int flags);

    const std::wstring& GetRootFolder() const { return rootFolder_; }
    const std::wstring& GetFilter() const { return filter_; }
    const std::wstring& GetInitialFolder() const { return initialFolder_; }
    int GetFlags() const { return flags_; }

private:
    std::wstring rootFolder_;
    std::wstring filter_;
    std::wstring initialFolder_;
    int flags_;
};

} // namespace common
