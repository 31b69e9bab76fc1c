#pragma once
#include <cstdint>
#include <map>
#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Common/Counted.h"

namespace render {
class Texture;
}

namespace map {

// One kind of grass: the picture its tufts show and the sizes the grass brush gives them.
//
// Description file "Grass/" + name: XML, root "GrassDesc" with "Name", "Texture", "Size",
// "Variation", "TexId".
class GrassDesc : public common::basic_counted {
public:
    static constexpr const wchar_t* kFolder = L"Grass/";

    GrassDesc();
    ~GrassDesc() override;

    // Reads the description file of the name and makes the texture. A name that leaves the
    // folder is a common::failure; file and archive errors pass to the caller.
    void Load(const std::wstring& name);
    // Same look: texture name, sizes and picture index.
    bool SameLook(const GrassDesc& other) const;

    boost::intrusive_ptr<render::Texture> TextureObject;
    std::wstring Texture;
    float Size = 1.0f;
    float Variation = 0.0f;
    std::int32_t TexId = 0;
    std::wstring Name;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

using GrassDescPtr = boost::intrusive_ptr<GrassDesc>;

// The grass kinds read so far, by name as given. A kind whose file cannot be read is not kept,
// so the next request tries the file again.
class GrassDescCache {
public:
    static GrassDescCache& Instance();

    // The kind of the name, read on first use; null when it cannot be read.
    GrassDesc* Get(const std::wstring& name);
    void Clear() { descs_.clear(); }
    std::size_t Size() const { return descs_.size(); }

private:
    std::map<std::wstring, GrassDescPtr> descs_;
};

} // namespace map
