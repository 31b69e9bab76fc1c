#pragma once
#include <cstdint>
#include <string>

#include <boost/serialization/access.hpp>

#include "Common/BaseComponents/Common/Counted.h"

namespace scripts {

// A bonus a player holds, announced by a message of the mission's message table. The meaning
// of the type numbers belongs to the units that use them.
class Bonus : public common::basic_counted {
public:
    std::int32_t Type = 1;
    std::int32_t Id = -1;
    std::wstring Name;
    std::int32_t MessageId = -1;
    std::int32_t Count = 1;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace scripts
