#pragma once
// The one gateway to the ad network, the analytics sink and the social service. It starts the
// social service when it is created and the ad network before its first frame (the rewarded
// video and the interstitial units, with the app key the scene gives it), spaces interstitials
// out (one on every third occasion, or the first later one that finds one ready), hands a
// rewarded video's outcome to the screen that asked for it, and sends every analytics event.
//
// Analytics events go to the analytics log, analytics.jsonl in the data folder: one JSON object
// per line, {"time": UTC ISO 8601, "name": ..., "params": {name: value}}.
#include <functional>
#include <string>

#include "engine/platform/ads.h"
#include "engine/scene/registry.h"
#include "game/core/SingletonComponent.h"

class AdsManager : public SingletonComponent<AdsManager> {
  AX_COMPONENT(AdsManager)

 public:
  std::function<void()> onSuccessRewarded;  // the current video granted its reward
  std::function<void()> onFailedRewarded;   // the current video failed to show
  // Runs the moment the network grants the current video's reward, before onSuccessRewarded (which
  // may come a frame later): what the reward is worth is owed here, so a quit in between loses
  // nothing.
  std::function<void()> onGrantedRewarded;
  std::string iosKey;      // the ad network's app key on the other platform (designer)
  std::string androidKey;  // the app key the network starts with (designer)
  /// Occasions for an interstitial since the last one was shown (not saved).
  int countInterstitial = 0;

  /// True when the network has a rewarded video ready now.
  bool IsRewardedVideoReady();
  /// Keeps the pair (replacing any kept before), then shows the video if one is ready. Exactly
  /// one of them runs for a video that grants its reward or fails to show; neither for one closed
  /// early, nor when none was ready. onGranted, when given, runs at the instant the reward is
  /// granted, before onSuccess, to owe what it is worth (it must not change screens).
  void ShowRewardedVideo(std::function<void()> onSuccess, std::function<void()> onFailed,
                         std::function<void()> onGranted = nullptr);
  /// Asks the network for an interstitial.
  void LoadInterstitial();
  /// One occasion for an interstitial (a win or lose screen): from the third occasion on one is
  /// due; it shows when one is ready (and the count starts again), else a load is asked for and
  /// the count stays, so the next occasion tries again.
  void ShowInterstitial();

  /// Logs the event name with one string parameter id = content.
  void SendAnalyticsEvent(const std::string& name, const std::string& id, const std::string& content);

  /// The social service's start-up is complete: activates the app, or says it failed.
  void InitCallback();
  /// The app was hidden (false) or shown again (true): the time scale follows (0 or 1), except
  /// that a run whose pause panel is up stays stopped behind it.
  void OnHideApp(bool isGameShown);

  // The ad network's events, in the order they are subscribed.
  void RewardedVideoAdOpenedEvent();
  void RewardedVideoAdClickedEvent(const ax::AdPlacement& placement);
  void RewardedVideoAdClosedEvent();
  void RewardedVideoAvailabilityChangedEvent(bool available);
  void RewardedVideoAdStartedEvent();
  void RewardedVideoAdEndedEvent();
  void RewardedVideoAdRewardedEvent(const ax::AdPlacement& placement);
  /// The network's reward-granted hook: runs onGrantedRewarded while a success is waiting.
  void RewardGranted(const ax::AdPlacement& placement);
  void RewardedVideoAdShowFailedEvent(const ax::AdError& error);
  void InterstitialAdReadyEvent();
  void InterstitialAdLoadFailedEvent(const ax::AdError& error);
  void InterstitialAdShowSucceededEvent();
  void InterstitialAdShowFailedEvent(const ax::AdError& error);
  void InterstitialAdClickedEvent();
  void InterstitialAdOpenedEvent();
  void InterstitialAdClosedEvent();

  /// The analytics log of the current data folder; empty while the store is in memory.
  static std::string AnalyticsLogPath();
  /// One line of the analytics log (without the line break).
  static std::string AnalyticsLine(const std::string& time, const std::string& name, const std::string& id,
                                   const std::string& content);
  /// Now, in UTC, as ISO 8601 with milliseconds ("2024-05-01T09:30:00.250Z").
  static std::string UtcNow();
  /// Gives the ad network's card the game's name, pictures and colours (the game's init does this once).
  static void ConnectAdCard();

  void onAwake() override;
  void onStart() override;
};
