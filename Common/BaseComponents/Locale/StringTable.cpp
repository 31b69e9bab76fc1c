/*
 * Keeps the entries sorted by id so that a lookup is a binary search; SetEntries must establish
 * that order before GetString can rely on it.
 */
#include "Common/BaseComponents/Locale/StringTable.h"

#include "Common/BaseComponents/Common/Singleton.h"

#include <algorithm>
#include <utility>

StringTable& StringTable::Instance() {
    return common::Singleton<StringTable>::Instance();
}

StringTable::StringTable() = default;
StringTable::~StringTable() = default;

const std::wstring& StringTable::GetString(std::int32_t id) const {
    // Static, so the returned reference outlives the call.
    static const std::wstring none;
    const auto found =
        std::lower_bound(entries_.begin(), entries_.end(), id,
                         [](const Entry& entry, std::int32_t wanted) { return entry.Id < wanted; });
    return found != entries_.end() && found->Id == id ? found->Text : none;
}

void StringTable::SetEntries(std::vector<Entry> entries) {
    // Stability keeps repeated ids in their given order, and lower_bound stops at the first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.Id < b.Id; });
    entries_ = std::move(entries);
}
