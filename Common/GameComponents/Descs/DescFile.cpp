/*
 * Loads and saves a desc as the single root item of an archive. Two templates hold the whole
 * procedure, and the four public functions only choose the XML or binary archive. Both directions
 * check the name first, and both go through a BasicDesc pointer, so the archive records which
 * derived class is meant.
 */
#include "Common/GameComponents/Descs/DescFile.h"

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/FileSystem/NameBelowFolder.h"

#include <boost/serialization/nvp.hpp>

namespace descs {
namespace {

// The one item at the root of a desc file.
const char* const RootItem = "Desc";

template <class InputArchive>
DescPtr LoadDesc(const std::wstring& fileName, const poly::PolyContext& folder) {
    poly::CheckNameBelowFolder(fileName);
    DescPtr desc;
    {
        // The inner block closes the archive before the result is checked.
        InputArchive archive(folder, fileName);
        // Starts as null, so a failure before any desc is created leaves nothing to free in the
        // handler.
        BasicDesc* loaded = nullptr;
        try {
            archive.GetArchive() >> boost::serialization::make_nvp(RootItem, loaded);
        } catch (...) {
            // A desc that failed part way through is left in the pointer: it is ours to free.
            const DescPtr adopted(loaded);
            throw;
        }
        // From here the counted reference owns the desc, and the null check below needs no
        // cleanup.
        desc.reset(loaded);
    }
    if (!desc) throw COMMON_FAILURE(L"The desc file %s holds no desc") % fileName;
    return desc;
}

template <class OutputArchive>
void SaveDesc(const DescPtr& desc, const std::wstring& fileName, const poly::PolyContext& folder) {
    poly::CheckNameBelowFolder(fileName);
    if (!desc) throw COMMON_FAILURE(L"No desc to save as %s") % fileName;
    OutputArchive archive(folder, fileName);
    const BasicDesc* saved = desc.get();
    archive.GetArchive() << boost::serialization::make_nvp(RootItem, saved);
    // Reached only when the whole desc has been written; an exception above skips it, and the file
    // is then not replaced.
    archive.Close();
}

} // namespace

DescPtr LoadDescXml(const std::wstring& fileName, const poly::PolyContext& folder) {
    return LoadDesc<poly::XmlInputArchive>(fileName, folder);
}

DescPtr LoadDescBinary(const std::wstring& fileName, const poly::PolyContext& folder) {
    return LoadDesc<poly::BinaryInputArchive>(fileName, folder);
}

void SaveDescXml(const DescPtr& desc, const std::wstring& fileName,
                 const poly::PolyContext& folder) {
    SaveDesc<poly::XmlOutputArchive>(desc, fileName, folder);
}

void SaveDescBinary(const DescPtr& desc, const std::wstring& fileName,
                    const poly::PolyContext& folder) {
    SaveDesc<poly::BinaryOutputArchive>(desc, fileName, folder);
}

} // namespace descs
