/*
 * Checks how a registry keeps track of resources through their addresses: named ones behind a
 * lookup by name, unnamed ones in a list that keeps its order. Registry and resource know of each
 * other, so the tests destroy them in both orders and look at what the other side still holds.
 * Resource is the smallest class that can be entered either way, with an empty name standing for
 * unnamed.
 */
#include "Common/Engine/ResourceRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class Resource : public render::BasicManagedResource {
public:
    explicit Resource(std::wstring name = L"") : name_(std::move(name)) {}
    // Leaves in this destructor, while GetName still answers from name_. Entries are erased by
    // name, and in the base destructor the overrides would no longer be reached.
    ~Resource() override { LeaveRegistry(); }
    std::wstring GetName() const override { return name_; }
    bool HasName() const override { return !name_.empty(); }

private:
    std::wstring name_;
};

using Unnamed = render::ResourceRegistry::UnnamedList;

TEST(ResourceRegistry, ASecondResourceOfANameIsNotEnteredAndErasingIsByName) {
    render::ResourceRegistry registry;
    Resource first(L"Effects/Coloring");
    Resource second(L"Effects/Coloring");
    registry.Register(first);
    registry.Register(second);
    EXPECT_EQ(&first, registry.Find(L"Effects/Coloring"));
    EXPECT_EQ(1u, registry.GetNamed().size());

    // second was refused above, yet its name matches the entry of first, so one entry is erased.
    EXPECT_EQ(1u, registry.Unregister(second));
    EXPECT_EQ(nullptr, registry.Find(L"Effects/Coloring")) << "the first's entry went too";
    EXPECT_EQ(nullptr, registry.Find(L"effects/coloring"));
}

TEST(ResourceRegistry, UnnamedResourcesKeepTheirOrder) {
    render::ResourceRegistry registry;
    Resource a, b, c, stranger;
    registry.Register(a);
    registry.Register(b);
    registry.Register(c);
    // Unnamed resources are told apart by address: stranger was not entered, so nothing is
    // removed.
    EXPECT_EQ(0u, registry.Unregister(stranger));
    EXPECT_EQ((Unnamed{&a, &b, &c}), registry.GetUnnamed());
    EXPECT_EQ(1u, registry.Unregister(b));
    EXPECT_EQ((Unnamed{&a, &c}), registry.GetUnnamed());
    EXPECT_EQ(nullptr, registry.Find(L""));
}

TEST(ResourceRegistry, ResourcesLeaveWhenTheyGo) {
    render::ResourceRegistry registry;
    auto named = std::make_unique<Resource>(L"a");
    auto unnamed = std::make_unique<Resource>();
    registry.Register(*named);
    registry.Register(*unnamed);
    EXPECT_EQ(&registry, named->GetRegistry());
    named.reset();
    unnamed.reset();
    EXPECT_TRUE(registry.GetNamed().empty());
    EXPECT_TRUE(registry.GetUnnamed().empty());
}

TEST(ResourceRegistry, ARegistryThatGoesFirstLeavesItsResourcesAlone) {
    // Declared outside the block so that it outlives the registry.
    Resource survivor(L"a");
    {
        render::ResourceRegistry registry;
        registry.Register(survivor);
    }
    EXPECT_EQ(nullptr, survivor.GetRegistry());
    // The survivor's destructor must not reach the registry that is gone (the sanitizers see
    // it if it does).
}

} // namespace
