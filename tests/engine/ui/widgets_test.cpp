// Touches on the test screen, headless: the interface takes them first, top-most element
// first, and the game's side of Input never sees a touch that landed on it.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"
#include "engine/ui/mask.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ax {
namespace {

// Feeds pointer events at the test screen frame by frame and checks the widgets, their listeners
// and what the game's side is left with. SetUp builds the screen and adds a probe to a separate
// object in the same world. Each press, move or release feeds one event and runs one frame, so its
// effect can be checked as soon as the helper returns. Changes made straight on a component are
// followed by frame() where a test then reads a tint or a layout. Template values such as Normal
// being on and Volume at 0.25 are starting points that the tests count on.
class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This size makes one window pixel two canvas units. The pixel offsets and expected deltas in
    // the tests depend on that ratio, so changing it means reworking them.
    Input::feedScreenSize({540, 960});
    screen = axtest::addTestScreen(world);
    // A fatal failure here makes gtest skip the test body, so find() never runs on a null screen.
    ASSERT_NE(screen, nullptr);
    probe = world.createObject("Runner")->addComponent<axtest::PointerProbe>();
    world.frame(1.0f / 60);
  }
  // Paths start below the screen's root. The lookup result is followed at once, so the path must
  // exist in the template.
  GameObject* find(const char* path) { return screen->transform()->find(path)->gameObject(); }
  // Returns nullptr when the object lacks the component, which the destroyed-group test checks
  // for. Other callers use the result directly, so there the template must carry the component.
  template <class T>
  T* get(const char* path) {
    return find(path)->getComponent<T>();
  }
  // The point is in the same window pixels that the feed calls take, so it can go straight into
  // press() or tap().
  Vec2 centre(const char* path) { return UiSystem::centreOf(find(path)); }
  void frame() { world.frame(1.0f / 60); }
  void press(Vec2 p) {
    Input::feedPointerDown(0, p);
    frame();
  }
  void move(Vec2 p) {
    Input::feedPointerMove(0, p);
    frame();
  }
  void release(Vec2 p) {
    Input::feedPointerUp(0, p);
    frame();
  }
  // Down and up fall in two separate frames, so the pressed state lasts through a whole frame, and
  // a tap that reaches the game counts one down and one up on the probe.
  void tap(Vec2 p) {
    press(p);
    release(p);
  }

  World world;
  // Built before SetUp runs, so the template file is in place when the screen is loaded. Members
  // are destroyed in reverse order, so the assets go before the world.
  axtest::UiAssets assets;
  GameObject* screen = nullptr;
  axtest::PointerProbe* probe = nullptr;
};

TEST_F(WidgetsTest, AButtonClicksOnReleaseOverItAndTheGameNeverSeesTheTouch) {
  auto* button = get<Button>("Panel/Play");
  int clicks = 0;
  button->onClick.addListener([&] { ++clicks; });
  Vec2 at = centre("Panel/Play");
  press(at);
  EXPECT_TRUE(button->pressed());
  EXPECT_EQ(get<ImageView>("Panel/Play")->tint(), button->pressedColor) << "pressed tint on the target graphic";
  EXPECT_EQ(clicks, 0) << "no click before the release";
  release(at);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(get<Label>("Panel/Clicks")->text, "Clicked!") << "the template's persistent call ran too";
  EXPECT_EQ(get<ImageView>("Panel/Play")->tint(), button->normalColor);
  EXPECT_EQ(probe->downs + probe->helds + probe->ups, 0) << "a tap on a button never steers the runner";

  // A press on the background (which takes no touches) reaches the game as before.
  tap({20, 20});
  // The counts were all zero just before this tap, so the single down and up belong to it alone.
  EXPECT_EQ(probe->downs, 1);
  EXPECT_EQ(probe->ups, 1);
  EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, APressThatSlidesOffDoesNotClickAndOneThatSlidesOnDoesNotEither) {
  auto* button = get<Button>("Panel/Play");
  int clicks = 0;
  button->onClick.addListener([&] { ++clicks; });
  // The Clicks label lies off the button but still on the panel, so touches there miss the button
  // without reaching the game.
  Vec2 at = centre("Panel/Play"), off = centre("Panel/Clicks");
  press(at);
  move(off);
  EXPECT_FALSE(button->pressed()) << "the pressed look follows the finger";
  move(at);
  EXPECT_TRUE(button->pressed()) << "and comes back with it";
  move(off);
  release(off);
  EXPECT_EQ(clicks, 0);
  press(off);
  move(at);
  release(at);
  EXPECT_EQ(clicks, 0) << "a press that began elsewhere is not a click";
  EXPECT_EQ(probe->downs + probe->ups, 0) << "both touches landed on the panel, which takes touches";
}

TEST_F(WidgetsTest, NotInteractableButtonsAndGroupsDoNothingAndLookDisabled) {
  auto* button = get<Button>("Panel/Play");
  int clicks = 0;
  button->onClick.addListener([&] { ++clicks; });
  button->setInteractable(false);
  frame();
  EXPECT_EQ(get<ImageView>("Panel/Play")->tint(), button->disabledColor);
  tap(centre("Panel/Play"));
  EXPECT_EQ(clicks, 0);
  button->setInteractable(true);
  // The button's own flag is back on by now, so the disabled state checked below can only come
  // from the group on its parent.
  auto* group = find("Panel")->addComponent<CanvasGroup>();
  group->interactable = false;
  frame();
  EXPECT_FALSE(button->isInteractable());
  EXPECT_EQ(get<ImageView>("Panel/Play")->tint(), button->disabledColor);
  tap(centre("Panel/Play"));
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(probe->downs, 0) << "a disabled panel still swallows the touch";
  // Without blocking raycasts the whole panel lets touches through to the game.
  group->interactable = true;
  // With interactable restored first, the missing click below is due to blocksRaycasts alone: the
  // touch passes the panel and the probe counts it.
  group->blocksRaycasts = false;
  tap(centre("Panel/Play"));
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(probe->downs, 1);
  group->blocksRaycasts = true;
  tap(centre("Panel/Play"));
  EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, TheBlockerSwallowsEveryTouchWhileItIsUp) {
  auto* easy = get<Toggle>("Panel/Options/Easy");
  auto* slider = get<Slider>("Panel/Volume");
  int clicks = 0;
  get<Button>("Panel/Play")->onClick.addListener([&] { ++clicks; });
  find("Blocker")->setActive(true);
  frame();
  // Each of these taps would have an effect without the blocker. The one on the slider's centre,
  // for example, would move it from 0.25 to about 0.5. The corner tap that follows lies off the
  // panel, so the blocker has to cover that too.
  for (const char* path : {"Panel/Play", "Panel/Options/Easy", "Panel/Volume"}) tap(centre(path));
  tap({10, 10});
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(easy->isOn);
  EXPECT_FLOAT_EQ(slider->value, 0.25f);
  EXPECT_EQ(get<Label>("Panel/Clicks")->text, "Tap <sprite=14> to play");
  EXPECT_EQ(probe->downs + probe->ups, 0) << "nor does the game get them";
  find("Blocker")->setActive(false);
  frame();
  tap(centre("Panel/Play"));
  EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, ToggleGroupsKeepOneOnAndTellOnlyRealChanges) {
  auto* easy = get<Toggle>("Panel/Options/Easy");
  auto* normal = get<Toggle>("Panel/Options/Normal");
  auto* hard = get<Toggle>("Panel/Options/Hard");
  std::vector<std::string> events;
  // Each listener keeps its own copy of the name because it outlives the loop, while all three
  // append to one list so that the order across toggles can be checked.
  for (auto [t, name] : {std::pair{easy, "easy"}, {normal, "normal"}, {hard, "hard"}})
    t->onValueChanged.addListener(
        [&events, n = std::string(name)](bool on) { events.push_back(n + (on ? "+" : "-")); });
  EXPECT_TRUE(normal->isOn);
  EXPECT_TRUE(get<ImageView>("Panel/Options/Normal/On")->enabled()) << "the on graphic shows";
  EXPECT_FALSE(get<ImageView>("Panel/Options/Easy/On")->enabled());
  tap(centre("Panel/Options/Easy"));
  // The toggle that goes off is told before the one that goes on.
  EXPECT_EQ(events, (std::vector<std::string>{"normal-", "easy+"}));
  EXPECT_TRUE(easy->isOn && !normal->isOn && !hard->isOn);
  EXPECT_TRUE(get<ImageView>("Panel/Options/Easy/On")->enabled());
  EXPECT_FALSE(get<ImageView>("Panel/Options/Normal/On")->enabled());
  events.clear();
  tap(centre("Panel/Options/Easy"));
  EXPECT_TRUE(easy->isOn) << "the one that is on stays on";
  EXPECT_TRUE(events.empty()) << "and nothing is told";
  // The quiet setter silences both sides of the change: neither hard going on nor easy going off
  // reaches the list, yet the group's rule still applies.
  hard->setIsOnWithoutNotify(true);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(easy->isOn) << "the group still switched the other off";
  get<ToggleGroup>("Panel/Options")->allowSwitchOff = true;
  tap(centre("Panel/Options/Hard"));
  EXPECT_FALSE(hard->isOn);
  EXPECT_EQ(events, std::vector<std::string>{"hard-"});
  EXPECT_FALSE(get<ToggleGroup>("Panel/Options")->anyTogglesOn());
}

// A group destroyed under its live toggles: they hold it by a handle that goes none, so changing
// one afterwards reads no freed memory, and each toggle goes on as a toggle of its own.
TEST_F(WidgetsTest, AToggleOutlivesItsDestroyedGroup) {
  auto* easy = get<Toggle>("Panel/Options/Easy");
  auto* normal = get<Toggle>("Panel/Options/Normal");
  // Only the group component is destroyed. The Options object and its toggles stay, so a new group
  // can be added to it later. The frame that follows lets the removal take effect before it is
  // checked.
  world.destroy(get<ToggleGroup>("Panel/Options"));
  frame();
  ASSERT_EQ(get<ToggleGroup>("Panel/Options"), nullptr);
  EXPECT_FALSE(easy->group);
  std::vector<std::string> events;
  easy->onValueChanged.addListener([&](bool on) { events.push_back(on ? "easy+" : "easy-"); });
  normal->onValueChanged.addListener([&](bool on) { events.push_back(on ? "normal+" : "normal-"); });
  tap(centre("Panel/Options/Easy"));
  EXPECT_TRUE(easy->isOn);
  EXPECT_TRUE(normal->isOn) << "no group switches the other off";
  normal->setIsOn(false);
  easy->setIsOn(false);
  EXPECT_FALSE(easy->isOn) << "without a group either may be switched off";
  EXPECT_EQ(events, (std::vector<std::string>{"easy+", "normal-", "easy-"}));
  // Switched off and on again (out of the group it had joined), and into a new group.
  easy->gameObject()->setActive(false);
  easy->gameObject()->setActive(true);
  auto* fresh = find("Panel/Options")->addComponent<ToggleGroup>();
  // Both toggles are off when they join, so the new group starts with none on, and the two calls
  // below show the later one switching the earlier one off.
  easy->setGroup(fresh);
  normal->setGroup(fresh);
  normal->setIsOn(true);
  easy->setIsOn(true);
  EXPECT_FALSE(normal->isOn) << "the new group works";
}

TEST_F(WidgetsTest, SlidersFollowTheFingerStayInTheirRangeAndDriveWhatTheyAreWiredTo) {
  auto* slider = get<Slider>("Panel/Volume");
  auto* timer = get<ImageView>("Panel/Timer/Fill");
  Rect bar = find("Panel/Volume")->getComponent<RectTransform>()->worldRect();
  float y = bar.center().y;
  // The fill area is inset 6 canvas units (3 px) on each side.
  auto xAt = [&](float fraction) { return bar.x + 3 + (bar.width - 6) * fraction; };
  press({xAt(0.75f), y});
  EXPECT_NEAR(slider->value, 0.75f, 0.01f) << "the press sets the value at once";
  EXPECT_NEAR(timer->fillAmount, 0.75f, 0.01f) << "through the template's persistent call";
  move({xAt(0.5f), y + 40});
  EXPECT_NEAR(slider->value, 0.5f, 0.01f) << "dragging moves it, even off the bar";
  // Left of the bar the fraction would be negative, so the value stops at the minimum, 0.
  move({bar.x - 200, y});
  EXPECT_FLOAT_EQ(slider->value, 0) << "kept within the range";
  release({bar.x - 200, y});
  RectTransform* fill = find("Panel/Volume/Fill Area/Fill")->getComponent<RectTransform>();
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 0);
  slider->maxValue = 10;
  slider->wholeNumbers = true;
  // With whole numbers and a maximum of 10, 7.4 rounds to 7, which normalizes to 7 / 10 = 0.7.
  slider->setValue(7.4f);
  EXPECT_FLOAT_EQ(slider->value, 7);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.7f);
  frame();
  EXPECT_NEAR(fill->anchorMax.x, 0.7f, 1e-5f);
  int changes = 0;
  slider->onValueChanged.addListener([&](float) { ++changes; });
  slider->setValue(7.2f);
  slider->setValueWithoutNotify(3);
  EXPECT_EQ(changes, 0) << "rounded to the same value, then set quietly";
  // The value is 3 after the quiet set, so 12 is cut to 10 and counts as one real change.
  slider->setValue(12);
  EXPECT_FLOAT_EQ(slider->value, 10);
  EXPECT_EQ(changes, 1);
}

TEST_F(WidgetsTest, DragsGoToTheNearestReceiverAndCancelTheClickOfAButtonUnderThem) {
  auto* drags = find("Panel")->addComponent<DragEvents>();
  std::vector<Vec2> begins, moves, ends;
  drags->onBegin = [&](const PointerEventData& e) { begins.push_back(e.totalDelta); };
  drags->onMove = [&](const PointerEventData& e) { moves.push_back(e.delta); };
  drags->onEnd = [&](const PointerEventData& e) { ends.push_back(e.totalDelta); };
  int clicks = 0;
  get<Button>("Panel/Play")->onClick.addListener([&] { ++clicks; });
  Vec2 at = centre("Panel/Play");
  press(at);
  move(at + Vec2{5, 0});
  EXPECT_TRUE(begins.empty()) << "5 px (10 canvas units) is not a drag yet";
  // The finger goes from +5 to -60 px, which starts the drag and also reports a first move of -65
  // px, or -130 units. The next step, from -60 to -150 px, is -90 px, hence the -180 expected of
  // moves[1].
  move(at + Vec2{-60, 0});
  move(at + Vec2{-150, 0});
  release(at + Vec2{-150, 0});
  ASSERT_EQ(begins.size(), 1u);
  EXPECT_EQ(moves.size(), 2u);
  ASSERT_EQ(ends.size(), 1u);
  // The total runs from the press point, not from where the drag began: -150 px times 2 is -300.
  EXPECT_NEAR(ends[0].x, -300, 0.01f) << "deltas are canvas units (the window is half the reference)";
  EXPECT_NEAR(moves[1].x, -180, 0.01f);
  EXPECT_EQ(clicks, 0) << "a swipe that starts on a button is the panel's";
  tap(at);
  EXPECT_EQ(clicks, 1) << "a tap that does not move stays a click";
}

TEST_F(WidgetsTest, AMaskClipsWhatItsChildrenDrawAndWhereTheyTakeTouches) {
  // Shrink the toggles' row to a mask around the middle toggle only.
  GameObject* options = find("Panel/Options");
  options->addComponent<Mask>();
  options->addComponent<ImageView>()->color = Color::clear();
  options->getComponent<RectTransform>()->setSizeDelta({250, 150});
  frame();
  auto* easy = get<Toggle>("Panel/Options/Easy");
  tap(centre("Panel/Options/Easy"));
  EXPECT_FALSE(easy->isOn) << "outside the mask the toggle takes no touch";
  tap(centre("Panel/Options/Normal"));
  EXPECT_TRUE(get<Toggle>("Panel/Options/Normal")->isOn);
  const UiDrawList& list = UiSystem::of(world).buildDrawList();
  // The loop checks nothing if no batch is clipped, so this flag makes that case fail as well.
  bool clippedBatch = false;
  for (const UiBatch& b : list.batches)
    if (b.clipped) {
      clippedBatch = true;
      Rect m = options->getComponent<RectTransform>()->worldRect();
      EXPECT_NEAR(b.clip.width, m.width, 1.01f);
      EXPECT_NEAR(b.clip.x, m.x, 1.01f);
    }
  EXPECT_TRUE(clippedBatch) << "the toggles draw clipped to the mask";
}

TEST_F(WidgetsTest, ListenersThatThrowAreLoggedAndTheFrameGoesOn) {
  LogCapture logs;
  int after = 0;
  get<Button>("Panel/Play")->onClick.addListener([] {
    throw MissingReference("a reference that is none was followed");
  });
  get<Toggle>("Panel/Options/Hard")->onValueChanged.addListener([&](bool) { ++after; });
  tap(centre("Panel/Play"));
  // Getting here at all shows that the exception did not escape the frame. It must leave exactly
  // one error in the log.
  EXPECT_EQ(logs.count(LogLevel::Error), 1u);
  tap(centre("Panel/Options/Hard"));
  EXPECT_EQ(after, 1) << "the interface still works after the failed listener";
  EXPECT_TRUE(get<Toggle>("Panel/Options/Hard")->isOn);
}

}  // namespace
}  // namespace ax
