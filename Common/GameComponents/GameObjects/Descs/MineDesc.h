#pragma once

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/Descs/SpecialObjectDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of mines: the detonation a mine becomes and whether soldiers set it off. Its base
// item holds the common items directly, one level less deep than other special kinds.
class MineDesc : public LeafDesc<MineDesc, SpecialObjectDesc> {
public:
    // Its descriptor tree (built in Descriptors/).
    std::unique_ptr<common::FieldDescriptor> CreateDescriptor() override;

    std::wstring DetonationDescName;
    int Type = 0; // 0 anti-tank (soldiers do not set it off), 1 anti-personnel

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::MineDesc, "MineDesc")
