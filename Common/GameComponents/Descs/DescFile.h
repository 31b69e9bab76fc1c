#pragma once

#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/GameComponents/Descs/BasicDesc.h"

#include <string>

// Desc files (".dsc"): one archive, XML or binary, whose root item "Desc" is a pointer to
// the desc, stored under its class's export key. Only the archive's header tells the two
// forms apart. File names are relative to the folder handle (the desc manager's "Descs/")
// and must stay below it (poly::CheckNameBelowFolder): others fail before anything is opened.
namespace descs {

// Readers fail with the file system's or the archive's error, and with a common::failure
// naming the file when it holds a null desc: an empty desc would only fail later, in
// whatever uses it.
DescPtr LoadDescXml(const std::wstring& fileName, const poly::PolyContext& folder);
DescPtr LoadDescBinary(const std::wstring& fileName, const poly::PolyContext& folder);

// Writers replace the file only once it is complete: a save that fails leaves the old
// file as it was. An empty desc reference is refused, since no reader would take it.
void SaveDescXml(const DescPtr& desc, const std::wstring& fileName,
                 const poly::PolyContext& folder);
void SaveDescBinary(const DescPtr& desc, const std::wstring& fileName,
                    const poly::PolyContext& folder);

} // namespace descs
