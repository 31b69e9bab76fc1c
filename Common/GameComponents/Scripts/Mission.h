#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Common/Timer.h"
#include "Common/BaseComponents/FileSystem/PolyContext.h"
#include "Common/BaseComponents/Lua/Lua.h"
#include "Common/BaseComponents/Lua/LuaValue.h"
#include "Common/Engine/FogParameters.h"
#include "Common/Engine/Light.h"
#include "Common/Engine/Renderer.h"
#include "Common/GameComponents/Map/MapCamera.h"
#include "Common/GameComponents/Scripts/MessageTable.h"
#include "Common/GameComponents/Scripts/MissionObjective.h"

class GameTimer;
namespace map {
class GameMap;
class UnloadApprover;
class ViewCache;
} // namespace map
namespace managers {
class ObjectManager;
}
namespace objects {
class GameObject;
}

// Mission kinds: each but Unspecified names a folder below "Missions/".
enum MissionKind : std::int32_t {
    UnspecifiedMission = 0,
    SingleMission = 1,
    MultiMission = 2,
    CampaignMission = 3,
};

// One order of mission.AddBonus or mission.RemoveBonus, kept for whatever grants bonuses.
struct BonusOrder {
    static constexpr std::int32_t AddBonus = 43;
    static constexpr std::int32_t RemoveBonus = 44;

    std::int32_t Code = AddBonus;
    std::int32_t PlayerId = 0;
    std::int32_t BonusType = 0;
    // -1 unless the bonus type is 6.
    std::int32_t Parameter = -1;
    std::int32_t Reserved[3] = {0, 0, 0};
};

// The one battle the program has loaded: which mission it is and where its files are, the
// strategy camera with its main light and fog, the objectives, messages, script and the
// mission's own Lua state, the common settings (XML or binary files) and how loading errors
// are reported. Creating it creates the map, the object manager and the game clock.
class Mission {
public:
    // The renderer calls it after a device reset, to rebuild what the mission keeps on the
    // device.
    class Reinstancer : public render::RestoreResourceHandler {
    public:
        explicit Reinstancer(Mission& mission) : mission_(mission) {}
        void RestoreResources() override;

    private:
        Mission& mission_;
    };

    static Mission& Instance();

    Mission();
    ~Mission();
    Mission(const Mission&) = delete;
    Mission& operator=(const Mission&) = delete;

    // Reads "XmlFiles" (default true; anything but 0 or 1 is an error that changes nothing)
    // from section "Common" of "Common.ini"; prepares the desc manager in that mode and
    // preloads the descs of "Detonations" and "Effects"; resets the particle-system manager;
    // registers the mission as the renderer's restore handler.
    void ReadCommonSettings();

    // XML rather than binary files, for the mission and the desc manager alike.
    bool GetXmlMode() const { return xmlFiles_; }
    void SetXmlMode(bool xmlMode);

    // Loading errors go to a message box when set, to the log when clear.
    bool GetErrorMessageBox() const { return errorMessageBox_; }
    void SetErrorMessageBox(bool messageBox) { errorMessageBox_ = messageBox; }

    const std::wstring& GetName() const { return name_; }
    const std::wstring& GetLastError() const { return lastError_; }
    void SetLastError(const std::wstring& text) { lastError_ = text; }
    std::int32_t GetKind() const { return kind_; }

    // ---- Folders ----

    // "Missions/", or the kind's folder below it for kinds 1 to 3; created when missing with
    // CreateMissing, else a missing folder throws common::path_not_found_error.
    static poly::PolyContext GetMissionRoot(std::int32_t kind, bool create);
    // Makes the folder of the mission name below the kind's root current (the empty name: the
    // root itself). A name holding "/", "\" or ":", or "..", fails with a common::failure
    // naming it; a folder that cannot be opened throws the file system's error. Either way the
    // name, kind and folder stay as they were: they change only once the folder is open.
    void SetFolder(std::int32_t kind, const std::wstring& name, bool create);
    const poly::PolyContext& GetFolder() const { return folder_; }

    // ---- Load and save ----

    // SetFolder (an existing folder; its errors reach the caller), LoadFiles, then SyncMessages.
    void Load(std::int32_t kind, const std::wstring& name);
    // Restarts, then reads "mission.dat" of the folder, or else the older "game.dat" with the
    // map, the objects and the script; restores the objects' links and starts the mission. An
    // error of the program's family is logged (or boxed), the mission reset and the text kept
    // as the last error; nothing reaches the caller. Any other error is handled alike, as
    // "Unknown exception (...)", and then passed on.
    void LoadFiles();
    // Ends every object's tick, resets the loss counters and the groups, takes the chosen
    // difficulty and runs the mission script.
    void Start();
    // True from a load that succeeded (or a save) to the next load or reset.
    bool IsLoaded() const { return loaded_; }
    // Saves the current mission into its folder (its "edit/" sub-folder must exist), with
    // backups of "mission.dat" and of the objects file of the mode in "edit/"; the map's patch
    // files already stored are kept, or every patch is written afresh. Refused with a
    // common::failure, touching no file, when no mission is loaded.
    void Save(bool keepStoredPatches);
    static constexpr bool KeepStoredPatches = true;
    static constexpr bool RewriteAllPatches = false;
    // Points the mission folder at a new name of the same kind (creating it and "edit/") and
    // saves there with the whole map; no backups. Refused like Save when no mission is loaded.
    void SaveAs(const std::wstring& name);
    // The objects of the XML objects file in "edit/" of the mission folder name below the
    // kind's root, in file order, rebuilt but kept out of the world (objects that fail to
    // rebuild are logged and left out). A name leaving the root fails as in SetFolder; a
    // missing folder or file throws the file system's error. The list changes only on success.
    void ReadObjectList(std::int32_t kind, const std::wstring& name,
                        std::vector<boost::intrusive_ptr<objects::GameObject>>& objects);

    // Loads the map of the mission folder and keeps the map's view cache of the camera (the
    // camera gets its cache index).
    void LoadMap();
    // Reads "objects.dat" of the folder, else (in XML mode) "edit/objects.xml", into the map;
    // objects that fail to rebuild are left out, logged and, with the message-box flag, counted
    // in a box.
    void LoadObjects();
    // Writes the map's objects to "edit/objects.xml" and then "objects.dat", whatever the mode.
    void SaveObjects();

    // ---- Lifetime ----

    // Stops the camera, closes the Lua state and empties the script, releases everything
    // (ReleaseAll), then empties the name, the messages and the last error and gives the
    // mission timer its normal speed. Kind, folder, RevisionName, Flags, sounds, light, fog,
    // objectives and saved Lua data stay: each load replaces them.
    void Reset();
    // Closes the Lua state and empties the groups, the object world, the script events, the
    // descs, models,
    // particle systems, sounds and way points; leaves the renderer.
    void ReleaseAll();
    // Reset keeping the name, the common settings read again, the clocks stopped, the game
    // generator at state 1 and the game tick 0.
    void Restart();

    // ---- Camera, light and fog ----

    // The main light's colours and direction, the camera's projection and speeds, its place
    // and zoom 0.
    void InitCamera();
    // The light's direction becomes v normalised (the zero vector when v is about zero).
    static void SetLightDirection(render::DirLight& light, const math::vec3& v);
    // Orbits the camera around the origin; on a loaded map, after a view update, around the
    // ground under the origin instead, within the bounds the camera's settings select. With
    // pick, a camera that changed has the map pick the point it looks at for its view.
    void InitCameraPosition(bool pick);
    // The map's view of the camera brought up to date (the view is made on first use); when
    // it changed, the main light's shadow camera is fitted to it and, with a mission loaded
    // by name, the sound listener follows the camera. Then, when asked, the play unload pass
    // of the patches. True when the view changed.
    bool UpdateView(bool updatePatches);
    // The same for the editor's view, whose unload pass asks the approver (may be null)
    // before writing a modified patch.
    bool UpdateEditorView(bool unloadPatches, map::UnloadApprover* approver);
    // The bounding steps of the camera's "Bounds": true when it had none to keep (free), or
    // when a step found nothing to measure against.
    bool ConstrainCamera();
    // Moves the eye so that the point it looks at lies inside the map less the camera's
    // border; true when the line of sight never meets the looked-at point's level.
    bool KeepCameraInsideMap();
    // How KeepCameraDistance treats a distance within the zoom range.
    enum class CameraDistance { KeepInside, Smooth };
    // Moves the eye along its line of sight so that its distance to the ground there lies in
    // the camera's zoom range; true when the line of sight meets no ground.
    bool KeepCameraDistance(CameraDistance mode);

    map::MapCamera& GetCamera() { return camera_; }
    const map::MapCamera& GetCamera() const { return camera_; }
    render::DirLight& GetMainLight() { return mainLight_; }
    render::FogParameters& GetFog() { return fog_; }
    map::ViewCache* GetViewCache() const { return viewCache_; }
    bool IsCameraChanged() const { return cameraChanged_; }
    void SetCameraChanged(bool changed) { cameraChanged_ = changed; }
    bool IsCameraLocked() const { return cameraLock_; }
    void SetCameraLock(bool locked) { cameraLock_ = locked; }
    bool IsEditorView() const { return editorView_; }

    // ---- Messages ----

    // Drops the messages the table no longer has, then copies in every shared entry of the
    // table whose id the mission lacks.
    void SyncMessages();
    std::map<std::int32_t, MessageData>& GetMessages() { return messages_; }

    // ---- Stored and script state ----

    std::vector<boost::intrusive_ptr<scripts::MissionObjective>>& GetObjectives() {
        return objectives_;
    }
    std::vector<std::vector<boost::intrusive_ptr<scripts::MissionObjective>>>&
    GetObjectiveCombos() {
        return objectiveCombos_;
    }
    std::vector<BonusOrder>& GetBonusOrders() { return bonusOrders_; }
    const std::wstring& GetScriptText() const { return scriptText_; }
    // Reads "script.lua" of the mission folder (UTF-8) into the script text.
    void LoadScript();
    void SetScriptText(const std::wstring& text) { scriptText_ = text; }
    // ---- The mission's Lua state ----

    // Builds the mission's own Lua state (restricted: the script comes with the mission's
    // data) from the script text: the utility globals, the object globals, the script
    // classes, the table "mission" (its functions; players, groups, objectives and way points
    // as they are now, the difficulty and its three constants) and "ReleaseLua"; then runs
    // the text as the chunk "Mission". An empty text closes the state
    // and leaves the mission without one. Script errors go to "_ALERT" and stop nothing.
    void InitLua();
    // InitLua, then the script's global "PostCreate" once when it defines one; releases the
    // saved Lua data. The last step of a mission's start.
    void RunScript();
    Lua& GetLua() { return lua_; }
    const scripts::LuaValue* GetSavedLuaData() const { return savedLuaData_.get(); }
    void SetSavedLuaData(std::unique_ptr<scripts::LuaValue> data) {
        savedLuaData_ = std::move(data);
    }
    std::int32_t GetDifficulty() const { return difficulty_; }
    std::int32_t GetChosenDifficulty() const { return chosenDifficulty_; }
    void SetChosenDifficulty(std::int32_t difficulty) { chosenDifficulty_ = difficulty; }
    bool IsReleaseRequested() const { return releaseRequest_; }
    void RequestRelease() { releaseRequest_ = true; }
    bool IsReadOnly() const { return readOnly_; }

    const std::wstring& GetRevisionName() const { return revisionName_; }
    void SetRevisionName(const std::wstring& name) { revisionName_ = name; }
    // A byte of the mission record that loading does not interpret.
    std::uint8_t GetFlags() const { return flags_; }
    void SetFlags(std::uint8_t flags) { flags_ = flags; }
    // Sound schemes stored with the mission.
    const std::wstring& GetBackgroundSound() const { return backgroundSound_; }
    void SetBackgroundSound(const std::wstring& scheme) { backgroundSound_ = scheme; }
    const std::wstring& GetBriefingSound() const { return briefingSound_; }
    void SetBriefingSound(const std::wstring& scheme) { briefingSound_ = scheme; }

    common::Timer& GetTimer() { return timer_; }
    Reinstancer& GetReinstancer() { return reinstancer_; }

private:
    friend class boost::serialization::access;
    // "Mission" of the mission file: "RevisionName", "Flags", "MainCamera", "MainLight",
    // "FogParameters", "ObjectManager", "Objectives" (written as held, then kept sorted by
    // name), "BackgroundSound", "BriefingSound", "LuaData" (a pointer, null for none). Between
    // the sounds and "LuaData" the script goes to or comes from "script.lua" of the mission
    // folder. Saved Lua data is written once: saving releases it.
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()
    // The map's view cache of the camera, made when the mission has none yet.
    map::ViewCache& AttachViewCache();
    // What a changed view brings along: the shadow camera and the sound listener.
    void FollowView();
    // Replaces "script.lua" with the script text once written whole; an empty text removes it.
    void SaveScript() const;
    void LeaveRenderer();

    std::wstring revisionName_;
    std::wstring name_;
    std::wstring lastError_;
    map::GameMap& map_;
    managers::ObjectManager& objectManager_;
    std::int32_t kind_ = UnspecifiedMission;
    // The mission's own clock; its speed follows the camera lock.
    common::Timer timer_;
    map::MapCamera camera_;
    // The map's view cache of the camera, attached by a load.
    map::ViewCache* viewCache_ = nullptr;
    bool readOnly_ = false;
    bool xmlFiles_ = true;
    bool cameraChanged_ = true;
    bool cameraLock_ = false;
    bool editorView_ = false;
    bool errorMessageBox_ = true;
    bool releaseRequest_ = false;
    bool loaded_ = false;
    std::uint8_t flags_ = 0;
    render::DirLight mainLight_;
    render::FogParameters fog_;
    GameTimer& gameTimer_;
    std::wstring backgroundSound_;
    std::wstring briefingSound_;
    poly::PolyContext folder_;
    std::vector<boost::intrusive_ptr<scripts::MissionObjective>> objectives_;
    std::vector<std::vector<boost::intrusive_ptr<scripts::MissionObjective>>> objectiveCombos_;
    std::wstring scriptText_;
    Lua lua_{false};
    std::unique_ptr<scripts::LuaValue> savedLuaData_;
    std::int32_t difficulty_ = 1;
    std::int32_t chosenDifficulty_ = 1;
    std::vector<BonusOrder> bonusOrders_;
    std::map<std::int32_t, MessageData> messages_;
    Reinstancer reinstancer_;
};
