/*
 * Simulates an ad network inside the engine: loads take a drawn time and may find no ad, and a
 * shown ad runs on a clock until it is closed. Apart from the card maker, the state sits in one
 * Network, which the game's calls change at once while the outcomes are queued as events. Once a
 * frame AdNetworkSystem runs step(), which advances the loads and the ad on screen, and then
 * deliver(), which calls the handlers. Ads::init must start a unit before it can load or show, and
 * one ad at most is on screen at a time.
 */
#include "engine/platform/ads.h"

#include <exception>
#include <memory>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/platform_init.h"
#include "engine/scene/world.h"

namespace ax {

namespace {

constexpr int kNoFill = 509, kNotStarted = 510, kShowFailed = 520, kBusy = 521;

struct Load {
  bool active = false;
  double doneAt = 0;
};

struct Showing {
  AdShowing kind = AdShowing::Nothing;
  AdPlacement placement;
  double clock = 0;    // seconds on screen while the window shows
  bool ended = false;  // a video played to its end
  std::unique_ptr<AdCardView> card;
};

struct Network {
  bool videoUnit = false, interstitialUnit = false;
  AdMode mode = AdMode::Fill;
  AdEvents events;
  std::function<void(const AdPlacement&)> rewardGranted;
  bool videoAvailable = false;
  Load videoLoad;
  double videoRetryAt = -1;
  bool interstitialLoaded = false;
  Load interstitialLoad;
  Showing show;
  std::vector<std::function<void()>> queue;
  Ads::Counts counts;
  RandomStream draws;
  bool systemAdded = false;
};

Network& net() {
  static Network n;
  return n;
}

// Kept apart from Network so that the swap on a new world does not drop it.
std::function<std::unique_ptr<AdCardView>()>& cardMaker() {
  static std::function<std::unique_ptr<AdCardView>()> make;
  return make;
}

}  // namespace

void registerAdsResets() {
  World::onWorldCreated([] {
    Network& n = net();
    // The card belonged to the old world, which frees it.
    n.show.card.reset();
    // Units, handlers, the hook, counts and undelivered events all go, so the game must call init
    // and set its handlers again. systemAdded goes back to false too, which lets ensureSystem add
    // a system to the new world.
    Network fresh;
    std::swap(n, fresh);
  });
}

namespace {

// Handlers are looked up when the event is delivered, so one set meanwhile still hears it.
template <class... A>
void post(std::function<void(A...)> AdEvents::*handler, A... args) {
  // args... captures by value, so an argument passed as const AdPlacement& is copied into the
  // queue and the original may be gone before delivery. Below, h is a copy, so a handler may
  // replace itself while it runs.
  net().queue.push_back([handler, args...] {
    auto h = net().events.*handler;
    if (h) h(args...);
  });
}
void post(std::function<void()> AdEvents::*handler) {
  net().queue.push_back([handler] {
    auto h = net().events.*handler;
    if (h) h();
  });
}

double now() { return Time::unscaledTime(); }

// Whether a load that ends now finds an ad: never without fill, now and then not with it.
bool filled() {
  Network& n = net();
  if (n.mode == AdMode::None) return false;
  // Drawn before the mode is compared with Fill, so Fill, Fail and Skip use up the stream alike;
  // None returns without a draw. Of those three only Fill can miss: with a rate of 0.9, say, a
  // draw of 0.95 finds no ad, while in Fail or Skip it finds one.
  float draw = n.draws.value();
  return n.mode != AdMode::Fill || draw <= Ads::kFillRate;
}

void startVideoLoad() {
  Network& n = net();
  if (!n.videoUnit || n.videoAvailable || n.videoLoad.active) return;
  n.videoLoad = {true, now() + n.draws.range(float(Ads::kLoadMin), float(Ads::kLoadMax))};
}

void close();

void ensureSystem();

// What the card's close button and call to action do.
void pressedClose() {
  Network& n = net();
  // A video may be closed at any time, at the cost of its reward before the end; an interstitial
  // ignores the press until its countdown has run.
  bool allowed = n.show.kind == AdShowing::RewardedVideo || n.show.clock >= Ads::kCloseCountdown;
  if (allowed) close();
}
void pressedAction() {
  Network& n = net();
  log::info("ads: the call to action was pressed (the store page would open)");
  if (n.show.kind == AdShowing::RewardedVideo)
    post<const AdPlacement&>(&AdEvents::rewardedVideoClicked, n.show.placement);
  else if (n.show.kind == AdShowing::Interstitial) post(&AdEvents::interstitialClicked);
}

void bringUp(AdShowing kind, const std::string& placement) {
  Network& n = net();
  n.show.kind = kind;
  n.show.placement = AdPlacement{placement};
  n.show.clock = 0;
  n.show.ended = false;
  const bool video = kind == AdShowing::RewardedVideo;
  // With no maker, or one that returns null, the ad still counts as shown: step() runs its clock
  // and closes it in time, only without a card.
  n.show.card = cardMaker() ? cardMaker()() : nullptr;
  if (!n.show.card) return;
  n.show.card->build(video ? AdCardView::Kind::RewardedVideo : AdCardView::Kind::Interstitial, pressedClose,
                     pressedAction);
  n.show.card->update(0, video ? Ads::kVideoLength : Ads::kCloseCountdown, video, false);
}

void endVideo() {
  Network& n = net();
  // step() calls this on each frame past the video's length, so ended keeps the event to one per
  // showing.
  if (n.show.kind != AdShowing::RewardedVideo || n.show.ended) return;
  n.show.ended = true;
  post(&AdEvents::rewardedVideoEnded);
}

// The ad on screen goes; a video watched to its end grants its reward as it goes.
void close() {
  Network& n = net();
  AdShowing kind = n.show.kind;
  if (kind == AdShowing::Nothing) return;
  if (n.show.card) n.show.card->destroy();
  // Cleared before the hook runs, so the hook finds the screen free. The card pointer stays set
  // after destroy(), so kind, not the pointer, tells whether an ad is up.
  n.show.kind = AdShowing::Nothing;
  if (kind == AdShowing::Interstitial) {
    log::info("ads: the interstitial was closed");
    post(&AdEvents::interstitialClosed);
    return;
  }
  if (n.show.ended) {
    ++n.counts.rewardsGranted;
    log::info("ads: the rewarded video was watched to its end: its reward is granted");
    // Copies: the hook may replace itself, or ask for the next ad.
    const AdPlacement placement = n.show.placement;
    // Runs at once, inside close(), so the reward is granted before the queued rewarded and closed
    // events reach their handlers. An exception is logged and the rest of the close still happens.
    if (auto hook = n.rewardGranted) {
      try {
        hook(placement);
      } catch (const std::exception& e) {
        log::error(std::string("ads: the reward-granted hook failed: ") + e.what());
      } catch (...) {
        log::error("ads: the reward-granted hook failed");
      }
    }
    post<const AdPlacement&>(&AdEvents::rewardedVideoRewarded, placement);
  } else {
    log::info("ads: the rewarded video was closed before its end: no reward");
  }
  post(&AdEvents::rewardedVideoClosed);
  startVideoLoad();  // the next one
}

void step() {
  Network& n = net();
  double t = now();
  if (n.videoLoad.active && t >= n.videoLoad.doneAt) {
    n.videoLoad.active = false;
    if (filled()) {
      n.videoAvailable = true;
      post<bool>(&AdEvents::rewardedVideoAvailabilityChanged, true);
    } else {
      n.videoRetryAt = t + Ads::kRewardedRetry;
    }
  }
  if (n.videoRetryAt >= 0 && t >= n.videoRetryAt) {
    n.videoRetryAt = -1;
    startVideoLoad();
  }
  if (n.interstitialLoad.active && t >= n.interstitialLoad.doneAt) {
    n.interstitialLoad.active = false;
    if (filled()) {
      n.interstitialLoaded = true;
      post(&AdEvents::interstitialReady);
    } else {
      // Unlike a video, an interstitial is not retried: the game has to call loadInterstitial
      // again.
      post<const AdError&>(&AdEvents::interstitialLoadFailed, AdError{kNoFill, "No fill"});
    }
  }
  if (n.show.kind == AdShowing::Nothing) return;
  // An ad pauses with the app.
  if (!Input::hidden()) n.show.clock += Time::unscaledDeltaTime();
  const bool video = n.show.kind == AdShowing::RewardedVideo;
  const double length = video ? Ads::kVideoLength : Ads::kCloseCountdown;
  // Tested before endVideo, so even a long frame that passes both kSkipAfter and the length ends
  // as a skip without a reward.
  if (video && n.mode == AdMode::Skip && n.show.clock >= Ads::kSkipAfter) {
    log::info("ads: the viewer skipped the rewarded video");
    close();
    return;
  }
  // Comes before the overstay test so that a video left on screen has ended, and earns its reward,
  // before it is closed. With a length of 30 and an overstay of 60, say, it ends at 30 and is
  // closed at 90.
  if (video && n.show.clock >= length) endVideo();
  if (n.show.clock >= length + Ads::kOverstay) {
    log::info("ads: the network closed an ad that was left on screen");
    close();
    return;
  }
  // The device's back key closes an ad once its close button shows.
  if (Input::backPressed()) pressedClose();
  // The kind is checked again because pressedClose may just have closed the ad. The third argument
  // follows the rule in pressedClose: true from the start for a video, after the countdown for an
  // interstitial.
  if (n.show.kind != AdShowing::Nothing && n.show.card)
    n.show.card->update(n.show.clock, length, video || n.show.clock >= length, n.show.ended);
}

void deliver() {
  std::vector<std::function<void()>> due;
  due.swap(net().queue);  // what the handlers post waits for the next frame
  for (auto& event : due) {
    // Caught per event, so one failing handler does not cost the others their events.
    try {
      event();
    } catch (const std::exception& e) {
      log::error(std::string("ads: an event handler failed: ") + e.what());
    } catch (...) {
      log::error("ads: an event handler failed");
    }
  }
}

class AdNetworkSystem : public WorldSystem {
 public:
  void deliverCallbacks(World&) override {
    step();
    deliver();
  }
};

void ensureSystem() {
  Network& n = net();
  if (n.systemAdded) return;
  World* w = World::current();
  // Without a world nothing is marked as added, so a later call tries again.
  if (!w) return;
  w->addSystem(std::make_unique<AdNetworkSystem>());
  n.systemAdded = true;
}

// Refuses a request for a unit that was not started: a warning and the unit's failure event.
bool unitStarted(bool started, const char* unit, const char* what) {
  if (started) return true;
  log::warning(std::string("ads: ") + what + " before the network started the " + unit + " unit");
  return false;
}

}  // namespace

void Ads::setCardMaker(std::function<std::unique_ptr<AdCardView>()> maker) { cardMaker() = std::move(maker); }

void Ads::init(const std::string& appKey, const std::vector<std::string>& adUnits) {
  ensureSystem();
  Network& n = net();
  if (appKey.empty()) {
    log::warning("ads: the network cannot start without an app key; no ad will load");
    return;
  }
  for (const std::string& unit : adUnits) {
    if (unit == kRewardedVideoUnit) {
      if (n.videoUnit) continue;
      // Seeds only for the first unit to start: reseeding for the second would rewind draws the
      // first one's loads have used. The same Random seed thus gives the same sequence of draws.
      if (!n.interstitialUnit) n.draws.reseed(Random::currentSeed() ^ 0xA11ADu);
      n.videoUnit = true;
      log::info("ads: the network started the rewardedvideo unit");
      // Videos load by themselves from here on; an interstitial waits for loadInterstitial.
      startVideoLoad();
    } else if (unit == kInterstitialUnit) {
      if (n.interstitialUnit) continue;
      if (!n.videoUnit) n.draws.reseed(Random::currentSeed() ^ 0xA11ADu);
      n.interstitialUnit = true;
      log::info("ads: the network started the interstitial unit");
    } else {
      log::warning("ads: '" + unit + "' is not an ad unit (rewardedvideo or interstitial)");
    }
  }
}

void Ads::setRewardGrantedHook(std::function<void(const AdPlacement&)> hook) { net().rewardGranted = std::move(hook); }

bool Ads::started(const std::string& adUnit) {
  if (adUnit == kRewardedVideoUnit) return net().videoUnit;
  if (adUnit == kInterstitialUnit) return net().interstitialUnit;
  return false;
}

AdEvents& Ads::events() {
  ensureSystem();
  return net().events;
}

bool Ads::isRewardedVideoAvailable() { return net().videoAvailable; }

void Ads::showRewardedVideo(const std::string& placement) {
  ensureSystem();
  Network& n = net();
  if (!unitStarted(n.videoUnit, kRewardedVideoUnit, "a rewarded video was asked to show")) {
    post<const AdError&>(&AdEvents::rewardedVideoShowFailed, AdError{kNotStarted, "the unit is not started"});
    return;
  }
  if (n.show.kind != AdShowing::Nothing) {
    post<const AdError&>(&AdEvents::rewardedVideoShowFailed, AdError{kBusy, "an ad is on screen already"});
    return;
  }
  if (!n.videoAvailable) {
    post<const AdError&>(&AdEvents::rewardedVideoShowFailed, AdError{kNoFill, "no rewarded video is loaded"});
    return;
  }
  // The ad is used up even if the show fails below. It must be cleared before startVideoLoad,
  // which does nothing while a video is available.
  n.videoAvailable = false;
  if (n.mode == AdMode::Fail) {
    log::info("ads: the rewarded video failed to show");
    post<bool>(&AdEvents::rewardedVideoAvailabilityChanged, false);
    post<const AdError&>(&AdEvents::rewardedVideoShowFailed, AdError{kShowFailed, "the video could not be played"});
    startVideoLoad();
    return;
  }
  ++n.counts.rewardedShown;
  log::info("ads: a rewarded video is shown");
  bringUp(AdShowing::RewardedVideo, placement);
  post(&AdEvents::rewardedVideoOpened);
  post<bool>(&AdEvents::rewardedVideoAvailabilityChanged, false);
  post(&AdEvents::rewardedVideoStarted);
}

void Ads::loadInterstitial() {
  ensureSystem();
  Network& n = net();
  if (!unitStarted(n.interstitialUnit, kInterstitialUnit, "an interstitial was asked for")) {
    post<const AdError&>(&AdEvents::interstitialLoadFailed, AdError{kNotStarted, "the unit is not started"});
    return;
  }
  // Ignored without an event: if one is already loaded no second interstitialReady comes, so a
  // caller should look at isInterstitialReady first.
  if (n.interstitialLoaded || n.interstitialLoad.active) return;
  n.interstitialLoad = {true, now() + n.draws.range(float(kLoadMin), float(kLoadMax))};
}

bool Ads::isInterstitialReady() { return net().interstitialLoaded; }

void Ads::showInterstitial(const std::string& placement) {
  ensureSystem();
  Network& n = net();
  if (!unitStarted(n.interstitialUnit, kInterstitialUnit, "an interstitial was asked to show")) {
    post<const AdError&>(&AdEvents::interstitialShowFailed, AdError{kNotStarted, "the unit is not started"});
    return;
  }
  if (n.show.kind != AdShowing::Nothing) {
    post<const AdError&>(&AdEvents::interstitialShowFailed, AdError{kBusy, "an ad is on screen already"});
    return;
  }
  if (!n.interstitialLoaded) {
    post<const AdError&>(&AdEvents::interstitialShowFailed, AdError{kNoFill, "no interstitial is loaded"});
    return;
  }
  n.interstitialLoaded = false;
  if (n.mode == AdMode::Fail) {
    log::info("ads: the interstitial failed to show");
    post<const AdError&>(&AdEvents::interstitialShowFailed,
                         AdError{kShowFailed, "the interstitial could not be shown"});
    return;
  }
  ++n.counts.interstitialsShown;
  log::info("ads: an interstitial is shown");
  bringUp(AdShowing::Interstitial, placement);
  post(&AdEvents::interstitialOpened);
  post(&AdEvents::interstitialShowSucceeded);
}

// Also affects what is under way: the mode is read as a load ends, as an ad is shown and on the
// steps of a showing video. An ad already loaded stays available under None.
void Ads::setMode(AdMode mode) { net().mode = mode; }
AdMode Ads::mode() { return net().mode; }

// out is left alone when the text matches no mode; the match is exact, so "Fill" is refused.
bool Ads::parseMode(const std::string& text, AdMode& out) {
  for (AdMode m : {AdMode::Fill, AdMode::None, AdMode::Fail, AdMode::Skip})
    if (text == modeName(m)) {
      out = m;
      return true;
    }
  return false;
}

const char* Ads::modeName(AdMode mode) {
  switch (mode) {
    case AdMode::Fill:
      return "fill";
    case AdMode::None:
      return "none";
    case AdMode::Fail:
      return "fail";
    case AdMode::Skip:
      return "skip";
  }
  return "?";
}

AdShowing Ads::showing() { return net().show.kind; }

double Ads::secondsLeft() {
  const Showing& s = net().show;
  if (s.kind == AdShowing::Nothing) return 0;
  double length = s.kind == AdShowing::RewardedVideo ? kVideoLength : kCloseCountdown;
  // Clamped because an ad may stay up past its length: zero then means that the video has run or
  // the interstitial can be closed, not that the ad is gone.
  return std::max(0.0, length - s.clock);
}

bool Ads::closeShowing(std::string* why) {
  if (net().show.kind == AdShowing::Nothing) {
    if (why) *why = "no ad is on screen";
    return false;
  }
  close();
  return true;
}

bool Ads::finishShowing(std::string* why) {
  Network& n = net();
  if (n.show.kind == AdShowing::Nothing) {
    if (why) *why = "no ad is on screen";
    return false;
  }
  // In Skip mode endVideo is left out, so a video that has not yet ended is closed without a
  // reward; otherwise it is ended whatever its clock says and close() grants the reward. For an
  // interstitial endVideo does nothing.
  if (n.show.kind == AdShowing::RewardedVideo && n.mode == AdMode::Skip)
    log::info("ads: the viewer skipped the rewarded video");
  else endVideo();
  close();
  return true;
}

Ads::Counts Ads::counts() { return net().counts; }

// While deliver() runs, this counts only what has been posted since it took the queue.
size_t Ads::pendingEvents() { return net().queue.size(); }

}  // namespace ax
