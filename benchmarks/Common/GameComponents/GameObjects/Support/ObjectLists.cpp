/*
 * Takes a list of game objects through saving and loading, and sets up the map and players around
 * them. To save, the records are filled, the list is written and the records are released; to
 * load, the list is read and then restored. The map and the object manager are singletons, so what
 * one run leaves there meets the next until it is cleared.
 */
#include "ObjectLists.h"

#include <sstream>
#include <streambuf>

#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/BinaryIArchive.h"
#include "Common/BaseComponents/Archives/BinaryOArchive.h"
#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/XmlIArchive.h"
#include "Common/BaseComponents/Archives/XmlOArchive.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"
#include "Common/GameComponents/Map/GameMap.h"
#include "Common/GameComponents/Map/MapInfo.h"

namespace benchmarks {

namespace {

// Stores no bytes, so a huge archive costs no string growth. No put area is set, so single
// characters arrive through overflow and blocks through xsputn; both must count.
class CountingSink : public std::streambuf {
public:
    std::size_t Count() const { return count_; }

protected:
    std::streamsize xsputn(const char*, std::streamsize count) override {
        count_ += static_cast<std::size_t>(count);
        return count;
    }
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) ++count_;
        // Returning eof would tell the stream that the write failed.
        return traits_type::not_eof(c);
    }

private:
    std::size_t count_ = 0;
};

} // namespace

const char* FormName(ArchiveForm form) {
    return form == ArchiveForm::Binary ? "Binary" : "Xml";
}

void PrepareOpenMap(float size) {
    map::MapInfoData data;
    data.MapSize = size;
    data.PatchSize = 64.0f;
    map::MapInfo::Instance().SetData(data);
    map::MapInfo::Instance().UpdateDerived();
    map::GameMap::Instance().BuildTrees();
}

void ClearOpenMap() {
    map::GameMap::Instance().Clear();
    map::GameMap::Instance().BuildTrees();
}

// Each alliance equals its player's id, so the two share none. Call it again after a manager
// reset, before units look up players 1 and 2.
void AddRivalPlayers() {
    managers::ObjectManager& manager = managers::ObjectManager::Instance();
    for (std::int32_t id : {1, 2}) {
        boost::intrusive_ptr<objects::Player> player(new objects::Player);
        player->Id = id;
        player->AllianceId = id;
        manager.AddPlayer(player);
    }
    manager.SetCurrentPlayer(manager.GetPlayer(1));
}

void FillSaveStates(const ObjectList& list) {
    for (const auto& object : list)
        object->FillSaveState();
}

void ReleaseSaveStates(const ObjectList& list) {
    for (const auto& object : list)
        object->ReleaseSaveState();
}

// The archive ends with its branch, so anything its destructor writes is in the stream before the
// caller reads or counts it.
void WriteObjects(ArchiveForm form, const ObjectList& list, std::ostream& out) {
    if (form == ArchiveForm::Binary) {
        poly::BinaryOArchive archive(out);
        archive << boost::serialization::make_nvp("Objects", list);
    } else {
        poly::XmlOArchive archive(out);
        archive << boost::serialization::make_nvp("Objects", list);
    }
}

std::string WriteObjects(ArchiveForm form, const ObjectList& list) {
    std::ostringstream out;
    WriteObjects(form, list, out);
    return out.str();
}

std::size_t WriteAndCountObjects(ArchiveForm form, const ObjectList& list) {
    CountingSink sink;
    std::ostream out(&sink);
    WriteObjects(form, list, out);
    return sink.Count();
}

// The form must be the one the bytes were written in, as it alone picks the reader.
ObjectList ReadObjects(ArchiveForm form, const std::string& bytes) {
    ObjectList list;
    if (form == ArchiveForm::Binary) {
        poly::BinaryIArchive archive(bytes.data(), bytes.size());
        archive >> boost::serialization::make_nvp("Objects", list);
    } else {
        poly::XmlIArchive archive(bytes.data(), bytes.size());
        archive >> boost::serialization::make_nvp("Objects", list);
    }
    return list;
}

// Two passes, since links can point forward in the list: if units 0 and 1 target each other, unit
// 0's links need unit 1 already restored.
void RestoreObjects(const ObjectList& list) {
    for (const auto& object : list)
        object->RestoreFromSaveState();
    for (const auto& object : list) {
        object->RestoreLinks();
        object->EndTick();
    }
}

// Units 0 and 1 may hold each other through their orders, so clearing the list alone would free
// neither. Every queue is emptied before the first object is deactivated.
void DropObjects(ObjectList& list) {
    for (const auto& object : list)
        object->MicroAICommands.clear();
    for (const auto& object : list)
        object->Deactivate();
    list.clear();
    managers::ObjectManager::Instance().Reset();
}

} // namespace benchmarks
