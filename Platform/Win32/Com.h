#pragma once
// The little of COM that the graphics layers use: result codes, interface ids, the counted
// base interface and object creation by class id.
#include <cstdint>

namespace platform {

using HRESULT = std::int32_t;

constexpr HRESULT S_OK_ = 0;
constexpr HRESULT S_FALSE_ = 1;
constexpr HRESULT E_FAIL_ = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOINTERFACE_ = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_OUTOFMEMORY_ = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG_ = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT REGDB_E_CLASSNOTREG_ = static_cast<HRESULT>(0x80040154u);

constexpr bool FAILED_(HRESULT result) {
    return result < 0;
}
constexpr bool SUCCEEDED_(HRESULT result) {
    return result >= 0;
}

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};
};
using IID = GUID;
using CLSID = GUID;

bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}

// The counted base of every interface: the object goes when its count reaches zero.
class IUnknown {
public:
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// Makes an object of a class registered below and asks it for the interface.
constexpr std::uint32_t CLSCTX_ALL_ = 0x17;
HRESULT CoCreateInstance(const CLSID& classId, IUnknown* outer, std::uint32_t context,
                         const IID& interfaceId, void** object);

// A class's maker: the new object's interface in *object, or a failure.
using ClassFactory = HRESULT (*)(const IID& interfaceId, void** object);
// The layer that implements a class registers it (a second registration replaces the first).
void RegisterComClass(const CLSID& classId, ClassFactory factory);

} // namespace platform
