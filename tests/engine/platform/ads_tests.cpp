// The local ad network on the engine alone: a headless world on the manual clock, the game's
// interface atlas for the card, every event recorded as it is delivered.
#include "engine/platform/ads.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "engine/ui/ad_card.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/label.h"
#include "engine/ui/script_runner.h"
#include "engine/ui/ui_system.h"
#include "tests/support/real_assets.h"

namespace {

using ax::Ads;
using ax::AdShowing;
using V = std::vector<std::string>;
// The step given to each world frame. Tolerances below are written in multiples of it, because an
// event can only be heard on a frame boundary.
constexpr float kFrame = 1.0f / 60.0f;

// Ads is reached through static calls, so the fixture holds only the world that drives it and a
// record of what was heard. Requests queue their events and a frame delivers them, so a test acts,
// runs at least one frame and then compares `heard`.
class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override { restart(7); }
  // A fresh world (the network stopped, nothing loaded) with every handler recording.
  void restart(uint64_t seed) {
    // The old world is destroyed before the new one is built. Assignment alone would keep both
    // alive for a moment and run the old one's teardown last, after the new world had set itself
    // up.
    world.reset();
    world = std::make_unique<ax::World>();
    forget();
    // Seeded before any start(), because load times and fills follow from the seed. Several tests
    // count on what seed 7 brings.
    ax::Random::seed(seed);
    ax::Input::feedScreenSize({540, 960});
    ax::AdEvents& e = Ads::events();
    e.rewardedVideoOpened = [this] { note("video opened"); };
    e.rewardedVideoClicked = [this](const ax::AdPlacement& p) { note("video clicked " + p.name); };
    e.rewardedVideoClosed = [this] { note("video closed"); };
    e.rewardedVideoAvailabilityChanged = [this](bool on) { note(on ? "video available" : "video unavailable"); };
    e.rewardedVideoStarted = [this] { note("video started"); };
    e.rewardedVideoEnded = [this] { note("video ended"); };
    e.rewardedVideoRewarded = [this](const ax::AdPlacement& p) { note("video rewarded " + p.name); };
    e.rewardedVideoShowFailed = [this](const ax::AdError& err) {
      note("video show failed " + std::to_string(err.code));
    };
    e.interstitialReady = [this] { note("interstitial ready"); };
    e.interstitialLoadFailed = [this](const ax::AdError& err) { note("interstitial load failed " + err.description); };
    e.interstitialShowSucceeded = [this] { note("interstitial shown"); };
    e.interstitialShowFailed = [this](const ax::AdError& err) {
      note("interstitial show failed " + std::to_string(err.code));
    };
    e.interstitialClicked = [this] { note("interstitial clicked"); };
    e.interstitialOpened = [this] { note("interstitial opened"); };
    e.interstitialClosed = [this] { note("interstitial closed"); };
  }
  void note(const std::string& what) {
    heard.push_back(what);
    // Pushed together with the name, so that `at[i]` is the time `heard[i]` arrived. Unscaled time
    // is also what the tests read when they make a request, so the two can be subtracted.
    at.push_back(ax::Time::unscaledTime());
  }
  // Both lists are emptied together to keep their indices paired. Events still queued in the
  // network are not touched and will be heard on the next frame.
  void forget() {
    heard.clear();
    at.clear();
  }
  void start() { Ads::init("test-key", {Ads::kRewardedVideoUnit, Ads::kInterstitialUnit}); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world->frame(kFrame);
  }
  // Rounds to the nearest whole frame: 5 s gives 300 frames and 0.1 s gives 6. Without the added
  // half, a product a hair under a whole number would lose a frame.
  void seconds(double s) { frames(int(s * 60 + 0.5)); }
  // Runs until the event is heard next (at most the seconds given); the time it was heard, or -1.
  double waitFor(const std::string& what, double limit = 5) {
    // Only events heard after the call count, so an earlier one of the same name cannot satisfy
    // the wait.
    const size_t from = heard.size();
    for (int f = 0; f < int(limit * 60); ++f) {
      for (size_t i = from; i < heard.size(); ++i)
        if (heard[i] == what) return at[i];
      world->frame(kFrame);
    }
    // Callers assert that the result is greater than 0, which turns a timeout into a test failure.
    return -1;
  }
  // With no path this finds the root of the ad on screen. The result is null when nothing matches,
  // which tests use to check that the card has gone; the reason is dropped.
  ax::GameObject* card(const std::string& path = "") {
    std::string why;
    return ax::ScriptRunner::resolve(*world, path.empty() ? "Ad" : path, why);
  }
  // A press and a release at the element's centre, as a finger would.
  void tap(ax::GameObject* element) {
    // A fatal assertion in a helper returns from the helper only, so the calling test goes on
    // after a missing element.
    ASSERT_NE(element, nullptr);
    // Layout runs first so that the centre is taken from current positions, even for a card that
    // has just appeared.
    ax::UiSystem::of(*world).layout();
    ax::Vec2 p = ax::UiSystem::centreOf(element);
    ax::Input::feedPointerDown(0, p);
    // The press gets a frame of its own, so the release arrives in a later one. A tap therefore
    // moves the clock on by two frames.
    frames(1);
    ax::Input::feedPointerUp(0, p);
    frames(1);
  }

  std::unique_ptr<ax::World> world;
  axtest::RealAssets assets;
  V heard;
  std::vector<double> at;
};

TEST_F(AdsTest, ALoadTakesHalfASecondToASecondAndAboutNineInTenFindAnAd) {
  start();
  int filled = 0;
  const int kLoads = 200;
  for (int i = 0; i < kLoads; ++i) {
    forget();
    double asked = ax::Time::unscaledTime();
    Ads::loadInterstitial();
    frames(1);
    // The rewarded unit loads on its own from start(), so its announcement may fall in any round
    // and is allowed here.
    EXPECT_TRUE(heard.empty() || heard == V{"video available"}) << "a load takes a moment";
    double t = -1;
    // Gives up after 120 frames, 2 s. `t` then stays at -1 and fails the lower bound below.
    for (int f = 0; f < 120 && t < 0; ++f) {
      frames(1);
      // A prefix match, so "interstitial ready" and "interstitial load failed" both end the wait:
      // a load without an ad must keep to the same time limits.
      for (size_t k = 0; k < heard.size(); ++k)
        if (heard[k].rfind("interstitial", 0) == 0) t = at[k] - asked;
    }
    ASSERT_GE(t, Ads::kLoadMin - kFrame);
    ASSERT_LE(t, Ads::kLoadMax + 2 * kFrame);
    // An ad that was found is shown and finished at once, so the next round starts with none
    // loaded.
    if (Ads::isInterstitialReady()) {
      ++filled;
      Ads::showInterstitial();
      Ads::finishShowing();
      // Delivers the events of this show before the next round forgets them. Left queued,
      // "interstitial opened" would match the prefix in the next round and be timed as a load.
      frames(1);
    }
  }
  // For 200 loads the bounds are more than 160 and fewer than 196, wide enough around the 180 that
  // nine in ten would give.
  EXPECT_GT(filled, kLoads * 8 / 10);
  EXPECT_LT(filled, kLoads * 98 / 100) << "some loads find no fill";
  // Meanwhile the rewarded unit has kept one video loaded, announced once.
  EXPECT_TRUE(Ads::isRewardedVideoAvailable());
}

TEST_F(AdsTest, ARewardedUnitKeepsOneVideoLoadedAndTriesAgainAfterANoFill) {
  // Seed 7 finds no fill for the first video: the network tries again 3 s later.
  start();
  EXPECT_FALSE(Ads::isRewardedVideoAvailable());
  // The long limit leaves room for several empty loads in a row, each costing up to a second of
  // loading and 3 s of waiting.
  double t = waitFor("video available", 20);
  ASSERT_GT(t, 0);
  // Two loads of at least half a second with the 3 s pause between them make 4 s, less a frame of
  // slack.
  EXPECT_GE(t, Ads::kLoadMin + Ads::kRewardedRetry + Ads::kLoadMin - kFrame) << "the first load found none";
  // Much longer than a load takes, so a second video loading behind the first would have been
  // announced by now.
  seconds(5);
  EXPECT_EQ(heard, V{"video available"}) << "one video at a time";
  EXPECT_FALSE(Ads::isInterstitialReady()) << "interstitials load only when asked for";
}

TEST_F(AdsTest, AVideoWatchedToItsEndGrantsItsRewardWhenItsEndCardIsClosed) {
  start();
  ASSERT_GT(waitFor("video available", 20), 0);
  forget();
  Ads::showRewardedVideo("Win");
  EXPECT_EQ(Ads::showing(), AdShowing::RewardedVideo);
  EXPECT_TRUE(heard.empty()) << "events wait for the frame's callback step";
  frames(1);
  // The single loaded video is used up by the show, so its unavailability is announced along with
  // the opening.
  EXPECT_EQ(heard, (V{"video opened", "video unavailable", "video started"}));
  EXPECT_EQ(Ads::counts().rewardedShown, 1);

  // It covers everything and takes every touch; its close button is up from the start.
  ax::GameObject* root = card();
  ASSERT_NE(root, nullptr);
  EXPECT_GE(root->transform()->parent()->gameObject()->getComponent<ax::Canvas>()->sortingOrder,
            ax::AdCard::kSortingOrder);
  ax::UiSystem::of(*world).layout();
  // The centre and two points 5 units inside opposite corners of the 540 by 960 screen. Whatever
  // is hit must belong to the card, so no touch reaches the game beneath.
  for (ax::Vec2 p : {ax::Vec2{5, 5}, {270, 480}, {535, 955}})
    EXPECT_TRUE(ax::UiSystem::of(*world).raycast(p)->transform()->isChildOf(root->transform()));
  EXPECT_TRUE(card("Ad/Close")->activeInHierarchy());
  seconds(5);
  // 301 frames have run since the show, about 5.02 s, which the tolerance of 0.05 covers.
  EXPECT_NEAR(Ads::secondsLeft(), Ads::kVideoLength - 5, 0.05);
  EXPECT_NE(card("Ad/Timer")->getComponentInChildren<ax::Label>()->text.find("Reward in 10"), std::string::npos);

  double end = waitFor("video ended", 12);
  // `at[0]` is the time of "video opened", since the record was cleared just before the show.
  EXPECT_NEAR(end - at[0], Ads::kVideoLength, 2 * kFrame);
  EXPECT_EQ(Ads::counts().rewardsGranted, 0) << "granted as the end card goes";
  EXPECT_EQ(card("Ad/Timer")->getComponentInChildren<ax::Label>()->text, "Reward earned!");
  tap(card("Ad/Close"));
  EXPECT_EQ(Ads::showing(), AdShowing::Nothing);
  // The tap has already taken the ad down; one more frame makes sure the events of the closing
  // have been delivered.
  frames(1);
  EXPECT_EQ(heard, (V{"video opened", "video unavailable", "video started", "video ended", "video rewarded Win",
                      "video closed"}));
  EXPECT_EQ(Ads::counts().rewardsGranted, 1);
  EXPECT_EQ(card(), nullptr) << "the card is gone";
  EXPECT_GT(waitFor("video available", 20), 0) << "the next video loads";
}

// The grant is told at once, inside the call that grants it, so the game can owe the reward before
// anything can quit; the rewarded event still waits for the next callback step. A video closed
// early grants nothing, and a hook that throws is logged like a handler.
TEST_F(AdsTest, TheRewardGrantedHookRunsInTheCallThatGrants) {
  start();
  std::vector<std::pair<std::string, int>> granted;  // placement, rewards counted at the time
  Ads::setRewardGrantedHook([&](const ax::AdPlacement& p) {
    granted.emplace_back(p.name, Ads::counts().rewardsGranted);
    note("granted");
  });
  ASSERT_GT(waitFor("video available", 20), 0);
  Ads::showRewardedVideo("Shop");
  frames(1);
  forget();
  ASSERT_TRUE(Ads::finishShowing());
  // The recorded count is 1, not 0: the reward is counted before the hook runs, so the hook sees
  // totals that include its own grant.
  EXPECT_EQ(granted, (std::vector<std::pair<std::string, int>>{{"Shop", 1}}));
  EXPECT_EQ(heard, V{"granted"}) << "before any event";
  frames(1);
  EXPECT_EQ(heard, (V{"granted", "video ended", "video rewarded Shop", "video closed"}));

  ASSERT_GT(waitFor("video available", 20), 0);
  Ads::showRewardedVideo("Win");
  seconds(1);
  // Unlike finishShowing(), this ends the ad where it stands, one second in, so the video does not
  // count as watched.
  Ads::closeShowing();
  frames(1);
  EXPECT_EQ(granted.size(), 1u) << "closed early: nothing granted";

  Ads::setRewardGrantedHook([](const ax::AdPlacement&) { throw std::runtime_error("full"); });
  ASSERT_GT(waitFor("video available", 20), 0);
  Ads::showRewardedVideo("Win");
  frames(1);
  ax::LogCapture log;
  forget();
  // The exception must not escape from this call, and the events queued for the grant must survive
  // it.
  Ads::finishShowing();
  frames(1);
  EXPECT_TRUE(log.contains(ax::LogLevel::Error, "reward-granted hook failed"));
  EXPECT_EQ(heard, (V{"video ended", "video rewarded Win", "video closed"})) << "the events still come";

  restart(7);
  EXPECT_EQ(Ads::counts().rewardsGranted, 0);
  start();
  ASSERT_GT(waitFor("video available", 20), 0);
  Ads::showRewardedVideo("Win");
  Ads::finishShowing();
  frames(1);
  EXPECT_EQ(granted.size(), 1u) << "a new world starts without a hook";
}

TEST_F(AdsTest, AVideoClosedEarlyGrantsNothingAndOneLeftOnItsEndCardIsClosedByTheNetwork) {
  start();
  ASSERT_GT(waitFor("video available", 20), 0);
  forget();
  Ads::showRewardedVideo();
  seconds(4);
  tap(card("Ad/Close"));
  frames(1);
  // Neither "video ended" nor "video rewarded" is heard: closing before the end skips both.
  EXPECT_EQ(heard, (V{"video opened", "video unavailable", "video started", "video closed"}));
  EXPECT_EQ(Ads::counts().rewardsGranted, 0);

  ASSERT_GT(waitFor("video available", 20), 0);
  forget();
  Ads::showRewardedVideo();
  frames(1);
  double shown = ax::Time::unscaledTime();
  // Nobody touches the card, so the wait has to outlast the whole video and the time the network
  // lets its end card stay. The default limit of 5 s would give up too soon.
  double gone = waitFor("video closed", Ads::kVideoLength + Ads::kOverstay + 1);
  EXPECT_NEAR(gone - shown, Ads::kVideoLength + Ads::kOverstay, 3 * kFrame);
  EXPECT_EQ(Ads::counts().rewardsGranted, 1) << "it was watched to its end";
}

TEST_F(AdsTest, AnInterstitialClosesOnlyOnceItsCountdownHasRun) {
  start();
  Ads::loadInterstitial();
  Ads::loadInterstitial();  // one load at a time
  double ready = waitFor("interstitial ready", 20);
  ASSERT_GT(ready, 0);
  // The event's own time serves as the load's duration, because nothing has run in this world
  // before the request. Interstitials are not retried, so this also needs seed 7's first load to
  // find an ad.
  EXPECT_LE(ready, Ads::kLoadMax + 2 * kFrame);
  forget();
  Ads::showInterstitial();
  frames(1);
  EXPECT_EQ(heard, (V{"interstitial opened", "interstitial shown"}));
  EXPECT_FALSE(Ads::isInterstitialReady());
  EXPECT_FALSE(card("Ad/Close")->activeInHierarchy());
  EXPECT_EQ(card("Ad/Countdown/Number")->getComponent<ax::Label>()->text, "5");
  seconds(2);
  EXPECT_EQ(card("Ad/Countdown/Number")->getComponent<ax::Label>()->text, "3");
  // The back key and a press where the close button will be do nothing yet.
  ax::Input::feedBack();
  // The tap runs two frames, enough for the back key fed just before to be handled as well, so the
  // one check below covers both.
  tap(card("Ad/Countdown"));
  EXPECT_EQ(Ads::showing(), AdShowing::Interstitial);
  tap(card("Ad/Action"));
  frames(1);
  EXPECT_EQ(heard.back(), "interstitial clicked");
  EXPECT_EQ(Ads::showing(), AdShowing::Interstitial) << "the call to action leaves the ad up";
  // The frames so far add up to 126, about 2.1 s; 180 more bring it to 5.1 s, just past the
  // countdown of 5.
  seconds(3);
  ASSERT_TRUE(card("Ad/Close")->activeInHierarchy());
  tap(card("Ad/Close"));
  frames(1);
  EXPECT_EQ(heard.back(), "interstitial closed");
  EXPECT_EQ(Ads::counts().interstitialsShown, 1);
  EXPECT_EQ(card(), nullptr);
}

TEST_F(AdsTest, TheBackKeyClosesAnAdOnceItMayBeClosedAndAnAdLeftUpIsClosedByTheNetwork) {
  start();
  Ads::loadInterstitial();
  ASSERT_GT(waitFor("interstitial ready", 20), 0);
  Ads::showInterstitial();
  seconds(Ads::kCloseCountdown + 0.1);
  ax::Input::feedBack();
  frames(2);
  EXPECT_EQ(Ads::showing(), AdShowing::Nothing);

  forget();
  Ads::loadInterstitial();
  ASSERT_GT(waitFor("interstitial ready", 20), 0);
  Ads::showInterstitial();
  // Stops 0.2 s short of the limit, and the 0.4 s step below ends 0.2 s beyond it, so the closing
  // is pinned from both sides. For an interstitial the overstay is counted from the end of the
  // countdown.
  seconds(Ads::kCloseCountdown + Ads::kOverstay - 0.2);
  EXPECT_EQ(Ads::showing(), AdShowing::Interstitial);
  seconds(0.4);
  EXPECT_EQ(Ads::showing(), AdShowing::Nothing) << "nothing waits on an ad forever";
}

TEST_F(AdsTest, AnAdStopsItsClockWhileTheWindowIsHidden) {
  start();
  ASSERT_GT(waitFor("video available", 20), 0);
  Ads::showRewardedVideo();
  seconds(3);
  ax::Input::feedHidden(true);
  // Longer than the whole video, so a clock that kept running would have reached the end.
  seconds(30);
  EXPECT_EQ(Ads::showing(), AdShowing::RewardedVideo) << "the video waits for the app to come back";
  EXPECT_NEAR(Ads::secondsLeft(), Ads::kVideoLength - 3, 0.05);
  ax::Input::feedHidden(false);
  seconds(Ads::kVideoLength - 3 + 0.1);
  // Compared exactly: the time left stops at zero and does not go negative while the end card is
  // up.
  EXPECT_EQ(Ads::secondsLeft(), 0.0);
}

TEST_F(AdsTest, EachModeFillsAsItSays) {
  // One row for each mode: what loads, which events a rewarded show brings, and how many rewards
  // it grants.
  struct Case {
    ax::AdMode mode;
    bool videoLoads, interstitialLoads;
    V afterShowingAVideo;  // the events of a show, a close at the end of the video
    int rewards;
  };
  // None has nothing loaded, so the show fails with 509. Fail does load, and the failed show still
  // uses the video up, hence "video unavailable" before the 520. Skip opens the video and closes
  // it by itself before the end, so no reward follows.
  const Case cases[] = {
      {ax::AdMode::Fill,
       true,
       true,
       {"video opened", "video unavailable", "video started", "video ended", "video rewarded DefaultRewardedVideo",
        "video closed"},
       1},
      {ax::AdMode::None, false, false, {"video show failed 509"}, 0},
      {ax::AdMode::Fail, true, true, {"video unavailable", "video show failed 520"}, 0},
      {ax::AdMode::Skip, true, true, {"video opened", "video unavailable", "video started", "video closed"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Ads::modeName(c.mode));
    restart(7);
    // Set after restart(), since a new world goes back to Fill, and before start(), so that the
    // first loads already follow the mode.
    Ads::setMode(c.mode);
    start();
    Ads::loadInterstitial();
    // Under Fill, seed 7 finds no first video, so one may take up to 1 + 3 + 1 = 5 s to arrive.
    seconds(8);
    EXPECT_EQ(Ads::isRewardedVideoAvailable(), c.videoLoads);
    EXPECT_EQ(Ads::isInterstitialReady(), c.interstitialLoads);
    if (!c.interstitialLoads) {
      // Exactly one event in 8 s: a failed interstitial load is not repeated, and the rewarded
      // unit's empty loads raise no event at all.
      EXPECT_EQ(heard, V{"interstitial load failed No fill"});
    }
    forget();
    Ads::showRewardedVideo();
    frames(1);
    // Under None and Fail nothing opened, so there is no ad to wait for or finish.
    if (Ads::showing() == AdShowing::RewardedVideo) {
      seconds(Ads::kSkipAfter + 0.1);
      // Skip mode has closed it by now; the others play on until the script finishes it.
      if (Ads::showing() == AdShowing::RewardedVideo) {
        EXPECT_TRUE(Ads::finishShowing());
      }
      frames(1);
    }
    EXPECT_EQ(heard, c.afterShowingAVideo);
    EXPECT_EQ(Ads::counts().rewardsGranted, c.rewards);
    EXPECT_EQ(Ads::showing(), AdShowing::Nothing);
    forget();
    Ads::showInterstitial();
    frames(1);
    if (c.mode == ax::AdMode::Fill || c.mode == ax::AdMode::Skip) {
      EXPECT_EQ(heard, (V{"interstitial opened", "interstitial shown"}));
      EXPECT_TRUE(Ads::finishShowing());
    } else {
      EXPECT_EQ(heard,
                (V{c.mode == ax::AdMode::Fail ? "interstitial show failed 520" : "interstitial show failed 509"}));
    }
  }
}

TEST_F(AdsTest, RequestsTheNetworkCannotServeFailAsEventsAndBadStartsAreRefused) {
  // Captures from before the first call, so that the three refused requests below can be counted
  // as one warning each.
  ax::LogCapture logs;
  // Nothing is started yet.
  Ads::showRewardedVideo();
  Ads::loadInterstitial();
  Ads::showInterstitial();
  frames(1);
  // Failures are delivered even though init() was never called. 510 marks a show on a unit that is
  // not started, as against 509 for one that is started but has nothing loaded.
  EXPECT_EQ(heard, (V{"video show failed 510", "interstitial load failed the unit is not started",
                      "interstitial show failed 510"}));
  EXPECT_EQ(logs.count(ax::LogLevel::Warning), 3u);
  // Each call has one thing wrong, a missing key or an unknown unit name, and neither may start
  // anything.
  Ads::init("", {Ads::kRewardedVideoUnit});
  Ads::init("key", {"banner"});
  EXPECT_FALSE(Ads::started(Ads::kRewardedVideoUnit));
  EXPECT_TRUE(logs.contains(ax::LogLevel::Warning, "without an app key"));
  EXPECT_TRUE(logs.contains(ax::LogLevel::Warning, "'banner' is not an ad unit"));
  EXPECT_FALSE(logs.contains(ax::LogLevel::Info, "key")) << "the key is never written to the log";

  forget();
  Ads::init("secret-app-key", {Ads::kRewardedVideoUnit, Ads::kInterstitialUnit});
  for (const auto& l : logs.lines()) EXPECT_EQ(l.text.find("secret-app-key"), std::string::npos) << l.text;
  // No frame has run since init(), so neither unit can have finished a load.
  Ads::showRewardedVideo();  // not loaded yet
  Ads::showInterstitial();
  frames(1);
  EXPECT_EQ(heard, (V{"video show failed 509", "interstitial show failed 509"}));
  std::string why;
  EXPECT_FALSE(Ads::closeShowing(&why));
  EXPECT_EQ(why, "no ad is on screen");
  EXPECT_FALSE(Ads::finishShowing(&why));

  // A second show while one is up fails and leaves the first up.
  ASSERT_GT(waitFor("video available", 20), 0);
  Ads::loadInterstitial();
  ASSERT_GT(waitFor("interstitial ready", 20), 0);
  forget();
  Ads::showRewardedVideo();
  // Asked for in the same frame as the video. The first show takes the screen at once, before its
  // events go out, so this one is refused with 521 and its ad is not used up.
  Ads::showInterstitial();
  frames(1);
  EXPECT_EQ(heard.back(), "interstitial show failed 521");
  EXPECT_EQ(Ads::showing(), AdShowing::RewardedVideo);
  EXPECT_TRUE(Ads::isInterstitialReady()) << "still loaded for later";
}

TEST_F(AdsTest, AHandlerThatThrowsIsLoggedAndTheOtherEventsStillArrive) {
  ax::LogCapture logs;
  // Replaces the recording handler, so the video's failure leaves no entry in `heard`. Both
  // failures fall in the same callback step, and the throw in the first must not drop the second.
  Ads::events().rewardedVideoShowFailed = [](const ax::AdError&) { throw std::runtime_error("boom"); };
  Ads::showRewardedVideo();
  Ads::showInterstitial();
  frames(1);
  EXPECT_TRUE(logs.contains(ax::LogLevel::Error, "boom"));
  EXPECT_EQ(heard, V{"interstitial show failed 510"});
}

TEST_F(AdsTest, ASeededRunLoadsAlikeAndTheAdsDrawNothingFromTheGamesGenerator) {
  // Starts a fresh world from the seed, asks for six interstitials and returns the first number
  // the game would draw afterwards.
  auto loadTimes = [&](uint64_t seed, std::vector<double>& times) {
    restart(seed);
    start();
    for (int i = 0; i < 6; ++i) {
      forget();
      double asked = ax::Time::unscaledTime();
      Ads::loadInterstitial();
      double t = -1;
      for (int f = 0; f < 120 && t < 0; ++f) {
        frames(1);
        if (!heard.empty() && heard.back().rfind("interstitial", 0) == 0) t = ax::Time::unscaledTime() - asked;
      }
      times.push_back(t);
      if (Ads::isInterstitialReady()) {
        Ads::showInterstitial();
        Ads::finishShowing();
      }
    }
    return ax::Random::next();  // the game's next draw
  };
  std::vector<double> a, b, c;
  uint64_t gameA = loadTimes(42, a), gameB = loadTimes(42, b);
  loadTimes(43, c);
  // Exact comparison of the times works because both runs step the clock by the same fixed frame.
  EXPECT_EQ(a, b) << "the same seed, the same loads";
  EXPECT_NE(a, c);
  ax::Random::seed(42);
  // Seeding again and drawing once gives the same number as drawing after six loads, so the
  // network took nothing from the game's sequence.
  EXPECT_EQ(gameA, ax::Random::next()) << "the game's generator is where the seed left it";
  EXPECT_EQ(gameA, gameB);
}

TEST(AdsWorld, ANewWorldStartsWithTheNetworkStopped) {
  {
    ax::World world;
    // Set to something other than the default, so that finding Fill in the next world proves a
    // reset.
    Ads::setMode(ax::AdMode::Fail);
    Ads::init("k", {Ads::kRewardedVideoUnit});
    // Long enough for one load of up to a second, but not for a retry, which would come 3 s after
    // an empty one.
    world.runFor(2);
    EXPECT_TRUE(Ads::isRewardedVideoAvailable());
  }
  // Built only after the block above has destroyed the first world, so any state seen here would
  // have outlived it.
  ax::World next;
  EXPECT_FALSE(Ads::started(Ads::kRewardedVideoUnit));
  EXPECT_FALSE(Ads::isRewardedVideoAvailable());
  EXPECT_EQ(Ads::mode(), ax::AdMode::Fill);
  EXPECT_EQ(Ads::counts().rewardedShown, 0);
  EXPECT_EQ(Ads::pendingEvents(), 0u);
}

TEST(AdsModes, ModesAreReadByTheirNames) {
  for (auto [text, mode] : {std::pair{"fill", ax::AdMode::Fill},
                            {"none", ax::AdMode::None},
                            {"fail", ax::AdMode::Fail},
                            {"skip", ax::AdMode::Skip}}) {
    // Starts as Fail, so a parse that returned true without writing the mode would show in the
    // fill, none and skip rows.
    ax::AdMode m = ax::AdMode::Fail;
    EXPECT_TRUE(Ads::parseMode(text, m));
    EXPECT_EQ(m, mode);
    EXPECT_STREQ(Ads::modeName(mode), text);
  }
  ax::AdMode m;
  // The match is exact: an empty string, a capital letter, a near miss and a trailing space are
  // all refused.
  for (const char* bad : {"", "Fill", "full", "fill "}) EXPECT_FALSE(Ads::parseMode(bad, m)) << bad;
}

}  // namespace
