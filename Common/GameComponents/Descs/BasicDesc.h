#pragma once

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/GameComponents/FieldDescriptors/FieldDescriptor.h"
#include "Common/GameComponents/FieldDescriptors/StructFieldDescriptor.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

#include <memory>
#include <string>

class Lua;

namespace boost {
namespace serialization {
class access;
}
} // namespace boost

namespace descs {

// The root of every description: the static record a game object is built from. Descs
// are shared by every object made from one file, so they are counted and never copied.
// A desc shows itself to scripts as a table (ExportToLua) and takes changes back from it
// (ImportFromLua), and offers its fields to a property editor (CreateDescriptor).
class BasicDesc : public common::basic_counted, private boost::noncopyable {
public:
    BasicDesc();
    ~BasicDesc() override;

    // The object type the desc is for ("Tank", "House" ...), the key of its creator.
    virtual const std::wstring& GetObjectTypeName() const = 0;
    // Pushes a new table describing the desc: its file name, its type and a pointer
    // object holding it; derived descs add their fields. Returns the values pushed.
    virtual int ExportToLua(Lua& lua, const std::wstring& fileName);
    // ExportToLua with the shared desc metatable ("Release", "Save") on the table.
    virtual int PushToLua(Lua& lua, const std::wstring& fileName);
    // A new descriptor tree over this desc's fields; the caller owns it.
    virtual std::unique_ptr<common::FieldDescriptor> CreateDescriptor();
    // Reads the fields back from the table at stack index 1; the base has none.
    virtual void ImportFromLua(Lua& lua);

private:
    friend class boost::serialization::access;
    // The base stores no items of its own; it exists so derived classes can name it.
    template <class Archive>
    void serialize(Archive&, unsigned int) {}

    // A tree an editor may leave with the desc; nothing in the tool sets one.
    std::unique_ptr<common::FieldDescriptor> descriptor_;
};

using DescPtr = boost::intrusive_ptr<BasicDesc>;

// The bare descriptor tree of a desc: a structure over the desc itself, named after its
// object type followed by "Desc" (the type Tank gives TankDesc). Derived descs add the
// children.
class BasicDescDescriptor : public common::StructFieldDescriptor {
public:
    explicit BasicDescDescriptor(BasicDesc& desc);
};

} // namespace descs
