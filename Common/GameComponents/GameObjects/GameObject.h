#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "Common/BaseComponents/Common/Counted.h"

namespace objects {

// A thing of the battle world, made from a desc. Counted: the object manager, the mission
// and pending requests all hold objects. This build knows an object by its id and the file
// name of its desc; the object kinds and their state come with the object world.
class GameObject : public common::basic_counted {
public:
    GameObject(std::int32_t id, std::wstring descFileName)
        : id_(id), descFileName_(std::move(descFileName)) {}

    std::int32_t GetId() const { return id_; }
    // Relative to "Descs/", as the desc manager names descs.
    const std::wstring& GetDescFileName() const { return descFileName_; }

private:
    std::int32_t id_;
    std::wstring descFileName_;
};

} // namespace objects
