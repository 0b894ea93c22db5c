/*
 * Opens a hidden window, queues simulated platform events and checks what Window and Input report
 * after them. The usual path is simulate(), then frame(), which polls the window and latches
 * Input, and then the assertions; one-frame flags have to be read before the next frame() clears
 * them. Input is static state shared between tests, so the fixture resets it on both sides of the
 * window's life. Text parsing and refused creation are tested without the fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "tests/support/platform_needs.h"

namespace ax {
namespace {

TEST(WindowSizeText, ParsesWidthByHeight) {
  struct Case {
    const char* text;
    bool ok;
    int w, h;
  };
  // Each side must lie in 1 to 8192, with a lowercase x and nothing before or after. 4294967297 is
  // 2^32 + 1, which would wrap to 1 in 32 bits and pass as a valid width if overflow went
  // unchecked.
  const Case cases[] = {{"540x960", true, 540, 960}, {"1x1", true, 1, 1},       {"540X960", false, 0, 0},
                        {"540x", false, 0, 0},       {"x960", false, 0, 0},     {"540x960x2", false, 0, 0},
                        {"-5x10", false, 0, 0},      {"0x10", false, 0, 0},     {"99999x10", false, 0, 0},
                        {"", false, 0, 0},           {" 540x960", false, 0, 0}, {"8192x8192", true, 8192, 8192},
                        {"8193x10", false, 0, 0},    {"10x8193", false, 0, 0},  {"4294967297x1", false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No accepted size contains -1, so a parser that writes an output before refusing the text is
    // caught.
    int w = -1, h = -1;
    EXPECT_EQ(Window::parseSize(c.text, w, h), c.ok);
    if (c.ok) {
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
    } else {
      EXPECT_EQ(w, -1) << "a refused text leaves the outputs alone";
    }
  }
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AX_NEEDS(axtest::Need::Window);
    // Done before the window opens, because a later reset would wipe what opening has already fed
    // into Input, such as the screen size.
    Input::reset();
    WindowOptions o;
    o.hidden = true;
    window = Window::create(o);
    ASSERT_NE(window, nullptr) << "No window with an OpenGL 3.3 core context (SDL video driver 'offscreen' "
                                  "expected; see the error line above)";
    window->pollEvents();  // whatever the platform queued on opening
    // Latches the opening events now, so that their one-frame flags do not show up in a test's
    // first frame.
    Input::beginFrame();
  }
  void TearDown() override {
    // The window goes first, so nothing it might feed while closing is left in Input for the next
    // test.
    window.reset();
    Input::reset();
  }
  // One frame: events in, latched.
  void frame() {
    // Polling must come before the latch; the other way round, each event would be seen one frame
    // late.
    window->pollEvents();
    Input::beginFrame();
  }
  std::unique_ptr<Window> window;
};

TEST_F(WindowTest, OpensPortraitWithACoreContext) {
  EXPECT_EQ(window->size(), (WindowSize{540, 960}));
  EXPECT_NEAR(window->aspect(), 540.0f / 960.0f, 1e-6f);
  WindowSize d = window->drawableSize();
  // On a high-density display the drawable can have more pixels than the window has units, so only
  // a lower bound holds.
  EXPECT_GE(d.width, 540);
  EXPECT_GE(d.height, 960);
  int major = 0, minor = 0;
  ASSERT_EQ(std::sscanf(window->glVersion().c_str(), "%d.%d", &major, &minor), 2) << window->glVersion();
  // Version 3.3 becomes 33 and 4.1 becomes 41, so one comparison covers major and minor.
  EXPECT_GE(major * 10 + minor, 33);
  EXPECT_EQ(Input::screenSize(), Vec2(540, 960));
  EXPECT_FALSE(window->quitRequested());
}

TEST_F(WindowTest, TheScreenSleepsUnlessTheGameAsksItNeverTo) {
  Time::setSleepTimeout(0);
  frame();
  EXPECT_TRUE(window->screenSaverAllowed()) << "the system decides by default";
  Time::setSleepTimeout(-1);  // the session's preload: the screen never sleeps
  frame();
  EXPECT_FALSE(window->screenSaverAllowed());
  frame();
  EXPECT_FALSE(window->screenSaverAllowed()) << "held off for as long as the game runs";
  Time::setSleepTimeout(30);
  frame();
  EXPECT_TRUE(window->screenSaverAllowed());
  // The fixture resets Input but not Time, so the default is put back by hand for later tests.
  Time::setSleepTimeout(0);
}

TEST_F(WindowTest, MouseBecomesThePointerWithRowsCountedFromTheBottom) {
  window->simulate(SimulatedEvent::MouseDown, {10, 20});
  frame();
  EXPECT_TRUE(Input::pointerDown());
  EXPECT_TRUE(Input::pointerHeld());
  // Window rows count down from the top, so row 20 of 960 becomes 960 - 1 - 20 = 939, and the
  // bottom row 959 becomes 0.
  EXPECT_EQ(Input::pointerPosition(), Vec2(10, 939));

  window->simulate(SimulatedEvent::MouseMove, {200, 959});
  frame();
  EXPECT_FALSE(Input::pointerDown());
  EXPECT_TRUE(Input::pointerHeld());
  EXPECT_EQ(Input::pointerPosition(), Vec2(200, 0));

  window->simulate(SimulatedEvent::MouseUp, {201, 958});
  frame();
  EXPECT_TRUE(Input::pointerUp());
  EXPECT_FALSE(Input::pointerHeld());
  EXPECT_EQ(Input::pointerPosition(), Vec2(201, 1));

  // A mouse moving with the button up is not a finger on the glass.
  window->simulate(SimulatedEvent::MouseMove, {300, 300});
  frame();
  EXPECT_EQ(Input::pointerPosition(), Vec2(201, 1));
}

TEST_F(WindowTest, TouchesBecomeThePointerInWindowPixels) {
  window->simulate(SimulatedEvent::FingerDown, {0.5f, 0.25f}, 7001);
  frame();
  EXPECT_TRUE(Input::pointerDown());
  // Finger positions are fractions of the window from its top left: 0.5 * 540 = 270 and (1 - 0.25)
  // * 960 = 720. Unlike mouse rows, no extra 1 is subtracted.
  EXPECT_EQ(Input::pointerPosition(), Vec2(270, 720));

  // A second finger is ignored while the first is down (single touch).
  window->simulate(SimulatedEvent::FingerDown, {0.9f, 0.9f}, 7002);
  // The first finger still steers: 0.25 * 540 = 135 and half of 960 = 480, untouched by the second
  // finger's 0.9.
  window->simulate(SimulatedEvent::FingerMove, {0.25f, 0.5f}, 7001);
  frame();
  EXPECT_EQ(Input::pointerPosition(), Vec2(135, 480));

  window->simulate(SimulatedEvent::FingerUp, {0.25f, 0.5f}, 7002);
  frame();
  EXPECT_FALSE(Input::pointerUp()) << "lifting the ignored finger ends nothing";
  window->simulate(SimulatedEvent::FingerUp, {0.25f, 0.5f}, 7001);
  frame();
  EXPECT_TRUE(Input::pointerUp());
}

TEST_F(WindowTest, BackKeyHidingFocusAndQuitReachTheGame) {
  window->simulate(SimulatedEvent::BackKey);
  frame();
  EXPECT_TRUE(Input::backPressed());
  frame();
  EXPECT_FALSE(Input::backPressed());

  window->simulate(SimulatedEvent::Hide);
  // Both events arrive before a single latch, so the change must come from comparing states, not
  // from toggling on each event.
  window->simulate(SimulatedEvent::Hide);
  frame();
  EXPECT_TRUE(Input::hiddenChanged());
  EXPECT_TRUE(Input::hidden());
  frame();
  EXPECT_FALSE(Input::hiddenChanged()) << "hidden twice is one change";
  window->simulate(SimulatedEvent::Show);
  frame();
  EXPECT_TRUE(Input::hiddenChanged());
  EXPECT_FALSE(Input::hidden());

  window->simulate(SimulatedEvent::FocusLost);
  frame();
  EXPECT_TRUE(Input::focusChanged());
  EXPECT_FALSE(Input::focused());
  frame();
  EXPECT_FALSE(Input::focusChanged()) << "a change is reported in one frame only";
  EXPECT_FALSE(Input::focused());
  window->simulate(SimulatedEvent::FocusGained);
  window->simulate(SimulatedEvent::FocusGained);
  frame();
  EXPECT_TRUE(Input::focusChanged());
  EXPECT_TRUE(Input::focused());
  frame();
  EXPECT_FALSE(Input::focusChanged()) << "regained twice is one change";

  window->simulate(SimulatedEvent::Quit);
  frame();
  EXPECT_TRUE(window->quitRequested());
}

TEST_F(WindowTest, FunctionKeysReachTheGameForOneFrame) {
  window->simulate(SimulatedEvent::StatsKey);
  frame();
  // The simulated stats key arrives as F3; its neighbour F2 must stay false.
  EXPECT_TRUE(Input::functionKeyPressed(3));
  EXPECT_FALSE(Input::functionKeyPressed(2));
  EXPECT_FALSE(Input::backPressed()) << "F3 is not the back key";
  frame();
  EXPECT_FALSE(Input::functionKeyPressed(3));
  // Keys beyond F12 do not exist; asking for them reads false.
  Input::feedFunctionKey(13);
  Input::feedFunctionKey(0);
  frame();
  // Runs past both ends of 1 to 12, so the two bad keys fed above must neither read as pressed nor
  // spill into a real key.
  for (int n = -1; n <= 14; ++n) EXPECT_FALSE(Input::functionKeyPressed(n)) << n;
}

TEST_F(WindowTest, ANewWorldStillSeesTheWindowsSize) {
  window->setSize(360, 720);
  // The resize may take effect later, so this waits up to 200 * 5 ms, about a second, and polls on
  // each turn.
  for (int i = 0; i < 200 && !(window->size() == WindowSize{360, 720}); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    frame();
  }
  Input::reset();  // what creating a world does
  // The reset falls back to the default size, not the window's own, so the following frame has to
  // supply 360x720 again.
  EXPECT_EQ(Input::screenSize(), Vec2(540, 960));
  frame();
  EXPECT_EQ(Input::screenSize(), Vec2(360, 720)) << "screen labels are laid out in it";
}

TEST_F(WindowTest, ResizingReportsTheNewScreenSize) {
  window->setSize(300, 600);
  // A display server may apply the size a moment later and report it by event.
  for (int i = 0; i < 200 && !(window->size() == WindowSize{300, 600} && Input::screenSize() == Vec2(300, 600)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    frame();
  }
  // If the wait above ran out, these checks fail instead of the test hanging.
  EXPECT_EQ(window->size(), (WindowSize{300, 600}));
  EXPECT_EQ(Input::screenSize(), Vec2(300, 600));
  // Capturing starts only after the valid resize, so the one error counted belongs to the refused
  // zero width.
  LogCapture capture;
  window->setSize(0, 600);
  EXPECT_EQ(capture.count(LogLevel::Error), 1u);
  EXPECT_EQ(window->size(), (WindowSize{300, 600}));
}

TEST(WindowCreate, RefusesAnUnusableSize) {
  LogCapture capture;
  WindowOptions o;
  // Only the width is bad; the height keeps its default, so one unusable side is enough for a null
  // result and a single error line.
  o.width = 0;
  EXPECT_EQ(Window::create(o), nullptr);
  EXPECT_EQ(capture.count(LogLevel::Error), 1u);
}

}  // namespace
}  // namespace ax
