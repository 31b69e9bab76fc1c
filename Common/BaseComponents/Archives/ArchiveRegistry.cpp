#include "Common/BaseComponents/Archives/ArchiveRegistry.h"

#include <set>

#include <boost/serialization/extended_type_info.hpp>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"

namespace poly {

namespace {

std::set<std::string>& ExportKeys() {
    static std::set<std::string> keys;
    return keys;
}

template <class Archive>
bool HasSerializer(const boost::serialization::extended_type_info& type) {
    return boost::archive::detail::archive_serializer_map<Archive>::find(type) != nullptr;
}

} // namespace

std::vector<std::string> GetRegisteredExportKeys() {
    return {ExportKeys().begin(), ExportKeys().end()};
}

std::vector<std::string> FindUnresolvedExportKeys() {
    return FindUnresolvedExportKeys(GetRegisteredExportKeys());
}

std::vector<std::string> FindUnresolvedExportKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> unresolved;
    for (const std::string& key : keys) {
        const auto* type = boost::serialization::extended_type_info::find(key.c_str());
        if (type == nullptr || !HasSerializer<BinaryOArchive>(*type) ||
            !HasSerializer<BinaryIArchive>(*type) || !HasSerializer<XmlOArchive>(*type) ||
            !HasSerializer<XmlIArchive>(*type)) {
            unresolved.push_back(key);
        }
    }
    return unresolved;
}

namespace detail {

void RecordExportKey(const char* key) {
    ExportKeys().insert(key);
}

} // namespace detail

} // namespace poly
