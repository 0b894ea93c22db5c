/*
 * Checks what a stage's controller binds on Init() and how a skin choice reaches both the runner
 * and the shop's preview. Most tests assemble a small stage by hand with stage() and runnerOn(),
 * call Init() themselves and read the result back; one instead writes a stage template and goes
 * through boot(). The runner has to be attached before Init(), since that call does the searching.
 * The session manager gm and the preview are shared by the fixture's helpers and the tests.
 */
#include "game/session/LevelController.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/gameplay/SkinPreview.h"
#include "tests/game/session/session_fixture.h"

namespace {

// A stage root with a runner wearing five skins, and the shop's preview with five models.
class LevelControllerTest : public SessionTest {
 protected:
  // The base set-up comes first because the lines below already use world and gm.
  void SetUp() override {
    SessionTest::SetUp();
    preview = world.createObject("SkinPreview")->addComponent<SkinPreview>();
    for (int i = 0; i < 5; ++i) {
      ax::GameObject* m = world.createObject("Model" + std::to_string(i + 1));
      m->transform()->setParent(preview->transform());
      preview->skins.push_back(m);
    }
    gm->skinPreview = preview;
  }
  // Builds a live stage: root (LevelController) > children in order; returns the root.
  ax::GameObject* stage(const std::vector<std::string>& children) {
    ax::GameObject* root = world.createObject("Stage");
    root->addComponent<LevelController>();
    // The order of the names matters: when no finish is set, Init() takes the last child as the
    // finish line.
    for (const std::string& n : children) world.createObject(n)->transform()->setParent(root->transform());
    return root;
  }
  PlayerMovement* runnerOn(ax::GameObject* obj) {
    auto* r = obj->addComponent<PlayerMovement>();
    for (int i = 0; i < 5; ++i) {
      ax::GameObject* s = world.createObject("Skin" + std::to_string(i + 1));
      s->transform()->setParent(obj->transform());
      r->skins.push_back(s);
    }
    return r;
  }
  // Gives one flag per skin in list order, so comparing whole vectors catches an extra visible
  // skin as well as a missing one.
  static std::vector<bool> shown(const std::vector<ax::Ref<ax::GameObject>>& objs) {
    std::vector<bool> v;
    for (auto& o : objs) v.push_back(o->activeSelf());
    return v;
  }
  SkinPreview* preview = nullptr;
};

}  // namespace

TEST_F(LevelControllerTest, InitBindsTheRunnerTheLastChildAndTheEquippedSkin) {
  // Chosen before Init(), which applies it. Skin numbers count from 1, so 3 lights index 2 in both
  // lists.
  gm->SetSkinUsed(3);
  ax::GameObject* root = stage({"Track", "Runner", "FinishLine"});
  PlayerMovement* runner = runnerOn(root->transform()->find("Runner")->gameObject());
  auto* lc = root->getComponent<LevelController>();
  lc->Init();
  EXPECT_EQ(lc->playerMovement(), runner);
  EXPECT_EQ(gm->Player(), runner->transform());
  ASSERT_TRUE(lc->finish);
  EXPECT_EQ(lc->finish->gameObject()->name(), "FinishLine");
  std::vector<bool> third = {false, false, true, false, false};
  EXPECT_EQ(shown(runner->skins), third);
  EXPECT_EQ(shown(preview->skins), third) << "the preview shows the same skin";
}

TEST_F(LevelControllerTest, AFinishLineSetInTheStageIsKept) {
  writeStage(1);
  // The stage template names its finish line: a child that is not the last one.
  assets.write("Prefabs/Stages/Stage1.json", R"({"kind":"template","root":{"name":"Stage1",
    "components":[{"type":"LevelController","finish":"Gate"}],
    "children":[{"name":"Gate","position":[0,0,80]},{"name":"Runner","components":[{"type":"PlayerMovement"}]},
                {"name":"Scenery"}]}})");
  boot();
  ASSERT_TRUE(gm->LevelController()->finish);
  EXPECT_EQ(gm->LevelController()->finish->gameObject()->name(), "Gate");
  gm->Player()->setPosition({0, 1, 40});
  // The gate stands at z 80 and the runner at z 40, so the bar reads 40 / 80 = 0.5. Measuring to
  // the last child, Scenery, would not give that.
  EXPECT_FLOAT_EQ(gm->FillBar(), 0.5f);
}

TEST_F(LevelControllerTest, TheFirstActiveRunnerDepthFirstIsBound) {
  ax::GameObject* root = stage({"Benched", "Group", "Finish"});
  ax::GameObject* benched = root->transform()->find("Benched")->gameObject();
  runnerOn(benched);
  // Benched comes first among the children and holds a runner, so only its inactive state makes
  // the search pass on to Group and down to Inner.
  benched->setActive(false);
  ax::GameObject* inner = world.createObject("Inner");
  inner->transform()->setParent(root->transform()->find("Group"));
  PlayerMovement* wanted = runnerOn(inner);
  auto* lc = root->getComponent<LevelController>();
  lc->Init();
  EXPECT_EQ(lc->playerMovement(), wanted);
}

TEST_F(LevelControllerTest, SkinZeroShowsNoExtraModelOnEither) {
  ax::GameObject* root = stage({"Runner", "Finish"});
  PlayerMovement* runner = runnerOn(root->transform()->find("Runner")->gameObject());
  auto* lc = root->getComponent<LevelController>();
  lc->Init();
  // Skin 5 is shown first so that the change to 0 has a visible model to hide.
  lc->ChangeCharacter(5);
  EXPECT_EQ(shown(preview->skins), (std::vector<bool>{false, false, false, false, true}));
  lc->ChangeCharacter(0);
  std::vector<bool> none(5, false);
  EXPECT_EQ(shown(runner->skins), none);
  EXPECT_EQ(shown(preview->skins), none);
}

TEST_F(LevelControllerTest, AStageWithoutARunnerSaysSoAndStillFindsItsFinish) {
  // Capturing starts before Init(), which is where the error is logged.
  ax::LogCapture logs;
  ax::GameObject* root = stage({"Track", "Finish"});
  auto* lc = root->getComponent<LevelController>();
  lc->Init();
  EXPECT_TRUE(logs.contains(ax::LogLevel::Error, "has no runner"));
  EXPECT_EQ(lc->playerMovement(), nullptr);
  EXPECT_EQ(gm->Player(), nullptr);
  ASSERT_TRUE(lc->finish);
  EXPECT_EQ(lc->finish->gameObject()->name(), "Finish");
}
