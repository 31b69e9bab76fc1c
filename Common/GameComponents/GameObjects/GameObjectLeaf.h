#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <boost/intrusive_ptr.hpp>
#include <boost/serialization/access.hpp>

#include "Common/GameComponents/GameObjects/Descs/LeafDesc.h"
#include "Common/GameComponents/GameObjects/GameObject.h"
#include "Common/GameComponents/GameObjects/PlacementGrid.h"

namespace objects {

namespace leaf_detail {
// Whether a kind's state carries a drawn placement of its own (the units' render part).
template <class State, class = void>
struct HasRenderPart : std::false_type {};
template <class State>
struct HasRenderPart<State, std::void_t<decltype(std::declval<State&>().RenderTransform)>>
    : std::true_type {};
} // namespace leaf_detail

// What closes every kind: the current and the next state of the kind's state class, the
// kind's save record, its creator and its copy. A kind derives from it:
//
//   class Trigger : public GameObjectLeaf<Trigger, GameObject, TriggerState, TriggerSaveState,
//                                         TriggerDesc, 23> { ... };
//
// and its .cpp includes GameObjectLeafImpl.h and instantiates the leaf's serialize there.
template <class Kind, class Base, class State, class Save, class Desc, int LeafId>
class GameObjectLeaf : public Base {
public:
    using LeafBase = GameObjectLeaf;

    // Made by type name through the object manager: the kind built from the desc at the
    // transform, initialised, and its next state a copy of its current one.
    static GameObjectPtr Create(const std::wstring& descName, std::int32_t id,
                                const Transformation& transform) {
        boost::intrusive_ptr<Kind> object(new Kind(descName, id, transform));
        object->Initialize();
        object->next_ = object->current_;
        return object;
    }

    const std::wstring& GetObjectTypeName() const override {
        static const std::wstring& name = FindDescKind(typeid(Desc)).typeName;
        return name;
    }
    int GetLeafId() const override { return LeafId; }

    void Initialize() override {
        Base::Initialize();
        this->UpdateStatusFlags();
    }
    void EndTick() override {
        Base::EndTick();
        this->ApplyChanges();
    }
    void Activate() override {
        Base::Activate();
        this->ApplyChanges();
    }
    void RestoreFromSaveState() override {
        Base::RestoreFromSaveState();
        next_ = current_;
    }
    // The base's part, then the next state published into the current one.
    void ApplyChanges() override {
        Base::ApplyChanges();
        if (this->GameObjectFlags & object_flags::kStateChanged) {
            {
                const GameObject::StateLock guard(*this);
                PublishNext();
            }
            this->GameObjectFlags &= ~object_flags::kStateChanged;
        } else {
            current_.Epoch = next_.Epoch;
            if (this->RenderFlags & render_flags::kTickChange) {
                if constexpr (leaf_detail::HasRenderPart<State>::value)
                    current_.RenderTransform = next_.RenderTransform;
                this->RenderFlags &= ~render_flags::kTickChange;
            }
        }
        this->RenderFlags &= ~render_flags::kJump;
    }
    // The base's death, then the standing remains when they are asked for.
    void Die(GameObject::Remains remains) override {
        Base::Die(remains);
        if (remains == GameObject::Remains::With) this->CreateStandingRemains();
    }
    void Live(std::int32_t tick) override {
        this->GameObjectFlags &= ~object_flags::kLived;
        Base::Live(tick);
    }
    // The next state's drawn placement := its placement (kinds without one have nothing to do).
    void SyncRenderState() override {
        if constexpr (leaf_detail::HasRenderPart<State>::value) {
            next_.RenderTransform.MatrixRef() = next_.Transformation.GetMatrix();
            next_.RenderTransform.UpdateFromMatrix();
            this->RenderFlags |= render_flags::kApplied;
        }
    }
    // The next state's drawn placement := the matrix, its up vector and heading derived.
    void SetRenderTransform(const math::mat4x4& matrix) override {
        if constexpr (leaf_detail::HasRenderPart<State>::value) {
            next_.RenderTransform.MatrixRef() = matrix;
            next_.RenderTransform.UpdateFromMatrix();
            this->RenderFlags |= render_flags::kApplied;
        }
    }
    void CopyLeafState() override {
        const GameObject::StateLock guard(*this);
        PublishNext();
    }

    const GameObjectState& CurrentState() const override { return current_; }
    const GameObjectState& NextState() const override { return next_; }
    GameObjectState& NextStateRef() override { return next_; }
    // Whoever writes the current state may move it.
    GameObjectState& CurrentStateRef() override {
        NotePlacementChanged(*this);
        return current_;
    }
    const State& LeafCurrentState() const { return current_; }
    const State& LeafNextState() const { return next_; }

    // A fresh id from the manager's counter, the same desc, place and owner.
    GameObjectPtr Clone() const override;

    std::unique_ptr<GameObjectSaveState> CreateSaveState() const override {
        return std::make_unique<Save>();
    }

protected:
    GameObjectLeaf(std::int32_t category, std::uint32_t objectFlags, std::uint32_t classFlags)
        : Base(category, objectFlags, classFlags) {}
    // The current state at the transform, stamped with the clock's tick; the next state stays
    // the identity until the creator copies the current one into it.
    GameObjectLeaf(const std::wstring& descName, std::int32_t id, const Transformation& transform,
                   std::int32_t category, std::uint32_t objectFlags, std::uint32_t classFlags);

private:
    // current := next, noted for the placement grids when the placement changes.
    void PublishNext() {
        if (std::memcmp(&current_.Transformation.GetMatrix(), &next_.Transformation.GetMatrix(),
                        sizeof(math::mat4x4)) != 0)
            NotePlacementChanged(*this);
        current_ = next_;
    }

    State current_;
    State next_;

    friend class boost::serialization::access;
    // "_Base", then "State" (the current state only).
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);
};

} // namespace objects
