/*
 * Translates a vertex format word into component counts and a stride in bytes. GetFVFInfo looks
 * the word up in one shared cache, which calls DecodeFVF the first time a word is asked for and
 * afterwards returns the stored entry.
 */
#include "Common/BaseComponents/Geometry/FVFInfo.h"

#include <map>

#include "Common/BaseComponents/Common/Singleton.h"

namespace geometry {

namespace {

class FVFCache {
public:
    const FVFInfo& Get(std::uint32_t fvf) {
        auto found = infos_.find(fvf);
        // The whole word is the key, so words that differ in any bit get separate entries even if
        // their layouts agree.
        if (found == infos_.end()) found = infos_.emplace(fvf, DecodeFVF(fvf)).first;
        return found->second;
    }

private:
    // Node-based: references handed out stay valid as entries are added.
    std::map<std::uint32_t, FVFInfo> infos_;
};

} // namespace

// For example, 0x112 has a three-part position, a normal and one texture set of two floats: 3 + 3
// + 2 = 8 components, a stride of 32.
FVFInfo DecodeFVF(std::uint32_t fvf) {
    FVFInfo info;
    info.FVF = fvf;
    switch (fvf & fvf::PositionMask) {
        case fvf::Xyz:
            info.Position = 3;
            break;
        case fvf::XyzW:
        case fvf::XyzRhw:
            info.Position = 4;
            break;
        case fvf::XyzB1:
            info.Position = 3, info.BlendWeights = 1;
            break;
        case fvf::XyzB2:
            info.Position = 3, info.BlendWeights = 2;
            break;
        case fvf::XyzB3:
            info.Position = 3, info.BlendWeights = 3;
            break;
        case fvf::XyzB4:
            info.Position = 3, info.BlendWeights = 4;
            break;
        case fvf::XyzB5:
            info.Position = 3, info.BlendWeights = 5;
            break;
        default:
            break;
    }
    // The last blend value may hold packed bone indices instead of a weight.
    if (info.BlendWeights > 0 && (fvf & (fvf::LastBetaUByte4 | fvf::LastBetaD3DColor)) != 0) {
        // The indices take the place of one weight, so the stride is unchanged: XyzB4 becomes
        // three weights and one index component.
        info.BlendIndices = 1;
        --info.BlendWeights;
    }
    info.Normal = (fvf & fvf::Normal) ? 3 : 0;
    info.PointSize = (fvf & fvf::PointSize) ? 1 : 0;
    info.Diffuse = (fvf & fvf::Diffuse) ? 1 : 0;
    info.Specular = (fvf & fvf::Specular) ? 1 : 0;

    info.TexCoordSetCount = (fvf & fvf::TexCountMask) >> fvf::TexCountShift;
    static constexpr std::uint32_t kComponentsBySizeCode[4] = {2, 3, 4, 1};
    // The count field is four bits wide and can exceed the array, so the loop also stops at
    // MaxTexCoordSets. That keeps the shift below within the word: set 7 reads bits 30 and 31.
    for (std::uint32_t set = 0; set < info.TexCoordSetCount && set < FVFInfo::MaxTexCoordSets;
         ++set) {
        info.TexCoords[set] = kComponentsBySizeCode[(fvf >> (16 + 2 * set)) & 3];
    }

    std::uint32_t components = info.Position + info.BlendWeights + info.BlendIndices + info.Normal +
                               info.PointSize + info.Diffuse + info.Specular;
    // Sets that are not in use hold 0 and add nothing.
    for (std::uint32_t count : info.TexCoords)
        components += count;
    info.Stride = 4 * components;
    return info;
}

const FVFInfo& GetFVFInfo(std::uint32_t fvf) {
    return common::Singleton<FVFCache>::Instance().Get(fvf);
}

} // namespace geometry
