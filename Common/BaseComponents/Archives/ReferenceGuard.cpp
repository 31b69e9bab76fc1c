#include "Common/BaseComponents/Archives/ReferenceGuard.h"

#include <algorithm>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/detail/basic_iserializer.hpp>
#include <boost/archive/detail/basic_pointer_iserializer.hpp>
#include <boost/serialization/extended_type_info.hpp>
#include <boost/serialization/extended_type_info_typeid.hpp>
#include <boost/serialization/throw_exception.hpp>
#include <boost/serialization/void_cast.hpp>

#include "Common/BaseComponents/Archives/ArchiveRegistry.h"

namespace poly::detail {

namespace {

using boost::archive::archive_exception;

[[noreturn]] void Refuse(archive_exception::exception_code code, const char* detail) {
    boost::serialization::throw_exception(archive_exception(code, detail));
}

} // namespace

ReferenceGuard::ReferenceGuard(Finder finder) : finder_(finder) {}

std::uint16_t ReferenceGuard::Register(const boost::serialization::extended_type_info* type) {
    // The items of a list and their members are mostly classes met last: known already.
    constexpr std::size_t Recent = 4;
    for (std::size_t i = classes_.size(); i > 0 && i + Recent > classes_.size(); --i)
        if (classes_[i - 1] == type) return static_cast<std::uint16_t>(i - 1);
    // Only classes the program registered come here, far fewer than the indices hold.
    const auto known = known_.emplace(type, static_cast<std::uint16_t>(classes_.size()));
    if (known.second) classes_.push_back(type);
    return known.first->second;
}

void ReferenceGuard::RegisterClass(const boost::archive::detail::basic_iserializer& serializer) {
    Register(&serializer.get_eti());
}

void ReferenceGuard::BeginObject(const boost::archive::detail::basic_iserializer& serializer) {
    current_ = Register(&serializer.get_eti());
    // A pointer's object read in place: its content begins, and an id read now is a member's.
    ownIdNext_ = false;
}

void ReferenceGuard::DeclarePointer(const boost::serialization::extended_type_info& type) {
    announced_ = &type;
}

void ReferenceGuard::BeginPointer(
    const boost::archive::detail::basic_pointer_iserializer* declared) {
    declared_ = declared != nullptr ? &declared->get_eti() : announced_;
    announced_ = nullptr;
    newClassAllowed_ = declared == nullptr || declared->get_basic_serializer().is_polymorphic();
    current_ = kNoClass;
    pointers_.push_back(false);
    ownIdNext_ = true;
}

void ReferenceGuard::EndPointer() {
    lastNamedEarlier_ = pointers_.back();
    pointers_.pop_back();
    ownIdNext_ = false;
}

void ReferenceGuard::CheckDerived(const boost::serialization::extended_type_info& type) {
    if (declared_ == nullptr || *declared_ == type) return;
    // Every pointer of a list of objects asks again: the answer of the library's registry
    // (found by comparing type names) is kept.
    const std::pair<const boost::serialization::extended_type_info*,
                    const boost::serialization::extended_type_info*>
        pair(&type, declared_);
    if (std::find(derived_.begin(), derived_.end(), pair) != derived_.end()) return;
    // The first pointer of this class through this base: the class may have been met before
    // without a name (by value, or through pointers of its own type), and its casts are made
    // now, before the library converts it.
    if (const auto* typed =
            dynamic_cast<const boost::serialization::typeid_system::extended_type_info_typeid_0*>(
                &type)) {
        MakeBaseCasts(typed->get_typeid());
    }
    // The library converts through its registered casts; only addresses are computed.
    alignas(16) static char probe[64];
    if (boost::serialization::void_upcast(type, *declared_, probe + 32) == nullptr) {
        Refuse(archive_exception::unregistered_class,
               "class of a pointer is not its declared type");
    }
    derived_.push_back(pair);
}

void ReferenceGuard::CheckClassId(int classId) {
    if (classId == -1) return; // the null pointer
    if (classId < 0 || static_cast<std::size_t>(classId) > classes_.size()) {
        Refuse(archive_exception::input_stream_error, "invalid class id");
    }
    if (static_cast<std::size_t>(classId) == classes_.size()) {
        // A class met for the first time: its export key follows.
        if (!newClassAllowed_) Refuse(archive_exception::input_stream_error, "invalid class id");
        current_ = kNoClass;
        return;
    }
    CheckDerived(*classes_[classId]);
    current_ = static_cast<std::uint16_t>(classId);
}

void ReferenceGuard::CheckClassName(const char* key) {
    const auto* type =
        key[0] != '\0' ? boost::serialization::extended_type_info::find(key) : nullptr;
    if (type == nullptr || finder_(*type) == nullptr) {
        Refuse(archive_exception::unregistered_class, key);
    }
    if (known_.count(type) != 0) Refuse(archive_exception::input_stream_error, "class named twice");
    CheckDerived(*type);
    current_ = Register(type);
}

void ReferenceGuard::CheckObjectId(std::uint32_t objectId) {
    const bool ownId = ownIdNext_;
    ownIdNext_ = false;
    if (objectId < objects_.size()) {
        if (objects_[objectId] != current_) {
            Refuse(archive_exception::input_stream_error,
                   "reference to an object of another class");
        }
        if (ownId) pointers_.back() = true;
        return;
    }
    objects_.push_back(current_);
}

} // namespace poly::detail
