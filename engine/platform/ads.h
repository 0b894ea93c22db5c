#pragma once
// The advertising network: rewarded videos and interstitials. On the desktop it is a local ad
// network that behaves like a real one:
//   - it starts per ad unit ("rewardedvideo", "interstitial") with the app key; a started
//     rewarded unit keeps one video loaded, interstitials load when asked for;
//   - a load takes 0.5 to 1.5 s of real time and can fail (no fill), drawn from a random stream
//     of its own seeded from the game's seed, so a seeded run repeats and the game's own draws
//     are not shifted by the ads;
//   - a shown ad is a full-screen card advertising the game, drawn by the engine above every
//     canvas and taking every touch: an interstitial can be closed once its 5 s countdown has
//     run; a rewarded video plays for 15 s (a progress bar and a countdown) and grants its
//     reward only when watched to the end, when its end card is closed; it may be closed early,
//     without the reward. An ad left on screen is closed by the network kOverstay seconds after
//     its length, so nothing waits on an ad forever. An ad's clock stops while the window is
//     hidden (a video pauses with the app).
//
// Events are never called from inside these calls: they are queued and delivered on the main
// thread at the frame's platform callback step (after the interface step, before the start
// pass), so a handler never runs inside another hook. The one exception is the reward-granted
// hook, which records a granted reward at the instant it is granted. Main thread only. A new world starts with
// the network stopped, nothing loaded, no handlers, the counts at 0 and the mode Fill.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ax {

/// Where a rewarded video was shown, and what it grants.
struct AdPlacement {
  std::string name;
  std::string rewardName = "Reward";
  int rewardAmount = 1;
};

/// Why a load or a show failed.
struct AdError {
  int code = 0;
  std::string description;
};

/// The network's fifteen events. Set the handlers you need; unset ones are skipped.
struct AdEvents {
  std::function<void()> rewardedVideoOpened;
  std::function<void(const AdPlacement&)> rewardedVideoClicked;
  std::function<void()> rewardedVideoClosed;
  std::function<void(bool available)> rewardedVideoAvailabilityChanged;
  std::function<void()> rewardedVideoStarted;
  std::function<void()> rewardedVideoEnded;
  std::function<void(const AdPlacement&)> rewardedVideoRewarded;
  std::function<void(const AdError&)> rewardedVideoShowFailed;
  std::function<void()> interstitialReady;
  std::function<void(const AdError&)> interstitialLoadFailed;
  std::function<void()> interstitialShowSucceeded;
  std::function<void(const AdError&)> interstitialShowFailed;
  std::function<void()> interstitialClicked;
  std::function<void()> interstitialOpened;
  std::function<void()> interstitialClosed;
};

/// How the local network fills: Fill (ads load and show; a load fails now and then), None (no ad
/// ever becomes available), Fail (ads load, every show fails), Skip (every rewarded video is
/// closed before its reward).
enum class AdMode { Fill, None, Fail, Skip };

/// What is on screen.
enum class AdShowing { Nothing, Interstitial, RewardedVideo };

/// The picture of a shown ad. The network only runs its clock and its buttons; the interface
/// layer draws the card (engine/ui/ad_card.h) and installs its maker with Ads::setCardMaker.
class AdCardView {
 public:
  enum class Kind { Interstitial, RewardedVideo };
  virtual ~AdCardView() = default;
  /// Builds the card at the scene root of the current world. onClose: the close button was
  /// pressed; onAction: the call to action was.
  virtual void build(Kind kind, std::function<void()> onClose, std::function<void()> onAction) = 0;
  /// Shows the card as it is clock seconds after it came up, for an ad of length seconds.
  virtual void update(double clock, double length, bool closeShown, bool ended) = 0;
  /// Takes the card down: out of sight and touch at once.
  virtual void destroy() = 0;
};

class Ads {
 public:
  static constexpr const char* kRewardedVideoUnit = "rewardedvideo";
  static constexpr const char* kInterstitialUnit = "interstitial";
  // Seconds of real time; an ad's own times count only while the window shows.
  static constexpr double kLoadMin = 0.5, kLoadMax = 1.5;
  static constexpr double kRewardedRetry = 3;   // after a failed video load
  static constexpr double kCloseCountdown = 5;  // an interstitial's length: then its close button shows
  static constexpr double kVideoLength = 15;    // a rewarded video
  static constexpr double kSkipAfter = 2;       // Skip mode: the viewer closes a video this early
  static constexpr double kOverstay = 10;       // after its length, an ad left up is closed by the network
  static constexpr float kFillRate = 0.9f;      // Fill mode: the share of loads that succeed

  /// Starts the network for the ad units with the app's key (never logged). An empty key or an
  /// unknown unit is refused with a warning; starting a unit twice changes nothing.
  static void init(const std::string& appKey, const std::vector<std::string>& adUnits);
  /// Sets what draws a shown ad (the interface's init does); without it an ad runs unseen.
  static void setCardMaker(std::function<std::unique_ptr<AdCardView>()> maker);
  /// True once the unit was started.
  static bool started(const std::string& adUnit);
  /// The handlers the network calls.
  static AdEvents& events();
  /// Called the moment a rewarded video grants its reward, inside the call that grants it (the
  /// card's close button, the network closing an ad left up, closeShowing, finishShowing), before
  /// the rewarded event is queued for the platform callback step. Unlike the events it runs at
  /// once, so that what the reward is worth can be saved before the app can quit (the event is
  /// delivered a frame later when the grant came before the frame); it must not change what is on
  /// screen. A new world starts without one.
  static void setRewardGrantedHook(std::function<void(const AdPlacement&)> hook);

  static bool isRewardedVideoAvailable();
  /// Shows the loaded video: the card comes up at once; opened, availability false and started
  /// follow. Without one loaded (or with an ad up already) only a show failure follows.
  static void showRewardedVideo(const std::string& placement = "DefaultRewardedVideo");
  /// Asks for an interstitial: ready or load failed follows. Nothing when one is loaded or loading.
  static void loadInterstitial();
  static bool isInterstitialReady();
  /// Shows the loaded interstitial (opened and show succeeded follow), or fails to.
  static void showInterstitial(const std::string& placement = "DefaultInterstitial");

  static void setMode(AdMode mode);
  static AdMode mode();
  /// "fill", "none", "fail", "skip"; false for anything else.
  static bool parseMode(const std::string& text, AdMode& out);
  static const char* modeName(AdMode mode);

  /// What is on screen now.
  static AdShowing showing();
  /// Seconds before the close button shows (interstitial) or the video ends (rewarded); 0 after.
  static double secondsLeft();
  /// The player closes the ad on screen now (a video not watched to its end grants nothing).
  /// False with the reason when nothing is up.
  static bool closeShowing(std::string* why = nullptr);
  /// The ad on screen plays to its end at once and is closed (a video grants its reward, unless
  /// the mode is Skip). False with the reason when nothing is up.
  static bool finishShowing(std::string* why = nullptr);

  struct Counts {
    int interstitialsShown = 0;
    int rewardedShown = 0;
    int rewardsGranted = 0;
  };
  /// Ads shown and rewards granted since the world was created.
  static Counts counts();
  /// Events queued and not yet delivered.
  static size_t pendingEvents();
};

}  // namespace ax
