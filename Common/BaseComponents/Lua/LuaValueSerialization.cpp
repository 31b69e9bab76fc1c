// Archive forms of the script values, and of the serialization library's own recursive form of
// them, which shares the table, pair and byte-array layouts.
#include "Common/BaseComponents/Lua/LuaValue.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/binary_object.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/variant.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace scripts {

using boost::serialization::make_nvp;

namespace {

// Tables nested at most in a file: as deep as scripts can make them (LuaValue::FromLua), far
// short of what would exhaust the native stack.
constexpr int kMaxLoadDepth = 200;
// Counted per thread, so loads running side by side don't use up each other's depth.
thread_local int loadDepth = 0;

// Holds one level of table nesting for as long as it lives. The destructor also runs when an
// exception unwinds a load, so a failed load leaves the count where it began.
class LoadDepthGuard {
public:
    LoadDepthGuard() {
        // With 200 tables already open, the next one throws. The count is raised only after this
        // check, because a constructor that throws gets no destructor call to lower it again.
        if (loadDepth >= kMaxLoadDepth) {
            throw boost::archive::archive_exception(
                boost::archive::archive_exception::input_stream_error,
                "script value nested too deep");
        }
        ++loadDepth;
    }
    ~LoadDepthGuard() { --loadDepth; }
    LoadDepthGuard(const LoadDepthGuard&) = delete;
    LoadDepthGuard& operator=(const LoadDepthGuard&) = delete;
};

} // namespace

template <class Archive>
void LuaNil::serialize(Archive& ar, unsigned int) {
    // Nil has no content: saving writes this zero, and loading reads the byte only to stay in step
    // with the archive.
    char value = 0;
    ar& make_nvp("Value", value);
}

template <class Archive>
void LuaByteArray::serialize(Archive& ar, unsigned int) {
    // Bytes read from a file never load.
    if constexpr (Archive::is_loading::value) dumpedHere_ = false;
    // A fixed 32-bit width keeps the stored size independent of the platform's size_t. When
    // loading, the current size is just a placeholder that the stored one replaces.
    std::uint32_t size = static_cast<std::uint32_t>(Bytes.size());
    ar& make_nvp("Size", size);
    if (size == 0) {
        // Matters when loading into an array that already holds bytes: the old ones must not
        // survive a stored size of 0.
        Bytes.clear();
        return;
    }
    if constexpr (Archive::is_loading::value) {
        // The size comes from the file and decides the allocation below, so this call has to
        // precede the resize.
        poly::RequireInput(ar, size);
        Bytes.resize(size);
    }
    // The wrapper holds only a pointer and a length, so a load writes straight into Bytes, which
    // must already have its full size.
    ar& make_nvp("Data", boost::serialization::make_binary_object(Bytes.data(), size));
}

template <class V>
template <class Archive>
void LuaTableType<V>::KeyValuePair::serialize(Archive& ar, unsigned int) {
    ar& make_nvp("Key", Key);
    ar& make_nvp("Value", Value);
}

template <class V>
template <class Archive>
void LuaTableType<V>::serialize(Archive& ar, unsigned int) {
    if constexpr (Archive::is_loading::value) {
        // Must outlive both reads: nested tables are loaded inside them and come back here through
        // their values' own serialize. Saving takes no guard.
        LoadDepthGuard depth;
        ar& make_nvp("Numbered", Numbered);
        ar& make_nvp("Keyed", Keyed);
    } else {
        ar& make_nvp("Numbered", Numbered);
        ar& make_nvp("Keyed", Keyed);
    }
}

template <class Archive>
void LuaValue::serialize(Archive& ar, unsigned int) {
    int which = GetWhich();
    ar& make_nvp("Which", which);
    if constexpr (Archive::is_loading::value) {
        // The kind read from the file decides what follows, whatever this value held before.
        switch (which) {
            case Nil:
                SetNil();
                break;
            case Boolean: {
                bool value = false;
                ar& make_nvp("Value", value);
                SetBoolean(value);
                break;
            }
            case Number: {
                double value = 0.0;
                ar& make_nvp("Value", value);
                SetNumber(value);
                break;
            }
            case String: {
                std::wstring value;
                ar& make_nvp("Value", value);
                SetString(value);
                break;
            }
            case Table:
                // SetTable installs an empty table and returns a reference to it, so the entries
                // load in place and no finished subtree is copied.
                ar& make_nvp("Value", SetTable());
                break;
            case Function:
                ar& make_nvp("Value", SetFunction());
                break;
            default:
                // Kinds outside 0 to 5 have no known layout, so the rest of the archive could not
                // be read in step. The value still holds what it had before.
                throw boost::archive::archive_exception(
                    boost::archive::archive_exception::input_stream_error,
                    "unknown kind of script value");
        }
    } else {
        switch (which) {
            case Boolean:
                // make_nvp takes a reference to an lvalue, which boost::get on the variant gives;
                // GetBoolean and GetNumber return temporaries.
                ar& make_nvp("Value", boost::get<bool>(value_));
                break;
            case Number:
                ar& make_nvp("Value", boost::get<double>(value_));
                break;
            case String:
                ar& make_nvp("Value", boost::get<std::wstring>(value_));
                break;
            case Table:
                ar& make_nvp("Value", boost::get<TableType>(value_));
                break;
            case Function:
                ar& make_nvp("Value", boost::get<LuaByteArray>(value_));
                break;
            default:
                break; // nil: the kind alone
        }
    }
}

} // namespace scripts

// The serialize templates are defined only in this source file, so other files can link to them
// only through instantiations made here.
HV3_INSTANTIATE_SERIALIZE(scripts::LuaNil)
HV3_INSTANTIATE_SERIALIZE(scripts::LuaByteArray)
HV3_INSTANTIATE_SERIALIZE(scripts::LuaValue)
HV3_INSTANTIATE_SERIALIZE(scripts::LuaValue::TableType)
HV3_INSTANTIATE_SERIALIZE(scripts::LuaValue::TableType::KeyValuePair)
HV3_INSTANTIATE_SERIALIZE(scripts::LuaTableType<scripts::LuaVariant>)
HV3_INSTANTIATE_SERIALIZE(scripts::LuaTableType<scripts::LuaVariant>::KeyValuePair)
HV3_INSTANTIATE_FREE_SAVE_LOAD(boost::serialization, scripts::LuaVariant)
