/*
 * Keeps a process-wide list that pairs class ids with factories. RegisterComClass fills it;
 * CoCreateInstance searches it and passes the request to the matching factory, so a class must be
 * registered before it can be created.
 */
#include "Platform/Win32/Com.h"

#include <cstring>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Built on first use, so a registration made from another file's static initialiser finds the list
// ready.
std::vector<std::pair<CLSID, ClassFactory>>& ComClasses() {
    static std::vector<std::pair<CLSID, ClassFactory>> classes;
    return classes;
}

} // namespace

bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

HRESULT CoCreateInstance(const CLSID& classId, IUnknown* outer, std::uint32_t,
                         const IID& interfaceId, void** object) {
    if (object == nullptr) return E_INVALIDARG_;
    *object = nullptr;
    // Aggregation is not offered by any class here.
    if (outer != nullptr) return E_NOINTERFACE_;
    for (const auto& entry : ComClasses()) {
        // The factory's own result goes back unchanged, including its refusal of an interface.
        if (entry.first == classId) return entry.second(interfaceId, object);
    }
    return REGDB_E_CLASSNOTREG_;
}

void RegisterComClass(const CLSID& classId, ClassFactory factory) {
    for (auto& entry : ComClasses()) {
        if (entry.first == classId) {
            entry.second = factory;
            return;
        }
    }
    ComClasses().emplace_back(classId, factory);
}

} // namespace platform
