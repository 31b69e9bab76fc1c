/*
 * Writes a mission's object list to an archive and rebuilds it from one, in XML or binary form.
 * The file functions at the end pick the archive type and hand the container to it, which leads to
 * save or load. Loading builds the new list aside, restores each object from its record and swaps
 * the list in at the end. A record that cannot be read ends the load, while an object that cannot
 * be restored costs only itself. Both directions drive the shared progress display through
 * ObjectProgress.
 */
#include "Common/GameComponents/Scripts/ObjectContainer.h"

#include <cmath>
#include <exception>

#include <boost/archive/archive_exception.hpp>
#include <boost/format.hpp>
#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/ArchiveItems.h"
#include "Common/BaseComponents/Archives/CountedItems.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/PolyArchives.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Common/Progress.h"
#include "Common/BaseComponents/Debug/LogFile.h"
#include "Common/GameComponents/GameObjects/GameObject.h"

namespace mission_serial {

namespace {

// The least an "Object" item takes in either form: a binary null pointer's class id. A count
// that the rest of the input cannot hold fails before the list is reserved.
constexpr std::size_t kLeastObjectItemBytes = 2;

// Rethrows the exception being handled to learn its type, so it may be called only from inside a
// catch block; with no exception in flight the bare throw would end the program.
void LogObjectInitError(const std::wstring& descName) {
    try {
        throw;
    } catch (const common::io_error& error) {
        debug::Log(boost::wformat(L"ObjectInitError: %s (%s: %s)") % descName %
                   error.GetKindText() % error.GetPath());
    } catch (const common::failure& error) {
        debug::Log(boost::wformat(L"ObjectInitError: %s (%s)") % descName % error.GetText());
    } catch (const common::exception&) {
        debug::Log(boost::wformat(L"ObjectInitError: %s (generic exception)") % descName);
    } catch (...) {
        debug::Log(boost::wformat(L"ObjectInitError: %s (unknown exception)") % descName);
    }
}

} // namespace

ObjectProgress::ObjectProgress(const std::wstring& text, std::size_t count) {
    common::Progress& progress = common::Progress::Instance();
    double end = 0.0;
    progress.GetRange(start_, end);
    const double length = end - start_;
    if (count > 0 && length > 0.0) {
        // Objects per unit of progress. With 100 objects over a range of 10 this is 10, so every
        // 10th object moves the position by 1; with 4 objects it is 0.4, so each object moves it
        // by 2.5.
        const double perUnit = static_cast<double>(count) / length;
        if (perUnit >= 1.0) {
            every_ = static_cast<std::size_t>(perUnit);
            step_ = 1.0;
        } else {
            every_ = 1;
            step_ = length / static_cast<double>(count);
        }
    }
    progress.SetText(text);
    progress.SetPos(start_);
}

void ObjectProgress::Advance(std::size_t index) {
    // A zero every_ means there is nothing to move, and testing it first also keeps the modulo
    // from dividing by zero. With every_ at 10, index 9 is the first to advance.
    if (every_ == 0 || (index + 1) % every_ != 0) return;
    advanced_ += step_;
    common::Progress::Instance().SetPos(start_ + advanced_);
}

template <class Archive>
void ObjectContainer::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    const std::int32_t count = static_cast<std::int32_t>(Objects.size());
    ar << make_nvp("Count", count);
    ObjectProgress progress(L"Saving objects", Objects.size());
    for (std::size_t i = 0; i < Objects.size(); ++i) {
        const objects::GameObject* object = Objects[i].get();
        ar << make_nvp("Object", object);
        progress.Advance(i);
    }
}

template <class Archive>
void ObjectContainer::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    std::int32_t count = 0;
    ar >> make_nvp("Count", count);
    poly::CheckItemCount(ar, count, kLeastObjectItemBytes, "Count");

    ObjectProgress progress(L"Loading objects", static_cast<std::size_t>(count));
    // Read aside: a damaged "Object" item fails the record and leaves the list as it was.
    std::vector<boost::intrusive_ptr<objects::GameObject>> read;
    read.reserve(static_cast<std::size_t>(count));
    // The helper belongs to the archive and is shared by whatever is loaded from it, so it may
    // already hold entries. firstLoaded marks where those of this list begin.
    auto& loaded = ar.template get_helper<poly::detail::LoadedCountedObjects>(
        &poly::detail::LoadedCountedObjects::key);
    const std::size_t firstLoaded = loaded.objects.size();
    loaded.objects.reserve(loaded.objects.size() + static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        objects::GameObject* raw = nullptr;
        try {
            ar >> make_nvp("Object", raw);
        } catch (...) {
            // An object that failed part way is left in the pointer; its count decides.
            const boost::intrusive_ptr<objects::GameObject> adopted(raw);
            // Dropping the vector alone would not free objects that hold each other, so those
            // rebuilt so far are let go explicitly. Objects has not been touched yet when the
            // error goes on to the caller.
            ReleaseReadObjects(read);
            throw;
        }
        // The load hands back a bare pointer; it is owned from here on, before anything else can
        // throw.
        boost::intrusive_ptr<objects::GameObject> object(raw);
        if (raw != nullptr) loaded.objects.emplace_back(raw);
        // Counted before the restore, so objects that fail to rebuild move the progress too.
        progress.Advance(static_cast<std::size_t>(i));
        try {
            // A null item takes the same path as a failed restore: it is counted, logged with an
            // empty name and skipped.
            if (!object) throw common::failure(L"No object");
            object->RestoreFromSaveState();
            if (ReleaseRestoredRecords && !object->ReadsSaveStateForLinks())
                object->ReleaseSaveState();
            // Comes last, so only fully restored objects enter the list. The room reserved for
            // count items means this never reallocates.
            read.push_back(std::move(object));
        } catch (...) {
            // Added to and never reset here, so a container loaded twice carries the sum of both
            // loads.
            ++Errors;
            // The desc a failed restore named, as read: a restore does not change it.
            LogObjectInitError(object ? object->GetDescFileName() : std::wstring());
            if (object) ReleaseReadObjects({object});
        }
    }
    // What the records named but the list did not hold (an order's target gone from play
    // before the save) stands for that object, out of play.
    for (std::size_t i = firstLoaded; i < loaded.objects.size(); ++i) {
        // The range also covers the list's own objects, so whether to mark one is left to the
        // call; entries of other types are passed over.
        if (auto* object = dynamic_cast<objects::GameObject*>(loaded.objects[i].get()))
            object->MarkIfLeftOutOfMission();
    }
    Objects.swap(read);
}

// The pointers are used unchecked, so the list must hold no null.
void ReleaseReadObjects(const std::vector<boost::intrusive_ptr<objects::GameObject>>& objects) {
    for (const boost::intrusive_ptr<objects::GameObject>& object : objects) {
        // First: leaving play empties the crews and turrets through which members are reached.
        object->ReleaseSaveState();
        object->Deactivate();
    }
}

namespace {

template <class Output>
void WriteObjects(const ObjectContainer& container, const char* key, const std::wstring& fileName,
                  const poly::PolyContext& folder) {
    Output out(folder, fileName);
    out.GetArchive() << boost::serialization::make_nvp(key, container);
    // An exception while writing skips this call, and with it the completion of the file.
    out.Close();
}

// The container is already filled when the end of the input is checked, so after a failure there
// the caller still holds the objects read and has to let them go.
template <class Input>
void ReadObjects(ObjectContainer& container, const char* key, const std::wstring& fileName,
                 const poly::PolyContext& folder) {
    Input in(folder, fileName);
    in.GetArchive() >> boost::serialization::make_nvp(key, container);
    // Objects past a "Count" too low would be dropped without a word.
    in.RequireEnd();
}

} // namespace

void WriteObjectsXml(const ObjectContainer& container, const char* key,
                     const std::wstring& fileName, const poly::PolyContext& folder) {
    WriteObjects<poly::XmlOutputArchive>(container, key, fileName, folder);
}

void WriteObjectsBinary(const ObjectContainer& container, const char* key,
                        const std::wstring& fileName, const poly::PolyContext& folder) {
    WriteObjects<poly::BinaryOutputArchive>(container, key, fileName, folder);
}

void ReadObjectsXml(ObjectContainer& container, const char* key, const std::wstring& fileName,
                    const poly::PolyContext& folder) {
    ReadObjects<poly::XmlInputArchive>(container, key, fileName, folder);
}

void ReadObjectsBinary(ObjectContainer& container, const char* key, const std::wstring& fileName,
                       const poly::PolyContext& folder) {
    ReadObjects<poly::BinaryInputArchive>(container, key, fileName, folder);
}

} // namespace mission_serial

// The bodies of save and load stand only in this file, so the archives' versions of them have to
// be instantiated here for other files to link.
HV3_INSTANTIATE_SAVE_LOAD(mission_serial::ObjectContainer)
