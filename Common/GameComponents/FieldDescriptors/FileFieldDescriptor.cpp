/*
 * Stores the file chooser's settings beside the text value; they are copied into each descriptor,
 * so later changes to their source do not reach it.
 */
#include "Common/GameComponents/FieldDescriptors/FileFieldDescriptor.h"

#include <utility>

namespace common {

FileFieldDescriptor::FileFieldDescriptor(std::wstring* data, std::wstring name,
                                         std::wstring rootFolder, std::wstring filter,
                                         std::wstring initialFolder, int flags)
    : ValueFieldDescriptor(data, std::move(name)), rootFolder_(std::move(rootFolder)),
      filter_(std::move(filter)), initialFolder_(std::move(initialFolder)), flags_(flags) {}

} // namespace common
