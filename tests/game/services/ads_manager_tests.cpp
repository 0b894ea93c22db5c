#include "game/services/AdsManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "engine/core/log.h"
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
  std::string logText() const { return axtest::readFile(dir / "analytics.jsonl"); }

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
