#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/Sound/SoundEmitter.h"

namespace objects {

// A thing of the battle world, made from a desc. Counted: the object manager, the mission
// and pending requests all hold objects; so does the sound manager for the sounds an object
// asks for. This build knows an object by its id, the file name of its desc and its place;
// the object kinds and their state come with the object world.
class GameObject : public sound::SoundEmitter {
public:
    GameObject(std::int32_t id, std::wstring descFileName)
        : id_(id), descFileName_(std::move(descFileName)) {}

    std::int32_t GetId() const { return id_; }
    // Relative to "Descs/", as the desc manager names descs.
    const std::wstring& GetDescFileName() const { return descFileName_; }

    // Where the object stands: the translation of its current state.
    math::vec3 GetPosition() const override { return position_; }
    void SetPosition(const math::vec3& position) { position_ = position; }

private:
    std::int32_t id_;
    std::wstring descFileName_;
    math::vec3 position_;
};

} // namespace objects
