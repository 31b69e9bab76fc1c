/*
 * Turns country and colour numbers into fixed lower-case names. Both lookups hand their own static
 * table to one bounds-checked helper and return references into static storage, so callers need
 * not copy the result.
 */
#include "Common/GameComponents/GameObjects/Countries.h"

#include <cstddef>

namespace objects {

namespace {

// The name at the index; the empty name outside the table.
template <std::size_t Count>
const std::wstring& NameAt(const std::wstring (&names)[Count], std::int32_t index) {
    // Static because a reference is returned: an ordinary local string would be destroyed before
    // the caller could read it.
    static const std::wstring none;
    if (index < 0 || static_cast<std::size_t>(index) >= Count) return none;
    return names[index];
}

} // namespace

const std::wstring& GetCountryName(std::int32_t country) {
    static const std::wstring names[kCountryCount] = {L"unknown", L"germany", L"japan", L"usa",
                                                      L"uk",      L"ussr",    L"italy", L"france"};
    return NameAt(names, country);
}

const std::wstring& GetPlayerColorName(std::int32_t color) {
    static const std::wstring names[kPlayerColorCount] = {
        L"random", L"blue", L"cyan", L"red", L"orange", L"yellow", L"violet", L"brown", L"white"};
    return NameAt(names, color);
}

} // namespace objects
