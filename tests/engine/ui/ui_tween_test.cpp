// Interface tweens and animation clips that fade and slide panels.
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/scene/animator.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_tween.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ax {
namespace {

// Starts tweens or an animation clip on the test screen, runs the world in fixed frames and reads
// the widgets' values part of the way and at the end. SetUp feeds the window size before it adds
// the screen and then runs one frame, so a test begins with a screen that has been through an
// update. The tests reach widgets by path through get and let time pass only through seconds,
// which makes the expected values simple fractions of each tween's length.
class UiTweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::feedScreenSize({540, 960});
    screen = axtest::addTestScreen(world);
    ASSERT_NE(screen, nullptr);
    world.frame(1.0f / 60);
  }
  template <class T>
  T* get(const char* path) {
    // The path starts below the screen's root and must exist, as each step is followed unchecked.
    return screen->transform()->find(path)->gameObject()->getComponent<T>();
  }
  // Runs whole frames of 1/60 s: 0.25 s is about 15 of them.
  void seconds(float s) { world.runFor(s, 1.0f / 60); }
  World world;
  axtest::UiAssets assets;
  GameObject* screen = nullptr;
};

TEST_F(UiTweenTest, EachInterfaceValueTweensWithEaseDelayAndCompletion) {
  auto* panel = get<RectTransform>("Panel");
  auto* title = get<Label>("Panel/Header/Title");
  auto* group = screen->transform()->find("Panel")->gameObject()->addComponent<CanvasGroup>();
  auto* timer = get<ImageView>("Panel/Timer/Fill");
  auto* slider = get<Slider>("Panel/Volume");
  std::vector<float> sliderEvents;
  slider->onValueChanged.addListener([&](float v) { sliderEvents.push_back(v); });
  int done = 0;
  tween::anchorPos(panel, {-700, 0}, 0.5f).setEase(Ease::Linear).onComplete([&] { ++done; });
  tween::fade(title, 0, 0.5f).setEase(Ease::Linear).onComplete([&] { ++done; });
  tween::fade(group, 0.2f, 1).setDelay(0.25f).setEase(Ease::Linear);
  tween::fillAmount(timer, 1, 1).setEase(Ease::Linear);
  seconds(0.25f);
  // Half of the 0.5 s has passed, so half of -700. The slide covers 1400 units a second, about 23
  // a frame, and 12 allows half a frame of difference.
  EXPECT_NEAR(panel->anchoredPosition.x, -350, 12);
  EXPECT_NEAR(title->alpha(), 0.5f, 0.04f);
  EXPECT_FLOAT_EQ(group->alpha, 1) << "still in its delay";
  // The fill starts at 0.25 and a quarter of its second has gone: 0.25 + 0.1875 = 0.4375.
  EXPECT_NEAR(timer->fillAmount, 0.25f + 0.75f * 0.25f, 0.02f);
  // At about 1.05 s the timer's own tween is over, so from here the slider alone writes the fill.
  seconds(0.8f);
  // The slider drives the timer's fill through the screen's persistent call.
  tween::value(slider, 1.2f, 0.5f).setEase(Ease::Linear);
  seconds(0.25f);
  EXPECT_NEAR(timer->fillAmount, slider->value, 1e-6f);
  // From 0.25 towards 1.2, halfway is about 0.725.
  EXPECT_LT(slider->value, 0.9f);
  seconds(0.3f);
  EXPECT_FLOAT_EQ(panel->anchoredPosition.x, -700);
  Vec3 p = panel->transform()->position();
  // The middle of the 540 px window is 270, and 700 canvas units are 350 px.
  EXPECT_NEAR(p.x, 270 - 350, 0.01f) << "the Transform followed at once";
  EXPECT_FLOAT_EQ(title->alpha(), 0);
  EXPECT_FLOAT_EQ(group->alpha, 0.2f);
  EXPECT_FLOAT_EQ(slider->value, 1) << "the slider shows at most its maximum";
  EXPECT_FALSE(sliderEvents.empty());
  EXPECT_EQ(done, 2);
}

TEST_F(UiTweenTest, KillByTheTargetsIdAndUnscaledTweensAtTimeScaleZero) {
  auto* panel = get<RectTransform>("Panel");
  auto* title = get<Label>("Panel/Header/Title");
  tween::anchorPos(panel, {-700, 0}, 1);
  tween::punchScale(panel->transform(), {0.2f, 0.2f, 0.2f}, 1);
  tween::fade(title, 0, 1).setUnscaled();
  // The time scale is static, not part of this world, so it is put back to 1 below.
  Time::setTimeScale(0);
  seconds(0.5f);
  EXPECT_FLOAT_EQ(panel->anchoredPosition.x, 0) << "a scaled slide waits while the game is paused";
  EXPECT_LT(title->alpha(), 0.9f) << "an unscaled fade goes on";
  EXPECT_EQ(tween::kill(panel->transform()->id()), 2) << "slides belong to the Transform, like every placement tween";
  EXPECT_EQ(tween::kill(title->id()), 1);
  Time::setTimeScale(1);
  // A slide that had outlived the kill would move during this second.
  seconds(1);
  EXPECT_FLOAT_EQ(panel->anchoredPosition.x, 0);
}

TEST_F(UiTweenTest, APanelsCloseClipShrinksFadesAndSlidesIt) {
  std::string error;
  // A key is its time followed by the property's values: [0.5, 0.5, 0.5, 1] is scale (0.5, 0.5, 1)
  // at 0.5 s. An alpha key may have two numbers or four, but not the three tried at the end.
  auto clip = AnimatorController::fromJson(R"({"states": [{"name": "Close", "length": 0.5, "tracks": [
      {"path": "Panel", "property": "scale", "keys": [[0, 1, 1, 1], [0.5, 0.5, 0.5, 1]]},
      {"path": "Panel", "property": "alpha", "keys": [[0, 1], [0.5, 0]]},
      {"path": "Panel/Header", "property": "anchoredPosition", "keys": [[0, 0, 10], [0.5, 0, 200]]},
      {"path": "Panel/Header/Title", "property": "alpha", "keys": [[0, 1, 0, 0], [0.5, 0.5, 0, 0]]}]}]})",
                                           error);
  ASSERT_TRUE(clip) << error;
  auto* group = screen->transform()->find("Panel")->gameObject()->addComponent<CanvasGroup>();
  auto* anim = screen->addComponent<Animator>();
  anim->controller = clip;
  ASSERT_TRUE(anim->play("Close"));
  // Past the clip's 0.5 s, so the values read are those of the last keys.
  seconds(0.6f);
  EXPECT_FLOAT_EQ(group->alpha, 0) << "a CanvasGroup takes the alpha track";
  EXPECT_FLOAT_EQ(get<Label>("Panel/Header/Title")->alpha(), 0.5f) << "a graphic does without a group";
  EXPECT_FLOAT_EQ(get<RectTransform>("Panel/Header")->anchoredPosition.y, 200);
  EXPECT_FLOAT_EQ(get<RectTransform>("Panel")->transform()->localScale().x, 0.5f);

  // Keys of the wrong size for a property are refused.
  EXPECT_FALSE(AnimatorController::fromJson(
      R"({"states": [{"name": "A", "length": 1, "tracks": [{"path": "", "property": "alpha", "keys": [[0, 1, 2]]}]}]})",
      error));
  EXPECT_NE(error.find("2 numbers"), std::string::npos) << error;
}

}  // namespace
}  // namespace ax
