#include "Common/GameComponents/Models/Bone.h"

#include <boost/archive/archive_exception.hpp>

#include "Common/BaseComponents/Archives/CollectionItems.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace models {

using boost::serialization::make_nvp;

namespace {

[[noreturn]] void RefuseBones(const char* detail) {
    throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error,
                                            detail);
}

// The bone whose record was read last, and how deep the record being read lies: a pointer
// item that made a new bone has that bone read just before it returns.
thread_local const Bone* g_lastRead = nullptr;
// The bone whose record failed last.
thread_local const Bone* g_failed = nullptr;
thread_local int g_readDepth = 0;

class ReadDepth {
public:
    ReadDepth() {
        if (++g_readDepth > Bone::kMaxDepth) {
            --g_readDepth;
            RefuseBones("bone hierarchy too deep");
        }
    }
    ~ReadDepth() { --g_readDepth; }
    ReadDepth(const ReadDepth&) = delete;
    ReadDepth& operator=(const ReadDepth&) = delete;
};

// The children as the library stores a vector of bone pointers.
class ChildrenItem {
public:
    explicit ChildrenItem(std::vector<std::unique_ptr<Bone>>& children) : children_(children) {}

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int) const {
        poly::SaveCollection(ar, children_.size(), [&](std::size_t i) {
            SaveBonePointer(ar, "item", children_[i].get());
        });
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int) {
        poly::LoadCollection(ar, [&] {
            std::unique_ptr<Bone> child = LoadBonePointer(ar, "item");
            if (child == nullptr) RefuseBones("missing child bone");
            children_.push_back(std::move(child));
        });
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    std::vector<std::unique_ptr<Bone>>& children_;
};

} // namespace

Bone::Bone() = default;

Bone::~Bone() = default;

Bone* Bone::FindById(std::int32_t id) {
    return const_cast<Bone*>(static_cast<const Bone&>(*this).FindById(id));
}

const Bone* Bone::FindById(std::int32_t id) const {
    if (Id == id) return this;
    for (std::size_t i = 0; i < Childs.size(); ++i) {
        const bool last = i + 1 == Childs.size();
        if (last || Childs[i + 1]->Id >= id) {
            if (const Bone* found = Childs[i]->FindById(id)) return found;
        }
    }
    return nullptr;
}

template <class Archive>
void Bone::serialize(Archive& ar, const unsigned int) {
    ChildrenItem children(Childs);
    if constexpr (Archive::is_saving::value) {
        ar << make_nvp("Name", Name);
        ar << make_nvp("Id", Id);
        ar << make_nvp("DefTransform", DefTransform);
        ar << make_nvp("Childs", children);
        ar << make_nvp("Animated", Animated);
    } else {
        try {
            const ReadDepth depth;
            ar >> make_nvp("Name", Name);
            ar >> make_nvp("Id", Id);
            ar >> make_nvp("DefTransform", DefTransform);
            ar >> make_nvp("Childs", children);
            ar >> make_nvp("Animated", Animated);
        } catch (...) {
            // The library leaves a bone whose record failed in the pointer being read; its
            // reader frees it.
            g_failed = this;
            throw;
        }
        g_lastRead = this;
    }
}

template <class Archive>
void SaveBonePointer(Archive& ar, const char* name, const Bone* bone) {
    ar << make_nvp(name, bone);
}

template <class Archive>
std::unique_ptr<Bone> LoadBonePointer(Archive& ar, const char* name) {
    g_lastRead = nullptr;
    g_failed = nullptr;
    Bone* bone = nullptr;
    try {
        ar >> make_nvp(name, bone);
    } catch (...) {
        // A bone made here is ours to free: one whose record failed, or one read whole before
        // an end tag around it failed. Any other is a reference to a bone owned elsewhere.
        if (bone != nullptr && (bone == g_failed || bone == g_lastRead)) delete bone;
        throw;
    }
    if (bone != nullptr && bone != g_lastRead) RefuseBones("bone referred to twice");
    return std::unique_ptr<Bone>(bone);
}

template void SaveBonePointer(poly::BinaryOArchive&, const char*, const Bone*);
template void SaveBonePointer(poly::XmlOArchive&, const char*, const Bone*);
template std::unique_ptr<Bone> LoadBonePointer(poly::BinaryIArchive&, const char*);
template std::unique_ptr<Bone> LoadBonePointer(poly::XmlIArchive&, const char*);

} // namespace models

HV3_INSTANTIATE_SERIALIZE(models::Bone)
