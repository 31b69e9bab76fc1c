#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/GameComponents/GameObjects/GameObject.h"

namespace mission_serial {

// The objects of a mission as its objects files hold them: "objects.dat" (binary) in the
// mission folder, "objects.xml" (XML) in its "edit/" sub-folder.
//
// Archive form: "Count", then "Object" Count times, each a pointer to objects::GameObject stored
// under its kind's export key. Reading rebuilds every object from its save record; an object
// whose rebuilding fails is left out, counted in Errors and logged as one "ObjectInitError"
// line, and reading goes on. A damaged "Object" item fails the whole record. Both directions
// report their progress.
//
// Read objects keep their save records until their links are restored (RestoreLinks), so that
// the container can be written again as read; a reader that restores the links and fills new
// records before any save (a mission's load) sets ReleaseRestoredRecords, and each object whose
// kind does not read its record for its links lets go of it once rebuilt from it.
struct ObjectContainer {
    std::vector<boost::intrusive_ptr<objects::GameObject>> Objects;
    std::int32_t Errors = 0;
    bool ReleaseRestoredRecords = false;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// The progress of a list of objects over the output's range [s, e]: with L = e - s and n objects,
// every k-th object (k = n / L, truncated) advances it by 1, or, when k is 0, every object by
// L / n. An empty range or list never moves it.
class ObjectProgress {
public:
    // Sets the text and the position s.
    ObjectProgress(const std::wstring& text, std::size_t count);
    // After the object of that index (from 0).
    void Advance(std::size_t index);

private:
    double start_ = 0.0;
    double advanced_ = 0.0;
    double step_ = 0.0;
    std::size_t every_ = 0;
};

// Lets go of objects read from an objects file that never go into play (a listing's, those read
// before their file failed, one that failed to rebuild, those of a mission whose load failed
// after them). Each gives up its record and its members' records, which hold the orders they
// were restored from with their targets, then what it holds of the others (order queues, crews,
// turrets): objects ordered at each other, or one at itself, would otherwise keep each other
// alive for good.
void ReleaseReadObjects(const std::vector<boost::intrusive_ptr<objects::GameObject>>& objects);

// The container under key in the file of the folder; the root key the missions use is
// "Objects". Writing replaces the file only once it is complete.
void WriteObjectsXml(const ObjectContainer& container, const char* key,
                     const std::wstring& fileName, const poly::PolyContext& folder);
void WriteObjectsBinary(const ObjectContainer& container, const char* key,
                        const std::wstring& fileName, const poly::PolyContext& folder);
void ReadObjectsXml(ObjectContainer& container, const char* key, const std::wstring& fileName,
                    const poly::PolyContext& folder);
void ReadObjectsBinary(ObjectContainer& container, const char* key, const std::wstring& fileName,
                       const poly::PolyContext& folder);

} // namespace mission_serial
