#pragma once

#include "Common/GameComponents/Descs/BasicDesc.h"

#include <string>
#include <typeinfo>

namespace objects {

// What the table of desc kinds (DescRegistration.cpp) holds of each leaf desc class.
struct DescKind {
    std::wstring typeName; // the object type ("Tank"), the key of the creator
    int leafId = 0;        // 1..24
};

// The row of a leaf desc class in the table of kinds; a class without one is a fault of the
// program (std::logic_error).
const DescKind& FindDescKind(const std::type_info& descClass);

// The shape every leaf desc class shares:
//
//   class TankDesc : public LeafDesc<TankDesc, UnitDesc> { fields, serialize };
//
// Its creator, object-type name and leaf id come from its row in the table of kinds; the class
// adds its fields and its serialize, and declares its export key next to itself.
template <class Desc, class Base>
class LeafDesc : public Base {
public:
    using BaseDesc = Base;

    static descs::DescPtr Create() { return descs::DescPtr(new Desc()); }

    const std::wstring& GetObjectTypeName() const final { return Kind().typeName; }
    int GetLeafId() const final { return Kind().leafId; }

private:
    static const DescKind& Kind() {
        static const DescKind& kind = FindDescKind(typeid(Desc));
        return kind;
    }
};

} // namespace objects
