#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Common/BaseComponents/Common/Timer.h"
#include "Common/Engine/Renderer.h"

class GameTimer;
namespace map {
class GameMap;
}
namespace managers {
class ObjectManager;
}
namespace objects {
class GameObject;
}

// The one battle the program has loaded: which mission it is and where its files are, the
// common settings (XML or binary files) and how loading errors are reported. Creating it
// creates the map, the object manager and the game clock.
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
    std::int32_t GetKind() const { return kind_; }

    // Missions of a kind: 0..3 name the folders below "Missions/". Missions are not loaded or
    // saved in this build yet: these fail with a common::exception that says so.
    //
    // Points the mission folder at "Missions/" + the kind's folder + name and loads it.
    void Load(std::int32_t kind, const std::wstring& name);
    // Saves the current mission into its folder (its "edit/" sub-folder must exist); the map's
    // patch files already stored are kept, or every patch is written afresh.
    void Save(bool keepStoredPatches);
    static constexpr bool KeepStoredPatches = true;
    static constexpr bool RewriteAllPatches = false;
    // Points the mission folder at a new name (creating it and "edit/") and saves there.
    void SaveAs(const std::wstring& name);
    // The objects listed in the XML objects file in "edit/" of the kind's mission root, in
    // file order; the name is not used.
    void ReadObjectList(std::int32_t kind, const std::wstring& name,
                        std::vector<boost::intrusive_ptr<objects::GameObject>>& objects);

    // Releases everything the mission holds; the kind is kept.
    void Reset();
    // Releases the caches the mission fills and leaves the renderer.
    void ReleaseAll();

    common::Timer& GetTimer() { return timer_; }
    Reinstancer& GetReinstancer() { return reinstancer_; }

private:
    void LeaveRenderer();

    std::wstring name_;
    std::wstring lastError_;
    map::GameMap& map_;
    managers::ObjectManager& objectManager_;
    std::int32_t kind_ = 0;
    common::Timer timer_;
    bool xmlFiles_ = true;
    bool errorMessageBox_ = true;
    GameTimer& gameTimer_;
    Reinstancer reinstancer_;
};
