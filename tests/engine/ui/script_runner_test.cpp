// Scripted play on the test screen, headless: steps by name, state and read lines, and
// the failures a tester needs to see.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/core/time.h"
#include "engine/scene/animator.h"
#include "engine/scene/registry_fields.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/script_runner.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_tween.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {
// Shows or hides an element once the world has played a given number of frames, as a screen
// that comes up late on a slow machine does.
class ShowLater : public ax::Component {
 public:
  // Held as a Ref and checked on use, so an element that no longer resolves is skipped rather than
  // dereferenced.
  ax::Ref<ax::GameObject> element;
  // Matched by equality, so it must name a frame still to come: a count already passed does
  // nothing. That also lets one component be used twice in a test, by setting a later atFrame and
  // a new show.
  uint64_t atFrame = 0;
  bool show = true;
  void onUpdate() override {
    if (ax::Time::frameCount() == atFrame)
      if (ax::GameObject* e = element.get()) e->setActive(show);
  }
};

// A screen component whose fields hold elements, as the game's screens do.
class Holder : public ax::Component {
  AX_COMPONENT(Holder)

 public:
  // Scripts reach these fields by type and field name: Holder.play is one element,
  // Holder.options[2] the third toggle. count holds a plain number, to give the runner a field
  // that resolves but holds no element.
  ax::Ref<ax::GameObject> play;
  std::vector<ax::Ref<ax::Toggle>> options;
  int count = 0;
};
}  // namespace
// The names listed here are the ones a script can use. Holder.shop is absent, which is what the
// 'has no field' case relies on.
AX_REGISTER(Holder, play, options, count)

namespace ax {
namespace {

class ScriptRunnerTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the Holder type is registered before any
  // script names it.
  static void SetUpTestSuite() { registerComponent<Holder>(); }
  void SetUp() override {
    // The window is half the size of the reference canvas, 540x960 against 1080x1920. The factor 2
    // and the height 960 in at() depend on this size and must change with it.
    Input::feedScreenSize({540, 960});
    screen = axtest::addTestScreen(world);
    ASSERT_NE(screen, nullptr);
    // Counts the touches that get past the interface to the world. Tests expect its three counters
    // to stay at 0 while a script plays on the screen.
    probe = world.createObject("Runner")->addComponent<axtest::PointerProbe>();
    holder = world.createObject("Screens")->addComponent<Holder>();
    holder->play = find("Panel/Play");
    // The order fixes the indexes scripts use: options[0] is Easy, options[1] Normal, options[2]
    // Hard.
    for (const char* t : {"Panel/Options/Easy", "Panel/Options/Normal", "Panel/Options/Hard"})
      holder->options.push_back(find(t)->getComponent<Toggle>());
    // One frame is played before any test body measures a rectangle or a centre, or starts a
    // script.
    world.frame(1.0f / 60);
    // The runner writes to these temporary files instead of the console, so tests can rewind and
    // read back what it printed. The files vanish when TearDown closes them.
    runner.out = std::tmpfile();
    runner.err = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(runner.out);
    std::fclose(runner.err);
  }
  // Takes a path below the screen's root, so 'Panel/Play' here is 'TestScreen/Panel/Play' in a
  // script. The result is dereferenced unchecked: the path must exist.
  GameObject* find(const char* path) { return screen->transform()->find(path)->gameObject(); }
  // Parses and runs a script to its end; the lines it printed are in printed().
  ScriptRunner::Status run(const std::string& script) {
    std::string error;
    // A non-fatal check, because gtest's ASSERT macros can't be used in a function that returns a
    // value.
    EXPECT_TRUE(runner.parse(script, error)) << error;
    // The cap of 5000 frames is about 83 seconds of game time at 60 frames a second. A script that
    // waits longer, default timeout included, would be reported as never ending.
    for (int i = 0; i < 5000; ++i) {
      // The runner acts before each frame, and an ending status returns without playing another.
      // Frame counts read after run() are therefore those at which the script ended, which the
      // exact comparisons in the tests need.
      ScriptRunner::Status s = runner.beforeFrame(world);
      if (s != ScriptRunner::Status::Running) return s;
      world.frame(1.0f / 60);
    }
    ADD_FAILURE() << "the script never ended";
    return ScriptRunner::Status::Failed;
  }
  // Reads from the start of the file every time, so the result holds the lines of all runs so far
  // in the test, not just the last. Reading on to the end of the file leaves the position there
  // for the next run to append.
  std::vector<nlohmann::json> printed() {
    std::vector<nlohmann::json> lines;
    std::rewind(runner.out);
    // Each printed line must fit in this buffer with its newline. A longer one would come back in
    // pieces that don't parse as JSON.
    char buf[8192];
    while (std::fgets(buf, sizeof buf, runner.out)) lines.push_back(nlohmann::json::parse(buf));
    return lines;
  }
  // Reference canvas units from the top-left of a point in window pixels (the window is half size).
  static std::string at(Vec2 window) {
    // Window y grows upwards while script y grows downwards from the top, hence the flip before
    // scaling. The window point (100, 900) becomes x = 200 and y = (960 - 900) * 2 = 120.
    return std::to_string(window.x * 2) + " " + std::to_string((960 - window.y) * 2);
  }

  World world;
  axtest::UiAssets assets;
  // These three point at objects made in the world during SetUp; the fixture doesn't delete them.
  GameObject* screen = nullptr;
  axtest::PointerProbe* probe = nullptr;
  Holder* holder = nullptr;
  ScriptRunner runner;
};

TEST_F(ScriptRunnerTest, BadScriptsAreRefusedBeforeTheRunWithTheLineNumber) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"wait 1\njump\n", "line 2: unknown step 'jump'"},
      {"# setup\n\nwait soon\n", "line 3: 'soon' is not a number of 0 or more"},
      {"wait -1\n", "line 1: '-1' is not a number of 0 or more"},
      {"frames 2.5\n", "line 1: '2.5' is not a whole number"},
      {"press 10\n", "line 1: 'press' is written 'press X Y'"},
      {"tap\n", "line 1: 'tap' is written 'tap TARGET'"},
      {"tap UIShop.skin[x]\n", "line 1: 'UIShop.skin[x]' is not a target (Type.field or Type.field[N])"},
      {"drag 10 20 1 2\n", "line 1: 'drag' is written 'drag DX DY SECONDS'"},
      {"state now\n", "line 1: 'state' is written 'state'"},
      {"move 1e999 0\n", "line 1: '1e999' is not a number"},
      {"ads\n", "line 1: 'ads' is written 'ads close|finish'"},
      {"wait 1\nads skip\n", "line 2: 'ads skip': an ads step is 'ads close' or 'ads finish'"},
  };
  for (const Case& c : cases) {
    // A fresh string for every case, so a message left by the previous one can't satisfy the
    // comparison.
    std::string error;
    EXPECT_FALSE(runner.parse(c.script, error)) << c.script;
    EXPECT_EQ(error, c.error);
  }
}

// Plays one script through taps, a press, a drag and a release, then checks the printed lines by
// index. Seven reads and one state step give the eight lines expected.
TEST_F(ScriptRunnerTest, TapsPressesAndDragsPlayTheScreenByName) {
  Rect bar = find("Panel/Volume")->getComponent<RectTransform>()->worldRect();
  // Maps a slider value to a window point, leaving 3 pixels at each end of the bar. The travel is
  // 344 pixels, so 0.75 lies 258 pixels past the inset left end.
  auto barAt = [&](float fraction) { return Vec2{bar.x + 3 + (bar.width - 6) * fraction, bar.center().y}; };
  std::string script =
      "read TestScreen/Panel/Clicks\n"
      "tap TestScreen/Panel/Play\n"
      "read TestScreen/Panel/Clicks\n"
      "tap Holder.options[2]   # Hard\n"
      "read TestScreen/Panel/Options/Hard\n"
      "read Holder.options[1]\n"
      "press " +
      at(barAt(0.75f)) +
      "\n"
      "read TestScreen/Panel/Volume\n"
      "drag -344 0 0.5\n"
      "release\n"
      "read TestScreen/Panel/Volume\n"
      "read TestScreen/Panel/Timer/Fill\n"
      "state\n"
      "quit\n"
      "tap TestScreen/Panel/Play\n";
  // The provider returns a JSON object as text, and its keys appear in the state line beside the
  // runner's own frame, time and timeScale. Tests that need just those return '{}'.
  runner.stateProvider = [] { return std::string(R"({"state": "MENU", "screens": ["TestScreen"]})"); };
  // Quit is a different status from Finished, which a script gets by running out of steps. The tap
  // written after 'quit' isn't played.
  EXPECT_EQ(run(script), ScriptRunner::Status::Quit);
  auto lines = printed();
  // Fatal, because the checks below index up to lines[7].
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0]["text"], "Tap <sprite=14> to play") << "sprite tags as written";
  EXPECT_EQ(lines[0]["active"], true);
  EXPECT_EQ(lines[1]["text"], "Clicked!");
  EXPECT_EQ(lines[2]["isOn"], true);
  EXPECT_EQ(lines[2]["interactable"], true);
  EXPECT_EQ(lines[2]["text"], "HARD") << "a widget's read carries the label inside it";
  EXPECT_EQ(lines[3]["isOn"], false) << "Normal went off";
  EXPECT_NEAR(lines[4]["value"].get<float>(), 0.75f, 0.01f);
  // 344 reference units to the left is half the bar (688 units between its ends).
  EXPECT_NEAR(lines[5]["value"].get<float>(), 0.25f, 0.01f);
  EXPECT_NEAR(lines[6]["fill"].get<float>(), 0.25f, 0.01f) << "the slider drove the radial fill";
  // A read carries the keys that suit its element: a slider has a value but no isOn.
  EXPECT_FALSE(lines[5].contains("isOn"));
  const nlohmann::json& state = lines[7];
  for (const char* key : {"frame", "time", "timeScale", "state", "screens"}) EXPECT_TRUE(state.contains(key)) << key;
  // Equal because no frame passes between the state step and the quit that ends the run.
  EXPECT_EQ(state["frame"], Time::frameCount());
  EXPECT_EQ(state["state"], "MENU");
  EXPECT_EQ(probe->downs + probe->helds + probe->ups, 0) << "every touch landed on the screen";
  EXPECT_EQ(find("Panel/Clicks")->getComponent<Label>()->text, "Clicked!");
}

// Each case arranges one obstacle, runs a short script and compares the whole failure text, which
// carries the line of the failing step and the target as the script wrote it.
TEST_F(ScriptRunnerTest, ATapFailsOnATargetThatIsMissingHiddenDisabledOrCovered) {
  struct Case {
    const char* script;
    // May be empty. nullptr makes a std::function that tests false, and the loop then skips the
    // call.
    std::function<void()> setup;
    const char* failure;
  } cases[] = {
      {"wait 0\ntap TestScreen/Panel/Nope\n", nullptr,
       "line 2: tap TestScreen/Panel/Nope: 'TestScreen/Panel/Nope' names no element"},
      {"tap TestScreen/Blocker\n", nullptr, "line 1: tap TestScreen/Blocker: it is hidden ('Blocker' is inactive)"},
      {"tap TestScreen/Panel/Play\n", [this] { find("Panel/Play")->getComponent<Button>()->setInteractable(false); },
       "line 1: tap TestScreen/Panel/Play: it is not interactable"},
      {"tap Holder.play\n", [this] { find("Blocker")->setActive(true); },
       "line 1: tap Holder.play: it is covered by 'TestScreen/Blocker'"},
      {"read Holder.options[5]\n", nullptr, "line 1: read Holder.options[5]: Holder.options[5] is past its 3 elements"},
      {"read Holder.options\n", nullptr, "line 1: read Holder.options: Holder.options holds 3 elements: give an index"},
      {"read Holder.count\n", nullptr, "line 1: read Holder.count: Holder.count holds no element"},
      {"read Holder.shop\n", nullptr, "line 1: read Holder.shop: Holder has no field 'shop'"},
      {"tap TestScreen/Panel/Header/Title\n", nullptr,
       "line 1: tap TestScreen/Panel/Header/Title: it takes no touches: nothing at its centre does"},
  };
  for (const Case& c : cases) {
    if (c.setup) c.setup();
    EXPECT_EQ(run(c.script), ScriptRunner::Status::Failed) << c.script;
    EXPECT_EQ(runner.failure(), c.failure);
    // Undoes what any setup did, so a raised blocker or disabled button can't cause the next
    // case's failure.
    find("Blocker")->setActive(false);
    find("Panel/Play")->getComponent<Button>()->setInteractable(true);
  }
  EXPECT_EQ(find("Panel/Clicks")->getComponent<Label>()->text, "Tap <sprite=14> to play") << "no failed tap clicked";
}

TEST_F(ScriptRunnerTest, AScriptedPressThatSlidesOffTheButtonDoesNotClick) {
  // These centres are in window pixels, as at() expects. The Clicks label serves as a point
  // outside the button.
  Vec2 play = UiSystem::centreOf(find("Panel/Play")), below = UiSystem::centreOf(find("Panel/Clicks"));
  EXPECT_EQ(run("press " + at(play) + "\nmove " + at(below) + "\nrelease\nread TestScreen/Panel/Clicks\n"),
            ScriptRunner::Status::Finished);
  EXPECT_EQ(printed().at(0)["text"], "Tap <sprite=14> to play");
  EXPECT_EQ(probe->downs + probe->helds + probe->ups, 0);
  // The same press released over the button clicks.
  EXPECT_EQ(run("press " + at(play) + "\nmove " + at(play + Vec2{4, 0}) + "\nrelease\n"),
            ScriptRunner::Status::Finished);
  EXPECT_EQ(find("Panel/Clicks")->getComponent<Label>()->text, "Clicked!");
}

TEST_F(ScriptRunnerTest, WaitCountsTheUnscaledClockAndScreenshotsNeedADrawingRun) {
  // Stops the scaled clock. If 'wait' counted scaled time, the script would never get past its
  // first step.
  Time::setTimeScale(0);
  double real = Time::unscaledTime(), scaled = Time::time();
  uint64_t frames = Time::frameCount();
  EXPECT_EQ(run("wait 1\nframes 3\nscreenshot shot.png\n"), ScriptRunner::Status::Finished);
  EXPECT_NEAR(Time::unscaledTime() - real, 1 + 3.0 / 60, 1e-6);
  // One second at 60 frames a second is 60 frames, plus the 3 asked for. The skipped screenshot
  // adds none.
  EXPECT_EQ(Time::frameCount() - frames, 63u);
  EXPECT_EQ(Time::time(), scaled) << "the game's own time stood still";
  // The skipped screenshot leaves a notice in the error stream, not the output stream, and the run
  // still counts as Finished.
  std::rewind(runner.err);
  char buf[256] = {};
  ASSERT_TRUE(std::fgets(buf, sizeof buf, runner.err));
  EXPECT_NE(std::string(buf).find("line 3: screenshot shot.png skipped"), std::string::npos) << buf;
  // The time scale is static state shared by all tests, so it goes back to 1 before the next one.
  Time::setTimeScale(1);
}

TEST_F(ScriptRunnerTest, AdsStepsGoToTheHookAndFailWithItsReason) {
  std::vector<std::string> asked;
  // Accepts the first request and refuses the second. The reason is filled in both times, which
  // shows that the runner heeds it when the hook returns false.
  runner.ads = [&](const std::string& what, std::string& why) {
    asked.push_back(what);
    why = "no ad is on screen";
    return asked.size() == 1;
  };
  EXPECT_EQ(run("ads finish\nwait 0.1\nads close\nstate\n"), ScriptRunner::Status::Failed);
  EXPECT_EQ(asked, (std::vector<std::string>{"finish", "close"}));
  EXPECT_EQ(runner.failure(), "line 3: ads close: no ad is on screen");
  EXPECT_TRUE(printed().empty()) << "the run stops at the failed step";
  // With no hook installed, an ads step still parses but fails when played, with the runner's own
  // reason.
  runner.ads = nullptr;
  EXPECT_EQ(run("ads close\n"), ScriptRunner::Status::Failed);
  EXPECT_EQ(runner.failure(), "line 1: ads close: there is no ad network in this run");
}

TEST_F(ScriptRunnerTest, WaitsOnWhatTheGameShowsAreRefusedWhenMalformed) {
  // With this list set, parse() refuses a state name outside it and quotes the list in the error.
  // Tests that leave it unset can wait for WIN without it.
  runner.knownStates = {"MENU", "WIN"};
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"wait until\n", "line 1: 'wait until' is written 'wait until TARGET [visible|interactable|gone] [timeout S]'"},
      {"wait until Holder.play soon\n",
       "line 1: 'soon' is not a condition: 'wait until' is written 'wait until TARGET [visible|interactable|gone] "
       "[timeout S]'"},
      {"wait until Holder.play interactable timeout\n", "line 1: 'timeout' needs a number of seconds"},
      {"wait until Holder.play timeout\n", "line 1: 'timeout' needs a number of seconds"},
      {"wait until Holder.play timeout -1\n", "line 1: '-1' is not a number of 0 or more"},
      {"wait until Holder.play gone timeout 2 3\n",
       "line 1: 'wait until' is written 'wait until TARGET [visible|interactable|gone] [timeout S]'"},
      {"wait until Holder.options[x]\n", "line 1: 'Holder.options[x]' is not a target (Type.field or Type.field[N])"},
      {"wait state\n", "line 1: 'wait state' is written 'wait state NAME [timeout S]'"},
      {"wait state LOST\n", "line 1: 'LOST' is not a state (MENU, WIN)"},
      {"wait state WIN timeout soon\n", "line 1: 'soon' is not a number of 0 or more"},
      {"wait idle now\n", "line 1: 'now' is not a condition: 'wait idle' is written 'wait idle [timeout S]'"},
      {"wait untill Holder.play\n",
       "line 1: 'wait untill' is not a wait: it is written 'wait SECONDS', 'wait until TARGET ...', 'wait state NAME "
       "...' or 'wait idle ...'"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(runner.parse(c.script, error)) << c.script;
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  // The well-formed counterparts: the condition and the timeout can each be left out. These are
  // parsed but not run.
  EXPECT_TRUE(
      runner.parse("wait until Holder.play\nwait until TestScreen/Panel/Play interactable timeout 2\n"
                   "wait until Holder.play gone\nwait state WIN timeout 0.5\nwait idle\n",
                   error))
      << error;
}

TEST_F(ScriptRunnerTest, WaitUntilLetsFramesPassUntilTheTargetIsShownSteadyOrGone) {
  auto* later = world.createObject("Later")->addComponent<ShowLater>();
  later->element = find("Panel/Play");
  // The element appears during the frame with this count, and the runner looks again before the
  // next one. The state step follows in that same look, so its frame equals atFrame exactly.
  later->atFrame = Time::frameCount() + 40;
  find("Panel/Play")->setActive(false);
  runner.stateProvider = [] { return std::string("{}"); };
  EXPECT_EQ(run("wait until Holder.play\nstate\n"), ScriptRunner::Status::Finished);
  ASSERT_EQ(printed().size(), 1u);
  EXPECT_EQ(printed()[0]["frame"], later->atFrame) << "the script went on right after the frame that showed it";

  // Interactable waits for a button that slides in to stop before tapping it, so the tap clicks.
  RectTransform* play = find("Panel/Play")->getComponent<RectTransform>();
  Vec2 home = play->anchoredPosition;
  play->anchoredPosition = home + Vec2{0, -900};
  // Half a second is 30 frames at this rate, the least the wait may take. The button is active all
  // the while, so waiting for mere visibility would let the tap through during the slide.
  tween::anchorPos(play, home, 0.5f).setUnscaled();
  uint64_t from = Time::frameCount();
  EXPECT_EQ(run("wait until Holder.play interactable\ntap Holder.play\nread TestScreen/Panel/Clicks\n"),
            ScriptRunner::Status::Finished);
  EXPECT_GE(Time::frameCount() - from, 30u) << "it tapped while the button was still sliding";
  EXPECT_EQ(find("Panel/Clicks")->getComponent<Label>()->text, "Clicked!");

  // Gone: hidden a little later, or naming nothing at all.
  later->atFrame = Time::frameCount() + 12;
  later->show = false;
  from = Time::frameCount();
  EXPECT_EQ(run("wait until Holder.play gone\nwait until TestScreen/Panel/Nope gone\n"),
            ScriptRunner::Status::Finished);
  // Exactly 12: the first wait ends right after the frame that hides the button, and the second
  // passes at once because a path that names nothing already counts as gone.
  EXPECT_EQ(Time::frameCount() - from, 12u);
}

TEST_F(ScriptRunnerTest, AWaitThatTimesOutFailsWithItsLineAndWhatTheGameShowedInstead) {
  runner.stateName = [] { return std::string("MENU"); };
  // A non-empty text means the application is still busy, and 'wait idle' quotes it as the reason
  // when it times out.
  runner.pending = [] { return std::string("the input blocker is up"); };
  // Stays up for every case. It covers the button without hiding it, so the button isn't
  // interactable, yet 'gone' fails with 'it is shown'.
  find("Blocker")->setActive(true);
  struct Case {
    const char* script;
    const char* failure;
  } cases[] = {
      {"state\nwait until TestScreen/Panel/Nope timeout 0.5\n",
       "line 2: wait until TestScreen/Panel/Nope visible: not so after 0.5 s ('TestScreen/Panel/Nope' names no "
       "element)"},
      {"wait until Holder.play interactable timeout 0.5\n",
       "line 1: wait until Holder.play interactable: not so after 0.5 s (it is covered by 'TestScreen/Blocker')"},
      {"wait until Holder.play gone timeout 0.5\n",
       "line 1: wait until Holder.play gone: not so after 0.5 s (it is shown)"},
      {"wait state WIN timeout 0.5\n", "line 1: wait state WIN: not so after 0.5 s (the state is MENU)"},
      {"wait idle timeout 0.5\n", "line 1: wait idle: not so after 0.5 s (the input blocker is up)"},
  };
  for (const Case& c : cases) {
    double start = Time::unscaledTime();
    EXPECT_EQ(run(c.script), ScriptRunner::Status::Failed) << c.script;
    EXPECT_EQ(runner.failure(), c.failure);
    // The runner checks once a frame, so it may give up as much as one frame after the half
    // second.
    EXPECT_NEAR(Time::unscaledTime() - start, 0.5, 1.0 / 60 + 1e-6) << "gave up at its timeout: " << c.script;
  }
  // Without a timeout a wait gives the game the default time, on the unscaled clock.
  Time::setTimeScale(0);
  double start = Time::unscaledTime();
  EXPECT_EQ(run("wait state WIN\n"), ScriptRunner::Status::Failed);
  EXPECT_NEAR(Time::unscaledTime() - start, ScriptRunner::kDefaultTimeout, 1.0 / 60 + 1e-6);
  Time::setTimeScale(1);
  find("Blocker")->setActive(false);
}

TEST_F(ScriptRunnerTest, WaitStateAndWaitIdleFollowTheApplication) {
  std::string state = "LOADING";
  uint64_t menuAt = Time::frameCount() + 25;
  // Reports LOADING until the given frame, then MENU. The wait asks before each frame, so the
  // state line below carries menuAt itself.
  runner.stateName = [&] { return Time::frameCount() >= menuAt ? std::string("MENU") : state; };
  runner.stateProvider = [] { return std::string("{}"); };
  EXPECT_EQ(run("wait state MENU\nstate\n"), ScriptRunner::Status::Finished);
  EXPECT_EQ(printed().at(0)["frame"], menuAt);

  // Idle: the application's own pending work first, then the interface's tweens and animations.
  uint64_t settledAt = Time::frameCount() + 10;
  // The application settles after 10 frames but the fade lasts 30. A wait that looked at pending
  // alone would end at 10 and fail the check below.
  runner.pending = [&] { return Time::frameCount() < settledAt ? std::string("a switch is pending") : std::string(); };
  tween::fade(find("Panel/Play")->getComponent<Graphic>(), 0.2f, 0.5f).setUnscaled();
  uint64_t from = Time::frameCount();
  std::rewind(runner.out);
  EXPECT_EQ(run("wait idle\n"), ScriptRunner::Status::Finished);
  EXPECT_GE(Time::frameCount() - from, 30u) << "went on while a fade ran";
  // Returns what keeps the interface busy as text, so empty means that no tween or animation is
  // left running.
  EXPECT_TRUE(ScriptRunner::interfaceBusy(world).empty());
}

}  // namespace
}  // namespace ax
