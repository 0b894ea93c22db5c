#include "game/services/AdsManager.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/platform/data_dir.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/registry_fields.h"
#include "game/core/Vesk.h"

AX_REGISTER(AdsManager)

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

void AdsManager::LoadInterstitial() { Vesk::Log("ads: an interstitial is asked for"); }

void AdsManager::ShowInterstitial() {
  ++countInterstitial;
  if (countInterstitial < 3) return;
  LoadInterstitial();  // none is ready without an ad network; the count stays for the next occasion
}
