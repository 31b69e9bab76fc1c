/*
 * Checks the functions that create, return and delete the one current renderer. That renderer is
 * shared by the whole process, so the fixture deletes it after each test and the next one starts
 * with none.
 */
#include "Common/Engine/RendererFactory.h"

#include <gtest/gtest.h>

#include "Common/Engine/ConsoleRenderer.h"
#include "Common/Engine/RenderErrors.h"

namespace {

class RendererFactoryTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so no renderer is carried over.
    ~RendererFactoryTest() override { DeleteRenderer(); }
};

TEST_F(RendererFactoryTest, OtherKindsBeforeAnyCreationGiveNull) {
    EXPECT_EQ(nullptr, CreateRenderer(7));
    EXPECT_EQ(nullptr, GetRenderer());
}

TEST_F(RendererFactoryTest, KindZeroMakesTheConsoleRendererAndOtherKindsReturnIt) {
    render::Renderer* renderer = CreateRenderer(render::ConsoleRendererKind);
    ASSERT_NE(nullptr, renderer);
    EXPECT_NE(nullptr, dynamic_cast<render::ConsoleRenderer*>(renderer));
    EXPECT_EQ(renderer, GetRenderer());
    // Kind 5 creates nothing: it answers the renderer that exists, and null again once that is
    // deleted below.
    EXPECT_EQ(renderer, CreateRenderer(5));
    EXPECT_TRUE(renderer->IsWindowed());
    EXPECT_FALSE(renderer->IsInitialized());
    EXPECT_EQ(nullptr, renderer->GetRestoreHandler());

    DeleteRenderer();
    EXPECT_EQ(nullptr, GetRenderer());
    EXPECT_EQ(nullptr, CreateRenderer(5));
}

TEST_F(RendererFactoryTest, TheCrashHookStopsTheMovieOfAWindowedRenderer) {
    ReleaseRendererOnCrash(); // no renderer: nothing to do
    render::Renderer* renderer = CreateRenderer(render::ConsoleRendererKind);
    // The movie must be running first, otherwise the state Stopped would prove nothing about the
    // hook.
    renderer->GetMoviePlayer().SetState(render::MoviePlayerDS::Running);
    ReleaseRendererOnCrash();
    EXPECT_EQ(render::MoviePlayerDS::Stopped, renderer->GetMoviePlayer().GetState());
    EXPECT_TRUE(renderer->IsWindowed());
}

TEST_F(RendererFactoryTest, ReplacedRendererStaysValidUntilDeleted) {
    render::Renderer* first = CreateRenderer(render::ConsoleRendererKind);
    render::Renderer* second = CreateRenderer(render::ConsoleRendererKind);
    EXPECT_NE(first, second);
    EXPECT_EQ(second, GetRenderer());
    // Reads through the older pointer after the replacement, so creating a second renderer must
    // not destroy the first.
    EXPECT_TRUE(first->IsWindowed()) << "the first one is still alive";
}

TEST_F(RendererFactoryTest, RestoreHandlerIsKeptUntilRemoved) {
    struct Handler : render::RestoreResourceHandler {
        int restored = 0;
        void RestoreResources() override { ++restored; }
    } handler;
    render::Renderer* renderer = CreateRenderer(render::ConsoleRendererKind);
    renderer->SetRestoreHandler(&handler);
    ASSERT_EQ(&handler, renderer->GetRestoreHandler());
    renderer->GetRestoreHandler()->RestoreResources();
    EXPECT_EQ(1, handler.restored);
    // The handler is a local of this test, while the renderer lives until the fixture is
    // destroyed. Taking the pointer out here keeps the renderer from holding one to a dead object.
    renderer->SetRestoreHandler(nullptr);
    EXPECT_EQ(nullptr, renderer->GetRestoreHandler());
}

} // namespace
