/*
 * Saves and loads the mission's archive record in one fixed order, with the script file handled
 * part way through. save and load must keep the same names and order, and folder_ must already be
 * the mission's folder when either runs. Saving also changes the mission: it sorts the objectives
 * and drops the stored Lua data.
 */
#include "Common/GameComponents/Scripts/Mission.h"

#include <algorithm>
#include <ostream>

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "Common/BaseComponents/Archives/IntrusivePtrSerialization.h"
#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/TextConversion.h"
#include "Common/GameComponents/GameObjects/ObjectManager.h"

// The mission's record ("Mission" of the mission file). Its script travels beside it, in
// "script.lua" of the mission folder.

namespace {

const wchar_t* const kScriptFile = L"script.lua";

// Objectives with equal names keep their relative order. The comparison dereferences both
// pointers, so the list must hold no null.
void SortObjectivesByName(std::vector<boost::intrusive_ptr<scripts::MissionObjective>>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a->Name < b->Name; });
}

} // namespace

void Mission::LoadScript() {
    scriptText_ = common::FromUtf8(folder_.ReadString(kScriptFile));
}

// The text replaces the file only once written whole; an empty text removes it.
void Mission::SaveScript() const {
    // load treats a missing file as an empty script, so removing it keeps both sides in step.
    if (scriptText_.empty()) {
        if (folder_.IsFile(kScriptFile)) folder_.RemoveFile(kScriptFile);
        return;
    }
    const poly::PolyContext::ReplacementPtr file = folder_.OpenReplacement(kScriptFile);
    std::ostream out(file->GetStreamBuf());
    const std::string text = common::ToUtf8(scriptText_);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Buffered text has to reach the file before Commit puts it in place.
    out.flush();
    file->Commit();
}

template <class Archive>
void Mission::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << make_nvp("RevisionName", revisionName_);
    ar << make_nvp("Flags", flags_);
    ar << make_nvp("MainCamera", camera_);
    ar << make_nvp("MainLight", mainLight_);
    ar << make_nvp("FogParameters", fog_);
    ar << make_nvp("ObjectManager", static_cast<const managers::ObjectManager&>(objectManager_));
    ar << make_nvp("Objectives", objectives_);
    // Written in the order held; the mission keeps them by name from here on.
    Mission& self = const_cast<Mission&>(*this);
    SortObjectivesByName(self.objectives_);
    ar << make_nvp("BackgroundSound", backgroundSound_);
    ar << make_nvp("BriefingSound", briefingSound_);
    SaveScript();
    // A null pointer is archived as such, so a mission without stored data still writes the field
    // that load expects.
    const scripts::LuaValue* luaData = savedLuaData_.get();
    ar << make_nvp("LuaData", luaData);
    // Saved data is written once.
    self.savedLuaData_.reset();
}

template <class Archive>
void Mission::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar >> make_nvp("RevisionName", revisionName_);
    ar >> make_nvp("Flags", flags_);
    ar >> make_nvp("MainCamera", camera_);
    ar >> make_nvp("MainLight", mainLight_);
    ar >> make_nvp("FogParameters", fog_);
    ar >> make_nvp("ObjectManager", objectManager_);
    // Reading into a local list leaves objectives_ untouched if the archive throws here.
    std::vector<boost::intrusive_ptr<scripts::MissionObjective>> objectives;
    ar >> make_nvp("Objectives", objectives);
    SortObjectivesByName(objectives);
    objectives_.swap(objectives);
    ar >> make_nvp("BackgroundSound", backgroundSound_);
    ar >> make_nvp("BriefingSound", briefingSound_);
    if (folder_.IsFile(kScriptFile)) {
        LoadScript();
    } else {
        // Otherwise the text of an earlier script would remain and be run for this mission.
        scriptText_.clear();
    }
    // It starts as null so that the handler below deletes nothing when reading fails before a
    // value is created.
    scripts::LuaValue* luaData = nullptr;
    try {
        ar >> make_nvp("LuaData", luaData);
    } catch (...) {
        // The library leaves a value that failed part way in the pointer.
        const std::unique_ptr<scripts::LuaValue> adopted(luaData);
        throw;
    }
    // The mission owns the value from here on; RunScript drops it once the script has run.
    savedLuaData_.reset(luaData);
    cameraChanged_ = true;
}

HV3_INSTANTIATE_SAVE_LOAD(Mission)
