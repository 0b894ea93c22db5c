#include <gtest/gtest.h>

#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "game/session/CameraMovement.h"
#include "game/session/GameManager.h"
#include "tests/game/session/session_fixture.h"

namespace {
class CameraFollowTest : public SessionTest {
 protected:
  // The base SetUp has to come first, since it provides the world and gm that the runner is
  // created in and bound to.
  void SetUp() override {
    SessionTest::SetUp();
    runner = world.createObject("Runner");
    gm->SetPlayer(runner->transform());
  }
  ax::Vec3 cam() const { return camera->transform()->position(); }
  ax::GameObject* runner = nullptr;
};
}  // namespace

TEST_F(CameraFollowTest, FromTheStartOfTheTrackItJumpsBehindTheRunner) {
  // ResetCamera alone goes to the start of the track, z -100, whatever the runner does. The runner
  // was never moved from the origin, so the next frame's follow lands on 0 - 6.82 = -6.82.
  gm->camMove->ResetCamera();
  EXPECT_EQ(cam(), (ax::Vec3{0, 11.56f, -100}));
  world.frame(kFrame);
  EXPECT_FLOAT_EQ(cam().x, 0);
  EXPECT_FLOAT_EQ(cam().y, 11.56f);
  EXPECT_FLOAT_EQ(cam().z, -6.82f);
}

TEST_F(CameraFollowTest, ARunnerStandingStillKeepsTheCameraWhereItIs) {
  runner->transform()->setPosition({0, 1, 10});
  // Several frames show that the offset is taken from the runner and not added up: with him at z
  // 10 the camera stays at 3.18 instead of creeping.
  for (int i = 0; i < 5; ++i) {
    world.frame(kFrame);
    EXPECT_FLOAT_EQ(cam().z, 10 - 6.82f);
  }
}

TEST_F(CameraFollowTest, ItFollowsForwardAndBackButNeverSidewaysOrPastHim) {
  // The rule depends on the camera's own z, so the rows only work in this order. At 23.18 the
  // camera still follows a runner who drops back to 25, to 18.18, and one at 19, to 12.18; at 5 he
  // is behind 12.18 and it holds.
  struct Step {
    ax::Vec3 runner;
    float camZ;
  };
  // Starts at -100; each row is the runner's place in one frame and where the camera must be.
  for (Step s : {Step{{3, 1, 20}, 20 - 6.82f},                               // forward and to the side: z only
                 Step{{-2, 4, 30}, 30 - 6.82f},                              // his height does not matter either
                 Step{{0, 1, 25}, 25 - 6.82f},                               // backwards, still ahead of the camera
                 Step{{0, 1, 19}, 19 - 6.82f}, Step{{0, 1, 5}, 19 - 6.82f},  // behind the camera: it stays
                 Step{{0, 1, 40}, 40 - 6.82f}}) {                            // and picks him up again once he is ahead
    runner->transform()->setPosition(s.runner);
    world.frame(kFrame);
    EXPECT_FLOAT_EQ(cam().x, 0);
    EXPECT_FLOAT_EQ(cam().y, 11.56f);
    EXPECT_NEAR(cam().z, s.camZ, 1e-4f) << "runner at z " << s.runner.z;
  }
}

TEST_F(CameraFollowTest, WithoutARunnerItStays) {
  gm->SetPlayer(nullptr);
  // With no runner the camera keeps x and y as well, which the follow would otherwise set to 0 and
  // 11.56.
  camera->transform()->setPosition({1, 2, 3});
  world.frame(kFrame);
  EXPECT_EQ(cam(), (ax::Vec3{1, 2, 3}));
  gm->SetPlayer(runner->transform());
  ax::destroy(runner);
  world.frame(kFrame);
  world.frame(kFrame);
  EXPECT_EQ(cam(), (ax::Vec3{1, 2, 3})) << "a destroyed runner counts as none";
}

TEST_F(CameraFollowTest, ARunnerDestroyedThisFrameIsNotFollowed) {
  // A stage load puts the camera back and destroys the old stage in one step; the old runner, far
  // down the track, lives until the frame ends and must not pull the camera after him.
  runner->transform()->setPosition({0, 1, 112});
  world.frame(kFrame);
  gm->camMove->ResetCamera();
  ax::destroy(runner);
  EXPECT_EQ(gm->Player(), nullptr) << "gone from the destroy call on";
  world.frame(kFrame);
  EXPECT_EQ(cam(), (ax::Vec3{0, 11.56f, -100}));
}

TEST_F(CameraFollowTest, ResetPositionPutsItStraightBehindHim) {
  runner->transform()->setPosition({4, 1, 50});
  // The camera is put ahead of the runner, 80 against 50, where the frame-by-frame follow would
  // leave it. ResetPosition ignores that rule and goes back to 50 - 6.82 = 43.18 within the call.
  camera->transform()->setPosition({0, 0, 80});
  gm->camMove->ResetPosition();
  EXPECT_FLOAT_EQ(cam().x, 0);
  EXPECT_FLOAT_EQ(cam().y, 11.56f);
  EXPECT_FLOAT_EQ(cam().z, 50 - 6.82f);
}

// --- the camera operations of the session

namespace {
class SessionCameraTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    lens = camera->addComponent<ax::Camera>();
    gm->cam = lens;
  }
  // The screen size is static and a test may have changed it, so the default is restored before
  // the next test reads it.
  void TearDown() override {
    ax::Screen::setNativeSize(ax::Screen::kDefaultNative.width, ax::Screen::kDefaultNative.height);
    SessionTest::TearDown();
  }
  ax::Camera* lens = nullptr;
};
}  // namespace

TEST(SessionCamera, BeforeItsFirstFrameTheViewIsSetFromTheScreenShape) {
  constexpr float kFrame = 1.0f / 60.0f;
  struct Case {
    int w, h;
    float vertical;
  };
  // The expected angles keep 30 degrees across: vertical = 2 * atan(tan(15°) / aspect). For
  // 540x960 the aspect is 0.5625, giving 2 * atan(0.476) = 50.94.
  for (Case c : {Case{540, 960, 50.94f}, Case{500, 1000, 56.37f}, Case{1000, 1000, 30.0f}}) {
    // A new world per case is needed because the view is set at the first frame of the manager in
    // it.
    ax::World w;
    ax::Screen::setNativeSize(c.w, c.h);
    auto* g = w.createObject("Services")->addComponent<GameManager>();
    g->cam = w.createObject("Camera")->addComponent<ax::Camera>();
    EXPECT_EQ(g->cam->fieldOfView, 60.0f) << "nothing before the first frame";
    w.frame(kFrame);
    EXPECT_NEAR(g->cam->fieldOfView, c.vertical, 0.01f) << c.w << "x" << c.h;
  }
  ax::Screen::setNativeSize(ax::Screen::kDefaultNative.width, ax::Screen::kDefaultNative.height);
}

TEST_F(SessionCameraTest, ZoomingInFinishesInRealTimeAndStartsPlay) {
  // A zoom running on scaled time would never move with the scale at 0, so the halfway check below
  // would fail.
  ax::Time::setTimeScale(0);
  camera->transform()->setPosition({0, 11.56f, -100});
  gm->ZoomInCamera();
  world.runFor(0.35f);
  ax::Vec3 mid = camera->transform()->position();
  EXPECT_GT(mid.y, 11.56f);
  EXPECT_LT(mid.y, 30.0f) << "on its way while the game's time stands still";
  EXPECT_FALSE(gm->IsGameplay());
  world.runFor(0.4f);
  EXPECT_EQ(camera->transform()->position(), (ax::Vec3{0, 30, -5}));
  EXPECT_TRUE(gm->IsGameplay());
  EXPECT_EQ(ax::Time::timeScale(), 1.0f);
}

TEST_F(SessionCameraTest, ZoomingOutStopsPlayAtOnceAndLeavesTheTimeScale) {
  // Play is switched on first so that its end is seen, and the check right after the call shows it
  // does not wait for the move. The 0.5 scale must survive, where zooming in sets it to 1.
  gm->SetIsGameplay(true);
  ax::Time::setTimeScale(0.5f);
  gm->ZoomOutCamera();
  EXPECT_FALSE(gm->IsGameplay());
  world.runFor(0.8f);
  EXPECT_EQ(camera->transform()->position(), (ax::Vec3{0, 30, -5}));
  EXPECT_FALSE(gm->IsGameplay());
  EXPECT_EQ(ax::Time::timeScale(), 0.5f);
}

TEST_F(SessionCameraTest, TheFollowWinsOverAZoomOnTheSameObject) {
  ax::GameObject* runner = world.createObject("Runner");
  runner->transform()->setPosition({0, 1, 50});
  gm->SetPlayer(runner->transform());
  // The zoom alone would end at y 30, z -5. The follow writes the position after it in the frame,
  // so the camera ends at y 11.56 and z 43.18 instead.
  camera->transform()->setPosition({0, 11.56f, -100});
  gm->ZoomInCamera();
  world.runFor(0.8f);
  EXPECT_FLOAT_EQ(camera->transform()->position().z, 50 - 6.82f);
  EXPECT_FLOAT_EQ(camera->transform()->position().y, 11.56f);
}

// --- through whole stage loads

namespace {
class StageLoadCameraTest : public SessionTest {
 protected:
  ax::Vec3 cam() const { return camera->transform()->position(); }
};
}  // namespace

TEST_F(StageLoadCameraTest, EveryLoadLeavesTheCameraBehindTheNewRunner) {
  boot();
  world.frame(kFrame);
  ASSERT_NEAR(cam().z, -6.82f, 1e-4f) << "the boot's stage";
  // Where runs end: at the finish after a win, part way after a fall, at the start (home from a
  // pause at once).
  for (float endZ : {112.5f, 65.0f, 0.0f, 112.5f}) {
    gm->Player()->setPosition({0, 0.5f, endZ});
    world.frame(kFrame);
    ASSERT_NEAR(cam().z, endZ - 6.82f, 1e-4f);
    ax::TaskHandle load = gm->startTask(gm->LoadLevel(false));
    bool bound = false;
    for (int f = 0; f < 30 && !bound; ++f) {
      world.frame(kFrame);
      if (gm->Player() && gm->LevelController()) {
        bound = true;
        // The first frame with the new runner bound shows him from behind at the follow distance.
        EXPECT_FLOAT_EQ(cam().x, 0);
        EXPECT_FLOAT_EQ(cam().y, 11.56f);
        EXPECT_NEAR(cam().z, gm->Player()->position().z - 6.82f, 1e-4f) << "after a run ending at z " << endZ;
      } else {
        EXPECT_EQ(cam(), (ax::Vec3{0, 11.56f, -100})) << "while no runner is bound, frame " << f << ", z " << endZ;
      }
    }
    ASSERT_TRUE(bound);
    ASSERT_TRUE(world.runUntil([&] { return !load.running(); }, 5));
  }
}
