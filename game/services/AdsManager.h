#pragma once
// The one gateway to the ads, analytics and social services. Analytics events go to the analytics
// log, analytics.jsonl in the data folder: one JSON object per line, {"time": UTC ISO 8601,
// "name": ..., "params": {name: value}}.
#include <string>

#include "engine/scene/registry.h"
#include "game/core/SingletonComponent.h"

class AdsManager : public SingletonComponent<AdsManager> {
  AX_COMPONENT(AdsManager)

 public:
  /// Occasions for an interstitial since the last one was shown (not saved).
  int countInterstitial = 0;

  /// Asks the ad network for an interstitial. No ad network is linked into this build yet, so
  /// nothing is ever loaded; the request only reaches the debug log.
  void LoadInterstitial();
  /// One occasion for an interstitial (a win or lose screen): from the third occasion on one is due;
  /// with none ready (always, until an ad network is linked) a load is asked for instead and the
  /// count stays, so the next occasion tries again.
  void ShowInterstitial();

  /// Logs the event name with one string parameter id = content.
  void SendAnalyticsEvent(const std::string& name, const std::string& id, const std::string& content);

  /// The analytics log of the current data folder; empty while the store is in memory.
  static std::string AnalyticsLogPath();
  /// One line of the analytics log (without the line break).
  static std::string AnalyticsLine(const std::string& time, const std::string& name, const std::string& id,
                                   const std::string& content);
  /// Now, in UTC, as ISO 8601 with milliseconds ("2024-05-01T09:30:00.250Z").
  static std::string UtcNow();
};
