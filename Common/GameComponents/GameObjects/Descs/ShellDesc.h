#pragma once

#include "Common/GameComponents/GameObjects/Descs/ShellObjectDesc.h"

#include <boost/serialization/export.hpp>

namespace objects {

// The desc of the shells of ballistic guns: the projectile part alone.
class ShellDesc : public ShellObjectDesc {
public:
    static descs::DescPtr Create();

    const std::wstring& GetObjectTypeName() const override;
    int GetLeafId() const override;

    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::ShellDesc, "ShellDesc")
