/*
 * Drives the render queue with fake effects, instances and meshes that note their calls in one
 * Journal, so both the shape of the queue and the order of drawing can be checked. A test queues
 * draws, compares the counts of groups, instance nodes, draw items or blocks, then empties the
 * journal, calls Draw() and compares what was noted. The table of pass types given to an instance
 * steers the result: the queue asks for a type per depth and builds a group, nodes and draw items
 * from the answers. Reference counts show what the queue holds.
 */
#include "Common/Engine/RenderQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Common/Engine/EffectInstance.h"
#include "EngineTestSupport.h"

namespace {

using engine_test::Journal;
using engine_test::RecordingEffectImpl;
using engine_test::RecordingMesh;

// An effect whose priority is chosen by the test. The number of passes goes to the recording
// implementation, so 2 yields "BeginPass 0" and "BeginPass 1" in the journal.
class PriorityEffect : public render::BasicEffect {
public:
    PriorityEffect(Journal& journal, const std::wstring& name, std::int32_t priority,
                   std::int32_t passes = 1)
        : BasicEffect(new RecordingEffectImpl(journal, passes, name)), priority_(priority) {}
    std::int32_t GetPriority() const override { return priority_; }

private:
    std::int32_t priority_;
};

// An instance with the pass types of a table (the last one for every deeper depth) that is equal
// to an instance of the same key at depth 0, and notes its parameter settings.
class TestInstance : public render::EffectInstance {
public:
    // The table must hold at least one entry, because PassType() falls back on the last one. The
    // journal is kept by reference and has to outlive the instance.
    TestInstance(render::BasicEffectPtr effect, Journal& journal, std::string name,
                 std::vector<std::int32_t> passTypes, int key = 0)
        : EffectInstance(std::move(effect)), journal_(journal), name_(std::move(name)),
          passTypes_(std::move(passTypes)), key_(key) {}
    void Apply() override {}
    // Below depth 0 nothing is equal, not even two instances of the same key. The cast relies on
    // the queues in these tests holding no other kind of instance.
    bool Equals(std::int32_t depth, const EffectInstance& other) const override {
        return depth == 0 && key_ == static_cast<const TestInstance&>(other).key_;
    }
    // With {1, 4}, depth 0 gives 1 and depth 1 gives 4; depth 5 is cut to min(5, 1) = 1 and gives
    // 4 as well.
    std::int32_t PassType(std::int32_t depth) const override {
        return passTypes_[std::min<std::size_t>(static_cast<std::size_t>(depth),
                                                passTypes_.size() - 1)];
    }
    void SetPassParameters(std::int32_t depth) override {
        journal_.push_back("Set " + name_ + " " + std::to_string(depth));
    }

private:
    Journal& journal_;
    std::string name_;
    std::vector<std::int32_t> passTypes_;
    int key_;
};

// A coloring-like instance: one instance node per colour, the meshes below it.
const std::vector<std::int32_t> kColoring = {1, 4};

render::RenderMeshPtr Mesh(Journal& journal, const std::string& name) {
    return render::RenderMeshPtr(new RecordingMesh(journal, name));
}

// The queue calls back into the instance during Draw(), so the instance must still exist then. A
// mesh may be a temporary, since the queue takes its own reference to it.
void Queue(render::RenderQueue& queue, const render::RenderMeshPtr& mesh,
           render::EffectInstance& instance) {
    queue.Add(mesh, mesh->GetWholeSubset(), instance);
}

// A match counts only at position 0 of a line. The trailing space in a prefix matters: "Begin "
// picks "Begin Light" but leaves out "BeginPass 0 Light".
std::vector<std::string> Filtered(const Journal& journal, const std::string& prefix) {
    std::vector<std::string> lines;
    std::copy_if(journal.begin(), journal.end(), std::back_inserter(lines),
                 [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    return lines;
}

TEST(RenderQueue, EffectsAreDrawnBySmallerPriorityFirstAndEqualOnesInOrderOfArrival) {
    Journal journal;
    const render::BasicEffectPtr coloring(new PriorityEffect(journal, L"Coloring", 1000));
    const render::BasicEffectPtr light(new PriorityEffect(journal, L"Light", 600));
    const render::BasicEffectPtr first(new PriorityEffect(journal, L"First", 800));
    const render::BasicEffectPtr second(new PriorityEffect(journal, L"Second", 800));
    // Five instances over four effects: a and e share the Coloring effect and therefore one group,
    // which gives the count of 4 below. The drawing order is then 600, 800, 800, 1000, with First
    // ahead of Second because c was queued before d.
    TestInstance a(coloring, journal, "a", {4}), b(light, journal, "b", {4}),
        c(first, journal, "c", {4}), d(second, journal, "d", {4}), e(coloring, journal, "e", {4});
    render::RenderQueue queue;
    const render::RenderMeshPtr mesh = Mesh(journal, "M");
    for (TestInstance* instance : {&a, &b, &c, &d, &e})
        Queue(queue, mesh, *instance);
    EXPECT_EQ(4u, queue.GetGroupCount());
    journal.clear();
    queue.Draw();
    EXPECT_EQ((Journal{"Begin Light", "Begin First", "Begin Second", "Begin Coloring"}),
              Filtered(journal, "Begin "));
}

TEST(RenderQueue, EqualInstancesShareANodeAndSetTheirParametersOnceAPass) {
    Journal journal;
    const render::BasicEffectPtr effect(new PriorityEffect(journal, L"Coloring", 1000, 2));
    // Keys 1, 1 and 2 make the first two equal at depth 0 and the third different from both.
    TestInstance red(effect, journal, "red", kColoring, 1),
        alsoRed(effect, journal, "red2", kColoring, 1), blue(effect, journal, "blue", kColoring, 2);
    render::RenderQueue queue;
    Queue(queue, Mesh(journal, "A"), red);
    Queue(queue, Mesh(journal, "B"), alsoRed);
    EXPECT_EQ(1u, queue.GetGroupCount());
    EXPECT_EQ(1u, queue.GetInstanceNodeCount());
    EXPECT_EQ(2u, queue.GetDrawItemCount());
    journal.clear();
    queue.Draw();
    // The node was made by red, so only red sets parameters at depth 0, once for both meshes. At
    // depth 1 each draw uses its own instance, which is why red2 appears there and "Set red2 0"
    // does not.
    const Journal pass = {"Set red 0",  "Set red 1", "Streams A", "Draw A",
                          "Set red2 1", "Streams B", "Draw B"};
    Journal expected = {"Begin Coloring", "BeginPass 0 Coloring"};
    expected.insert(expected.end(), pass.begin(), pass.end());
    expected.insert(expected.end(), {"EndPass Coloring", "BeginPass 1 Coloring"});
    expected.insert(expected.end(), pass.begin(), pass.end());
    expected.insert(expected.end(), {"EndPass Coloring", "End Coloring"});
    EXPECT_EQ(expected, journal);

    // The queue was drawn but not cleared, so red's node still counts and blue's makes it two.
    Queue(queue, Mesh(journal, "C"), blue);
    EXPECT_EQ(2u, queue.GetInstanceNodeCount()) << "another colour, another node";
}

TEST(RenderQueue, SevenDrawsUnderOneNodeFillABlockAndChainASecond) {
    Journal journal;
    const render::BasicEffectPtr effect(new PriorityEffect(journal, L"Coloring", 1000));
    // Each instance sits behind its own pointer, so its address stays the same while the vector
    // grows. Declared before the queue, the vector is also destroyed after it.
    std::vector<std::unique_ptr<TestInstance>> instances;
    render::RenderQueue queue;
    for (int i = 0; i < 7; ++i) {
        instances.push_back(
            std::make_unique<TestInstance>(effect, journal, "i" + std::to_string(i), kColoring, 1));
        Queue(queue, Mesh(journal, std::to_string(i)), *instances.back());
    }
    EXPECT_EQ(1u, queue.GetInstanceNodeCount());
    EXPECT_EQ(7u, queue.GetDrawItemCount());
    EXPECT_EQ(3u, queue.GetBlockCount()) << "the group's block, then six and one below the node";
    journal.clear();
    queue.Draw();
    EXPECT_EQ((Journal{"Draw 0", "Draw 1", "Draw 2", "Draw 3", "Draw 4", "Draw 5", "Draw 6"}),
              Filtered(journal, "Draw "));
}

TEST(RenderQueue, NodeTypesDecideWhatIsMerged) {
    struct Case {
        std::vector<std::int32_t> passTypes;
        std::size_t instanceNodes, drawItems;
        const char* what;
    };
    // Both instances have the default key 0 and are equal at depth 0, and they share mesh and
    // subset. Whatever stays apart is thus due to the type alone: {3, 4} gives two nodes with one
    // item each, {1, 4} one node with two items.
    for (const Case& c : {Case{{2, 5}, 0, 1, "type 2 merges draws of one mesh and subset"},
                          Case{{4, 5}, 0, 2, "type 4 never merges"},
                          Case{{3, 4}, 2, 2, "type 3 never merges equal instances"},
                          Case{{1, 4}, 1, 2, "type 1 merges equal instances"}}) {
        Journal journal;
        const render::BasicEffectPtr effect(new PriorityEffect(journal, L"E", 0));
        TestInstance first(effect, journal, "1", c.passTypes),
            second(effect, journal, "2", c.passTypes);
        const render::RenderMeshPtr mesh = Mesh(journal, "A");
        render::RenderQueue queue;
        Queue(queue, mesh, first);
        Queue(queue, mesh, second);
        EXPECT_EQ(c.instanceNodes, queue.GetInstanceNodeCount()) << c.what;
        EXPECT_EQ(c.drawItems, queue.GetDrawItemCount()) << c.what;
    }
}

TEST(RenderQueue, ALeafInstanceBelowADrawItemDrawsThatItemsMesh) {
    Journal journal;
    const render::BasicEffectPtr effect(new PriorityEffect(journal, L"E", 0));
    // Depth 0 makes the draw item, depth 1 an instance node below it, and type 5 at depth 2 adds
    // nothing further. The item sets the streams, but the draw waits until the parameters of depth
    // 1 are set, so "Draw A" follows "Set t 1".
    TestInstance instance(effect, journal, "t", {2, 3, 5});
    render::RenderQueue queue;
    Queue(queue, Mesh(journal, "A"), instance);
    EXPECT_EQ(1u, queue.GetDrawItemCount());
    EXPECT_EQ(1u, queue.GetInstanceNodeCount());
    journal.clear();
    queue.Draw();
    EXPECT_EQ((Journal{"Begin E", "BeginPass 0 E", "Set t 0", "Streams A", "Set t 1", "Draw A",
                       "EndPass E", "End E"}),
              journal);
}

TEST(RenderQueue, APassTypeOutsideTheNodeTypesQueuesNothing) {
    Journal journal;
    const render::BasicEffectPtr effect(new PriorityEffect(journal, L"E", 0));
    TestInstance zero(effect, journal, "0", {0}), six(effect, journal, "6", {6});
    const render::RenderMeshPtr mesh = Mesh(journal, "A");
    render::RenderQueue queue;
    Queue(queue, mesh, zero);
    Queue(queue, mesh, six);
    EXPECT_EQ(0u, queue.GetGroupCount());
    // Only the local pointer is left, so a refused draw takes no reference to its mesh.
    EXPECT_EQ(1, mesh->GetRefCount());
}

TEST(RenderQueue, ClearKeepsTheLargestCountsAndReleasesWhatItHeld) {
    Journal journal;
    const render::BasicEffectPtr effect(new PriorityEffect(journal, L"E", 0));
    TestInstance instance(effect, journal, "i", {4, 5});
    const render::RenderMeshPtr mesh = Mesh(journal, "A");
    render::RenderQueue queue;
    // Type 4 never merges, so the same draw queued 1500 times gives 1500 items with a reference
    // each. Together with the local pointer that makes 1501.
    for (int i = 0; i < 1500; ++i)
        Queue(queue, mesh, instance);
    EXPECT_EQ(1501, mesh->GetRefCount());
    queue.Clear();
    EXPECT_EQ(1500.0f, queue.GetDrawItemHighWater());
    EXPECT_EQ(1.0f, queue.GetGroupHighWater());
    EXPECT_EQ(0u, queue.GetDrawItemCount());
    EXPECT_EQ(0u, queue.GetGroupCount());
    EXPECT_EQ(1, mesh->GetRefCount());
    EXPECT_EQ(2, effect->GetRefCount()) << "ours and the instance's";

    // A smaller round of 10 must not lower the mark of 1500 left by the first.
    for (int i = 0; i < 10; ++i)
        Queue(queue, mesh, instance);
    queue.Clear();
    EXPECT_EQ(1500.0f, queue.GetDrawItemHighWater());
}

} // namespace
