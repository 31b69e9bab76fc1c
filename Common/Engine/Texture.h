#pragma once
#include <string>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/Engine/TextureData.h"
#include "Common/Engine/TextureDesc.h"
#include "Common/Engine/TextureImpl.h"

namespace render {

// Whether a texture made from a file name is made at all.
enum class TextureCreation {
    Load, // made from the file when it exists
    Fail, // left without data or implementation, as if creation had failed
};

// Whether CreateImpl replaces an implementation the texture already has.
enum class ImplCreation {
    KeepExisting,
    Force,
};

// A texture handle: the creation data (what archives keep) and the back end's implementation
// made from it through the process-wide renderer. The handle outlives implementations: a
// device reset or a reload replaces them.
class Texture : public common::basic_counted {
public:
    // The shared null data, no implementation.
    Texture();
    // From a file of the process-wide file system (an empty name gives the null data).
    explicit Texture(const std::wstring& fileName,
                     TextureCreation creation = TextureCreation::Load);
    // From a file of the given folder.
    Texture(const std::wstring& fileName, poly::PolyContext folder,
            TextureCreation creation = TextureCreation::Load);
    // Empty, of the description: static, dynamic (levels in memory), render target or shadow
    // map by its usage.
    explicit Texture(const TextureDesc& desc);
    ~Texture() override;

    // The implementation, or none.
    TextureImplPtr GetImpl() const { return impl_; }
    // The creation data; none only for a texture whose creation failed.
    TextureDataPtr GetData() const { return data_; }
    // The implementation's description, or the empty one without an implementation.
    TextureDesc GetDescription() const;

    // Makes the implementation again through the process-wide file system, unless there is
    // one; a texture error leaves the texture without one.
    void Recreate();
    // Makes the implementation from the creation data (a static texture's file is looked up in
    // the folder; a missing file changes nothing, and so does a name that leaves the game's
    // folders, which is logged) and takes the implementation's data. Texture errors pass to the
    // caller. Without a renderer nothing is made.
    void CreateImpl(poly::PolyContext folder, ImplCreation creation);

private:
    void CreateFromDesc(const TextureDesc& desc);
    void CreateFromFile(const std::wstring& fileName, poly::PolyContext folder,
                        TextureCreation creation);

    friend class boost::serialization::access;
    // One item, "Data": the creation data through its export key. Loading makes the
    // implementation again.
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    TextureDataPtr data_;
    TextureImplPtr impl_;
};

using TexturePtr = boost::intrusive_ptr<Texture>;

} // namespace render
