#pragma once
#include <cstdint>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Math/Color.h"
#include "Common/Engine/Texture.h"

namespace render {

// The colours and texture a subset of a model is drawn with.
class Material {
public:
    // White ambient and diffuse, black specular and emissive, power 0, the null texture.
    Material();

    // The packed words from the float colours: each channel x 255 truncated, A R G B from the
    // high byte down.
    void PackColors();
    // The same texture (SameTexture) and the same packed colours: the render queue draws
    // subsets of equal materials under one setting of them.
    bool IsSame(const Material& other) const;

    // The packed forms of Ambient, Diffuse and Specular, as PackColors last made them.
    std::uint32_t AmbientARGB = 0;
    std::uint32_t DiffuseARGB = 0;
    std::uint32_t SpecularARGB = 0;
    math::color4 Ambient{1.0f, 1.0f, 1.0f, 1.0f};
    math::color4 Diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    math::color4 Specular;
    math::color4 Emissive;
    float Power = 0.0f;
    TexturePtr Texture;

private:
    friend class boost::serialization::access;
    // "Ambient", "Diffuse", "Specular", "Emissive", "Power", "Texture". Loading packs the
    // colours again and gives a material stored without a texture the null texture.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace render
