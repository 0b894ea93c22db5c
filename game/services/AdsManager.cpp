#include "game/services/AdsManager.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/core/time.h"
#include "engine/platform/data_dir.h"
#include "engine/platform/social.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/registry_fields.h"
#include "engine/ui/ad_card.h"
#include "game/core/Vesk.h"
#include "game/ui/UIManager.h"

AX_REGISTER(AdsManager, iosKey, androidKey)

namespace {
// A handler that reaches the gateway while it lives, with the event's arguments.
template <class... A>
std::function<void(A...)> Handler(AdsManager* self, void (AdsManager::*handler)(A...)) {
  ax::Ref<AdsManager> ref(self);
  return [ref, handler](A... args) {
    if (AdsManager* m = ref.get()) (m->*handler)(args...);
  };
}
}  // namespace

void AdsManager::onAwake() {
  // The social start-up, as the gateway is created.
  if (ax::Social::isInitialized()) {
    ax::Social::activateApp();
    return;
  }
  ax::Ref<AdsManager> self(this);
  ax::Social::init(
      [self] {
        if (AdsManager* m = self.get()) m->InitCallback();
      },
      [self](bool shown) {
        if (AdsManager* m = self.get()) m->OnHideApp(shown);
      });
}

void AdsManager::InitCallback() {
  if (ax::Social::isInitialized()) ax::Social::activateApp();
  else Vesk::LogError("social: the social service failed to initialise");
}

void AdsManager::OnHideApp(bool isGameShown) {
  ax::Time::setTimeScale(isGameShown ? 1.0f : 0.0f);
  // Coming back must not set a paused run going behind its panel.
  if (isGameShown)
    if (auto ui = UIManager::Instance()) ui->KeepPaused();
}

void AdsManager::onStart() {
  // The ad network's start-up: both units with the app key, then the handlers in their order.
  ax::Ads::init(androidKey, {ax::Ads::kRewardedVideoUnit});
  ax::Ads::init(androidKey, {ax::Ads::kInterstitialUnit});
  ax::AdEvents& e = ax::Ads::events();
  e.rewardedVideoOpened = Handler(this, &AdsManager::RewardedVideoAdOpenedEvent);
  e.rewardedVideoClicked = Handler(this, &AdsManager::RewardedVideoAdClickedEvent);
  e.rewardedVideoClosed = Handler(this, &AdsManager::RewardedVideoAdClosedEvent);
  e.rewardedVideoAvailabilityChanged = Handler(this, &AdsManager::RewardedVideoAvailabilityChangedEvent);
  e.rewardedVideoStarted = Handler(this, &AdsManager::RewardedVideoAdStartedEvent);
  e.rewardedVideoEnded = Handler(this, &AdsManager::RewardedVideoAdEndedEvent);
  e.rewardedVideoRewarded = Handler(this, &AdsManager::RewardedVideoAdRewardedEvent);
  e.rewardedVideoShowFailed = Handler(this, &AdsManager::RewardedVideoAdShowFailedEvent);
  e.interstitialReady = Handler(this, &AdsManager::InterstitialAdReadyEvent);
  e.interstitialLoadFailed = Handler(this, &AdsManager::InterstitialAdLoadFailedEvent);
  e.interstitialShowSucceeded = Handler(this, &AdsManager::InterstitialAdShowSucceededEvent);
  e.interstitialShowFailed = Handler(this, &AdsManager::InterstitialAdShowFailedEvent);
  e.interstitialClicked = Handler(this, &AdsManager::InterstitialAdClickedEvent);
  e.interstitialOpened = Handler(this, &AdsManager::InterstitialAdOpenedEvent);
  e.interstitialClosed = Handler(this, &AdsManager::InterstitialAdClosedEvent);
  ax::Ads::setRewardGrantedHook(Handler(this, &AdsManager::RewardGranted));
}

std::string AdsManager::UtcNow() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  long ms = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  if (ms < 0) ms += 1000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[40];
  size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::snprintf(buf + n, sizeof buf - n, ".%03ldZ", ms);
  return buf;
}

std::string AdsManager::AnalyticsLine(const std::string& time, const std::string& name, const std::string& id,
                                      const std::string& content) {
  nlohmann::ordered_json j;
  j["time"] = time;
  j["name"] = name;
  j["params"] = nlohmann::ordered_json::object();
  j["params"][id] = content;
  // Names come from the game, but a broken UTF-8 byte must not make the whole line unreadable.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string AdsManager::AnalyticsLogPath() {
  std::string dir = ax::PrefStore::main().directory();
  return dir.empty() ? std::string() : dir + "/analytics.jsonl";
}

void AdsManager::SendAnalyticsEvent(const std::string& name, const std::string& id, const std::string& content) {
  std::string line = AnalyticsLine(UtcNow(), name, id, content);
  std::string path = AnalyticsLogPath();
  if (path.empty()) {
    // No data folder (the store lives in memory): the event still shows in the log.
    Vesk::Log("analytics " + line);
    return;
  }
  // Appended per event: events are few, and each line is written out before the next frame.
  std::string why;
  bool ok = ax::appendToFile(path, line + '\n', &why);
  if (!ok) Vesk::LogWarning("analytics: " + why + "; event " + line + " is lost");
}

bool AdsManager::IsRewardedVideoReady() { return ax::Ads::isRewardedVideoAvailable(); }

void AdsManager::ShowRewardedVideo(std::function<void()> onSuccess, std::function<void()> onFailed,
                                   std::function<void()> onGranted) {
  onSuccessRewarded = std::move(onSuccess);
  onFailedRewarded = std::move(onFailed);
  onGrantedRewarded = std::move(onGranted);
  if (IsRewardedVideoReady()) ax::Ads::showRewardedVideo();
}

void AdsManager::LoadInterstitial() { ax::Ads::loadInterstitial(); }

void AdsManager::ShowInterstitial() {
  ++countInterstitial;
  if (countInterstitial < 3) return;
  if (ax::Ads::isInterstitialReady()) {
    ax::Ads::showInterstitial();
    countInterstitial = 0;
  } else {
    LoadInterstitial();  // the count stays: the next occasion tries again
  }
}

// Events the game has nothing to do on.
void AdsManager::RewardedVideoAdOpenedEvent() {}
void AdsManager::RewardedVideoAdClickedEvent(const ax::AdPlacement&) {}
void AdsManager::RewardedVideoAdClosedEvent() {}
void AdsManager::RewardedVideoAvailabilityChangedEvent(bool) {}
void AdsManager::RewardedVideoAdStartedEvent() {}
void AdsManager::RewardedVideoAdEndedEvent() {}

void AdsManager::RewardGranted(const ax::AdPlacement&) {
  // Only for a video whose success is still to come; it runs once.
  if (!onSuccessRewarded || !onGrantedRewarded) return;
  auto owe = std::move(onGrantedRewarded);
  onGrantedRewarded = nullptr;
  owe();
}

void AdsManager::RewardedVideoAdRewardedEvent(const ax::AdPlacement&) {
  if (!onSuccessRewarded) return;
  // All are dropped before the success runs, so a set it keeps for a next video stays kept.
  auto success = std::move(onSuccessRewarded);
  onSuccessRewarded = nullptr;
  onFailedRewarded = nullptr;
  onGrantedRewarded = nullptr;
  success();
}

void AdsManager::RewardedVideoAdShowFailedEvent(const ax::AdError& error) {
  Vesk::Log("ads: a rewarded video failed to show (" + std::to_string(error.code) + " " + error.description + ")");
  if (!onFailedRewarded) return;
  auto failed = std::move(onFailedRewarded);
  onFailedRewarded = nullptr;
  onSuccessRewarded = nullptr;
  onGrantedRewarded = nullptr;
  failed();
}

void AdsManager::InterstitialAdReadyEvent() {}

void AdsManager::InterstitialAdLoadFailedEvent(const ax::AdError& error) {
  // Ignored: the next due occasion asks again.
  Vesk::Log("ads: an interstitial failed to load (" + std::to_string(error.code) + " " + error.description + ")");
}

void AdsManager::InterstitialAdShowSucceededEvent() {}

void AdsManager::InterstitialAdShowFailedEvent(const ax::AdError& error) {
  Vesk::Log("ads: an interstitial failed to show (" + std::to_string(error.code) + " " + error.description + ")");
}

void AdsManager::InterstitialAdClickedEvent() {}
void AdsManager::InterstitialAdOpenedEvent() {}
void AdsManager::InterstitialAdClosedEvent() { LoadInterstitial(); }

void AdsManager::ConnectAdCard() {
  // The card advertises Axeway: its name and menu art on the meadows, from the interface atlas.
  ax::AdCardContent c;
  c.atlas = "Textures/UI/";
  c.title = "AXEWAY";
  c.tagline = "Chop trees. Build houses!";
  c.rating = "4.9  FREE";
  c.action = "PLAY FREE";
  c.sky = {"sky", ax::Color::hex(0x6EC6EE)};
  c.glow = {"glow", ax::Color::clear()};
  c.landmark = {"house_art", ax::Color::hex(0xC8874A)};
  c.hero = {"runner_art", ax::Color::hex(0x2E9E8F)};
  c.prop = {"wood", ax::Color::hex(0xC98B4E)};
  c.pickup = {"coin", ax::Color::hex(0xF2B630)};
  c.titleIcon = {"axe", ax::Color::hex(0x8D9AAD)};
  c.star = {"star", ax::Color::hex(0xFFC933)};
  c.actionButton = {"button_green", ax::Color::hex(0x5CC93B)};
  c.actionIcon = {"play", ax::Color::clear()};
  c.closeIcon = {"close", ax::Color::white()};
  c.disc = "circle";
  c.rounded = "round";
  c.hills = ax::Color::hex(0x8ED65F);
  c.meadow = ax::Color::hex(0x6CC24A);
  c.titleOutline = ax::Color::hex(0x1A5F7A);
  c.accent = ax::Color::hex(0xFFC933);
  c.ink = ax::Color::hex(0x34435A);
  c.shade = ax::Color::hex(0x1E2736, 0.7f);
  c.outline = ax::Color::hex(0x1E2736, 0.85f);
  ax::AdCard::setContent(std::move(c));
}
