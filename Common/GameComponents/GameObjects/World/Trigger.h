#pragma once
#include <memory>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include "Common/GameComponents/Descs/LeafIds.h"
#include "Common/GameComponents/GameObjects/Descs/TriggerDesc.h"
#include "Common/GameComponents/GameObjects/GameObjectLeaf.h"

namespace objects {

struct TriggerState : GameObjectState {
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

class TriggerSaveState : public GameObjectSaveState {
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

// An invisible marker with a place, an owner and a name: nothing in the game, a white circle in
// the editor.
class Trigger : public GameObjectLeaf<Trigger, GameObject, TriggerState, TriggerSaveState,
                                      TriggerDesc, descs::kTriggerLeaf> {
public:
    static constexpr std::int32_t kCategory = 1;
    static constexpr std::uint32_t kObjectFlags = object_flags::kFogged;
    static constexpr std::uint32_t kClassFlags = 0;

    Trigger();
    Trigger(const std::wstring& descName, std::int32_t id, const Transformation& transform);
    ~Trigger() override;

    void Render() override {}
    void RenderShadow() override {}
    void RenderEditor() override;

    // Two lists no operation fills; kept as the record has them, never stored. Made when first
    // asked for: a mission may hold tens of thousands of triggers.
    std::vector<GameObjectPtr>& FirstList();
    std::vector<GameObjectPtr>& SecondList();

private:
    struct Lists {
        std::vector<GameObjectPtr> First;
        std::vector<GameObjectPtr> Second; // released before the first, as the record does
    };
    std::unique_ptr<Lists> lists_;

    friend class boost::serialization::access;
    // "Leaf".
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects

BOOST_CLASS_EXPORT_KEY2(objects::Trigger, "Trigger")
BOOST_CLASS_EXPORT_KEY2(objects::TriggerSaveState, "TriggerSave")
