#pragma once

#include "Common/BaseComponents/Common/Counted.h"

#include <boost/serialization/access.hpp>
#include <boost/serialization/export.hpp>

#include <string>
#include <utility>

namespace undo {

// One step of an editor's undo history. The tool never makes one itself, but undo steps
// stored in files (as polymorphic pointers under the key "BaseAction") load and save.
class BaseAction : public common::basic_counted {
public:
    BaseAction();
    explicit BaseAction(std::wstring action);
    ~BaseAction() override;

    // What an editor's step does when it is taken back; a bare action has nothing to do.
    virtual int Apply();

    const std::wstring& GetAction() const { return action_; }
    void SetAction(std::wstring action) { action_ = std::move(action); }

private:
    friend class boost::serialization::access;
    // Instantiated for the program's archive kinds in BaseAction.cpp.
    template <class Archive>
    void serialize(Archive& archive, const unsigned int version);

    std::wstring action_;
};

// Registers the undo step with the archives; called once at start-up, before any archive
// opens.
void RegisterArchiveTypes();

} // namespace undo

BOOST_CLASS_EXPORT_KEY2(undo::BaseAction, "BaseAction")
