#include "game/services/AdsManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/ads.h"
#include "engine/platform/social.h"
#include "engine/prefs/pref_store.h"
#include "tests/engine/prefs/prefs_test_util.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ax::PrefStore::openMain(dir.str())); }
  void TearDown() override {
    ax::PrefStore::closeMain();
    ax::PrefStore::main().deleteAll();
  }
  std::string logText() const { return axtest::readText(dir / "analytics.jsonl"); }

  axtest::TempDir dir;
  ax::World world;
};

}  // namespace

TEST_F(AnalyticsTest, AnEventIsOneLineWithTimeNameAndItsOneParameter) {
  AdsManager::Instance()->SendAnalyticsEvent("level_start", "level", "7");
  EXPECT_EQ(AdsManager::AnalyticsLogPath(), dir / "analytics.jsonl");
  std::string text = logText();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n') << "each event ends its line";
  auto ls = lines(text);
  ASSERT_EQ(ls.size(), 1u);
  auto j = nlohmann::ordered_json::parse(ls[0]);
  ASSERT_TRUE(j.is_object());
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"time", "name", "params"}));
  EXPECT_EQ(j["name"], "level_start");
  EXPECT_EQ(j["params"], nlohmann::ordered_json({{"level", "7"}})) << "one parameter, a string, nothing added";
  std::regex iso(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");
  EXPECT_TRUE(std::regex_match(j["time"].get<std::string>(), iso)) << j["time"];
}

TEST_F(AnalyticsTest, EventsAppendInOrderAndEachIsOnDiskAtOnce) {
  AdsManager* ads = AdsManager::Instance().get();
  ads->SendAnalyticsEvent("level_start", "level", "1");
  // Read back before anything else happens: nothing waits in a buffer.
  ASSERT_EQ(lines(logText()).size(), 1u);
  ads->SendAnalyticsEvent("level_end", "level", "1");
  ads->SendAnalyticsEvent("WatchAdsRewarded", "money", "350");
  auto ls = lines(logText());
  ASSERT_EQ(ls.size(), 3u);
  std::vector<std::string> names;
  for (auto& l : ls) names.push_back(nlohmann::json::parse(l)["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"level_start", "level_end", "WatchAdsRewarded"}));
  EXPECT_EQ(nlohmann::json::parse(ls[2])["params"]["money"], "350");
}

TEST_F(AnalyticsTest, AnEarlierLogIsKeptAcrossStartsOfTheApp) {
  axtest::writeFile(dir / "analytics.jsonl", "{\"time\":\"x\",\"name\":\"old\",\"params\":{}}\n");
  AdsManager::Instance()->SendAnalyticsEvent("level_fail", "level", "3");
  auto ls = lines(logText());
  ASSERT_EQ(ls.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(ls[0])["name"], "old");
  EXPECT_EQ(nlohmann::json::parse(ls[1])["name"], "level_fail");
}

TEST(AnalyticsLine, TextThatNeedsEscapingStaysOneReadableLine) {
  std::string line = AdsManager::AnalyticsLine("t", "a\"b\nc", "k\\", std::string("v\xff", 2));
  EXPECT_EQ(line.find('\n'), std::string::npos);
  auto j = nlohmann::json::parse(line);
  EXPECT_EQ(j["name"], "a\"b\nc");
  EXPECT_TRUE(j["params"].contains("k\\"));
}

TEST(AnalyticsInMemory, WithoutADataFolderTheEventGoesToTheLogOnly) {
  ax::PrefStore::closeMain();
  ASSERT_TRUE(ax::PrefStore::main().directory().empty());
  ax::World world;
  ax::LogCapture logs;
  AdsManager::Instance()->SendAnalyticsEvent("level_start", "level", "2");
  EXPECT_TRUE(AdsManager::AnalyticsLogPath().empty());
  EXPECT_TRUE(logs.contains(ax::LogLevel::Info, R"("name":"level_start","params":{"level":"2"})"));
  EXPECT_EQ(logs.count(ax::LogLevel::Warning) + logs.count(ax::LogLevel::Error), 0u);
}

TEST(AnalyticsClock, UtcNowIsTodayInUtc) {
  std::string now = AdsManager::UtcNow();
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char day[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
  // Midnight may pass between the two reads; the year then still matches.
  EXPECT_TRUE(now.rfind(day, 0) == 0 || now.substr(0, 4) == std::string(day).substr(0, 4)) << now;
  EXPECT_EQ(now.back(), 'Z');
}

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The gateway on a world of its own, started with a key as the main scene starts it, on the local
// ad network.
class AdsGatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ax::Random::seed(3);
    ads = world.createObject("AdsManager")->addComponent<AdsManager>();
    ads->androidKey = "test-key";
    world.frame(kFrame);  // its first frame starts the network
  }
  void runFor(float s) { world.runFor(s, kFrame); }
  // Runs until the network has an interstitial ready (it may need a second load after a no-fill).
  void interstitialReady() {
    for (int i = 0; i < 10 && !ax::Ads::isInterstitialReady(); ++i) {
      ads->LoadInterstitial();
      runFor(1.6f);
    }
    ASSERT_TRUE(ax::Ads::isInterstitialReady());
  }
  void videoReady() {
    ASSERT_TRUE(world.runUntil([] { return ax::Ads::isRewardedVideoAvailable(); }, 60 * 30));
  }

  ax::World world;
  AdsManager* ads = nullptr;
};

}  // namespace

TEST_F(AdsGatewayTest, ItStartsBothUnitsWithTheKeyAndTheSocialServiceOnTheWay) {
  EXPECT_TRUE(ax::Ads::started(ax::Ads::kRewardedVideoUnit));
  EXPECT_TRUE(ax::Ads::started(ax::Ads::kInterstitialUnit));
  EXPECT_TRUE(ax::Social::isInitialized()) << "initialised a frame after the gateway was created";
  EXPECT_EQ(ax::Social::activations(), 1) << "and the app activated by the completion";
  // The completion again, as a service that has not come up would call it: one line, in every build.
  ax::World other;
  ax::LogCapture logs;
  auto* early = other.createObject("AdsManager")->addComponent<AdsManager>();
  early->InitCallback();
  EXPECT_TRUE(logs.contains(ax::LogLevel::Error, "social service failed to initialise"));
  EXPECT_EQ(ax::Social::activations(), 0);
}

TEST_F(AdsGatewayTest, AnInterstitialComesOnEveryThirdOccasionOrTheFirstLaterOneThatFindsOneReady) {
  struct Occasion {
    bool ready;  // an interstitial is loaded when it comes
    bool shows;
    int countAfter;
  };
  // Two occasions show nothing and the third shows one; then, with none ready when one is due,
  // each due occasion asks for a load and keeps the count, until one finds an interstitial ready.
  const Occasion occasions[] = {{true, false, 1},  {true, false, 2},  {true, true, 0},   {false, false, 1},
                                {false, false, 2}, {false, false, 3}, {false, false, 4}, {true, true, 0}};
  for (size_t i = 0; i < std::size(occasions); ++i) {
    SCOPED_TRACE("occasion " + std::to_string(i + 1));
    const Occasion& o = occasions[i];
    if (o.ready) {
      ax::Ads::setMode(ax::AdMode::Fill);
      interstitialReady();
    } else {
      // Nothing fills meanwhile; one still loaded is shown away by hand.
      ax::Ads::setMode(ax::AdMode::None);
      if (ax::Ads::isInterstitialReady()) {
        ax::Ads::showInterstitial();
        ax::Ads::finishShowing();
      }
      runFor(1.6f);
      ASSERT_FALSE(ax::Ads::isInterstitialReady());
    }
    int before = ax::Ads::counts().interstitialsShown;
    ads->ShowInterstitial();
    EXPECT_EQ(ax::Ads::counts().interstitialsShown - before, o.shows ? 1 : 0);
    EXPECT_EQ(ads->countInterstitial, o.countAfter);
    if (o.shows) {
      ax::Ads::finishShowing();
      runFor(1.6f);
      EXPECT_TRUE(ax::Ads::isInterstitialReady()) << "a closed interstitial asks for the next one";
    }
  }
}

TEST_F(AdsGatewayTest, AnInterstitialThatFailsToShowStillStartsTheCountAgain) {
  interstitialReady();
  ads->countInterstitial = 2;
  ax::Ads::setMode(ax::AdMode::Fail);
  ads->ShowInterstitial();
  EXPECT_EQ(ads->countInterstitial, 0);
  EXPECT_EQ(ax::Ads::showing(), ax::AdShowing::Nothing);
  ads->ShowInterstitial();
  ads->ShowInterstitial();
  EXPECT_EQ(ads->countInterstitial, 2) << "the next one is due three occasions later";
}

TEST_F(AdsGatewayTest, ARewardedVideoHandsExactlyOneOutcomeToTheScreenThatAskedForIt) {
  int success = 0, failed = 0;
  auto ask = [&] { ads->ShowRewardedVideo([&] { ++success; }, [&] { ++failed; }); };
  // None ready: neither runs; a rewarded event arriving later still runs the kept success.
  ask();
  runFor(0.1f);
  EXPECT_EQ(success + failed, 0);
  ads->RewardedVideoAdRewardedEvent(ax::AdPlacement{"Win"});
  EXPECT_EQ(success, 1);
  ads->RewardedVideoAdRewardedEvent(ax::AdPlacement{"Win"});
  ads->RewardedVideoAdShowFailedEvent(ax::AdError{1, "x"});
  EXPECT_EQ(success + failed, 1) << "a used pair calls nothing";

  // Watched to the end: the success, once.
  videoReady();
  ask();
  EXPECT_EQ(ax::Ads::showing(), ax::AdShowing::RewardedVideo);
  ax::Ads::finishShowing();
  runFor(0.1f);
  EXPECT_EQ(success, 2);
  EXPECT_EQ(failed, 0);
  EXPECT_FALSE(ads->onSuccessRewarded || ads->onFailedRewarded);

  // Closed early: neither, and the pair stays for the next video.
  videoReady();
  ask();
  runFor(1);
  ax::Ads::closeShowing();
  runFor(0.1f);
  EXPECT_EQ(success, 2);
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(ads->onSuccessRewarded && ads->onFailedRewarded);

  // A video that fails to show: the failure, once.
  videoReady();
  ax::Ads::setMode(ax::AdMode::Fail);
  ask();
  runFor(0.1f);
  EXPECT_EQ(success, 2);
  EXPECT_EQ(failed, 1);
  EXPECT_FALSE(ads->onSuccessRewarded || ads->onFailedRewarded);
}

// What a granted reward is worth is owed in the call that grants it, before the success (the
// frame after); once, and only for a video whose success still waits.
TEST_F(AdsGatewayTest, TheGrantedActionRunsAsTheRewardIsGrantedBeforeTheSuccess) {
  int success = 0, failed = 0, owed = 0;
  auto ask = [&] { ads->ShowRewardedVideo([&] { ++success; }, [&] { ++failed; }, [&] { ++owed; }); };
  videoReady();
  ask();
  ax::Ads::finishShowing();
  EXPECT_EQ(owed, 1);
  EXPECT_EQ(success, 0) << "the success waits for the next frame";
  runFor(0.1f);
  EXPECT_EQ(success, 1);
  EXPECT_EQ(owed, 1);
  EXPECT_FALSE(ads->onGrantedRewarded);

  // Closed early: nothing owed; the set stays for the next video, which owes once.
  videoReady();
  ask();
  runFor(1);
  ax::Ads::closeShowing();
  runFor(0.1f);
  EXPECT_EQ(owed, 1);
  EXPECT_TRUE(ads->onGrantedRewarded);
  ax::Ads::setMode(ax::AdMode::Fail);
  videoReady();
  ask();
  runFor(0.1f);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(owed, 1) << "a video that fails to show owes nothing";
  EXPECT_FALSE(ads->onGrantedRewarded);

  // No success waiting (the pair was used): a grant owes nothing.
  ads->RewardGranted(ax::AdPlacement{"Win"});
  EXPECT_EQ(owed, 1);
}

TEST_F(AdsGatewayTest, HidingTheAppStopsTheGameAndShowingItSetsItGoingAgain) {
  ax::Input::feedHidden(true);
  world.frame(kFrame);
  EXPECT_EQ(ax::Time::timeScale(), 0.0f);
  ax::Time::setTimeScale(0.5f);
  ax::Input::feedHidden(false);
  world.frame(kFrame);
  EXPECT_EQ(ax::Time::timeScale(), 1.0f) << "1, whatever the game had set";
}
