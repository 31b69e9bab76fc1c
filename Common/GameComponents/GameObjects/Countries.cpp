#include "Common/GameComponents/GameObjects/Countries.h"

namespace objects {

const std::wstring& GetCountryName(std::int32_t country) {
    static const std::wstring names[kCountryCount] = {L"unknown", L"germany", L"japan", L"usa",
                                                      L"uk",      L"ussr",    L"italy", L"france"};
    static const std::wstring none;
    if (country < 0 || country >= kCountryCount) return none;
    return names[country];
}

} // namespace objects
