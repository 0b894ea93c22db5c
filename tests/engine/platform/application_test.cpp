/*
 * Checks that a quit request survives a repeated call and a passing frame, and that a world built
 * after the first is destroyed starts without it.
 */
#include "engine/platform/application.h"

#include <gtest/gtest.h>

#include "engine/scene/world.h"

TEST(Application, AQuitRequestLastsForItsWorldOnly) {
  {
    ax::World world;
    EXPECT_FALSE(ax::Application::quitRequested());
    ax::Application::quit();
    ax::Application::quit();
    EXPECT_TRUE(ax::Application::quitRequested());
    world.frame(1.0f / 60);
    EXPECT_TRUE(ax::Application::quitRequested()) << "it waits for the loop to honour it";
  }
  ax::World next;
  EXPECT_FALSE(ax::Application::quitRequested()) << "a new world starts without one";
}
