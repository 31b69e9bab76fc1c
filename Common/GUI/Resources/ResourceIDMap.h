#pragma once
#include <cstdint>
#include <map>
#include <string>

#include <boost/serialization/access.hpp>

namespace gui::detail {

// The names of control ids ("IDmap.xml"): id to name, and beside it name to id. Files hold
// only the first, as "IDs"; loading rebuilds the second from it.
class ResourceIDMap {
public:
    // The id map's file.
    static constexpr const wchar_t* kFileName = L"IDmap.xml";

    // Names the id, replacing a name it had.
    void Set(std::uint32_t id, const std::wstring& name);
    // Empty when the id has no name.
    std::wstring FindName(std::uint32_t id) const;
    // False when no id has the name.
    bool FindId(const std::wstring& name, std::uint32_t& id) const;

    const std::map<std::uint32_t, std::wstring>& GetIds() const { return ids_; }
    const std::map<std::wstring, std::uint32_t>& GetNames() const { return names_; }

private:
    void RebuildNames();

    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    std::map<std::uint32_t, std::wstring> ids_;
    std::map<std::wstring, std::uint32_t> names_;
};

} // namespace gui::detail
