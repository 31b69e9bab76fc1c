#pragma once

#include "Common/BaseComponents/Common/Counted.h"
#include "Common/BaseComponents/Math/Box.h"
#include "Common/BaseComponents/Math/Matrix.h"

#include <string>
#include <vector>

namespace models {

// A named attachment point of a model.
struct Locator {
    std::wstring Name = L"Unnamed";
    math::mat4x4 Transform; // relative to the parent bone when there is one
    int ParentBone = -1;    // bone id, -1 for none
    int Type = 2;           // 0: attached to its bone
};

// Frames switched or queried together.
struct FrameGroup {
    std::wstring Name;
    std::vector<int> SubFrames;
};

struct DamageZone {
    std::wstring Name;
    math::box Box;    // in model space
    int Locator = -1; // locator index, -1 for none
};

struct AnimationTrack {
    std::wstring Name;
    float TrackTime = -1.0f; // seconds
    bool Loop = false;
};

struct Animation {
    std::vector<AnimationTrack> Tracks;
};

// A model read from "Models/": its geometry, bones, locators, frame groups and damage zones.
// Shared by every desc and object that shows it, so it is counted. Models are not loaded in
// this build yet; what is here is what descs look up by name when they bind (locators,
// frame groups, damage zones, animation tracks) and the squares they copy.
class Model : public common::basic_counted {
public:
    explicit Model(const std::wstring& name = std::wstring());
    ~Model() override;

    // The name messages quote: the file name without folders once loaded.
    const std::wstring& GetName() const { return name_; }
    void SetName(const std::wstring& name) { name_ = name; }

    // Index of the first entry whose name matches without regard to letter case; -1 when
    // there is none.
    int FindGroupIndex(const std::wstring& name) const;
    int FindDamageZoneIndex(const std::wstring& name) const;
    int FindAnimationTrackIndex(const std::wstring& name) const;
    int FindLocatorIndex(const std::wstring& name) const;

    // The group at the index; an index outside the groups fails with
    // "Incorrect GroupId(%i) for Model(%s)".
    const FrameGroup& GetGroup(int index) const;
    // The parent bone of a locator; -1 for the index -1.
    int GetLocatorParentBone(int index) const;
    // The parent bone of a locator attached to its bone (type 0), else -1.
    int GetAttachedLocatorBone(int index) const;

    std::vector<FrameGroup> Groups;
    std::vector<DamageZone> DamageZones;
    models::Animation Animation;
    math::box Box;
    // Each -1 until loaded; descs copy them when they bind.
    float MaxSquare = -1.0f;
    float FullSquare = -1.0f;
    float IgnoreSquare = -1.0f;
    std::vector<Locator> Locators;

private:
    std::wstring name_;
};

} // namespace models
