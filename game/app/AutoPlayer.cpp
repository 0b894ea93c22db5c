#include "game/app/AutoPlayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/transform.h"
#include "engine/ui/label.h"
#include "engine/ui/script_runner.h"
#include "engine/ui/ui_system.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/session/GameManager.h"

AX_REGISTER(AutoPlayer, skill)

namespace {
// The finger steers in reference units: a unit of the track sideways takes this much drag
// (the runner's push per unit of finger movement, as he answers it).
constexpr float kDragPerUnit = 125;
constexpr float kFingerY = 1300;                      // where the thumb rests: the lower half, clear of the buttons
constexpr float kFingerLow = 60, kFingerHigh = 1020;  // the room it has before it must lift
constexpr float kLead = 0.3f;                         // units ahead of him the finger aims at
constexpr int kStalledFrames = 3;                     // frames without a step forward: he is chopping
constexpr float kHalfWidth = 0.25f;                   // his body's half width at scale 1

const std::vector<std::string> kMenu = {"UIMenu.play"};
}  // namespace

AutoPlayer* AutoPlayer::Start(ax::World& world, float skill, uint64_t seed, Screens screens,
                              std::function<void(const std::string&)> record) {
  ax::GameObject* go = world.createObject("AutoPlayer");
  AutoPlayer* p = go->addComponent<AutoPlayer>();
  p->skill = std::clamp(skill, 0.0f, 1.0f);
  // A stream of its own: the game's draws stay those of a session without him.
  p->rng_.reseed(seed ^ 0xA5A5F00D5EEDull);
  p->salt_ = p->rng_.next();
  p->screens = std::move(screens);
  p->finger.record = std::move(record);
  char line[96];
  std::snprintf(line, sizeof line, "autoplay: skill %.2f, seed %llu", double(p->skill),
                static_cast<unsigned long long>(seed));
  p->finger.note(line);
  return p;
}

ax::GameObject* AutoPlayer::Find(const std::string& target) const {
  std::string why;
  return ax::ScriptRunner::resolve(*ax::World::current(), target, why);
}

bool AutoPlayer::Shown(const std::string& target) const {
  ax::GameObject* go = Find(target);
  return go && go->activeInHierarchy();
}

bool AutoPlayer::Tappable(const std::string& target) const {
  ax::GameObject* go = Find(target);
  return go && ax::ScriptRunner::notTappable(*ax::World::current(), go).empty();
}

int AutoPlayer::Number(const std::string& target) const {
  ax::GameObject* go = Find(target);
  ax::Label* label = go ? go->getComponentInChildren<ax::Label>(true) : nullptr;
  if (!label) return -1;
  // The last number on the label ("<sprite=14> 4000" is 4000).
  const std::string& t = label->text;
  size_t end = t.find_last_of("0123456789");
  if (end == std::string::npos) return -1;
  size_t begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(t[begin - 1]))) --begin;
  return std::atoi(t.substr(begin, end - begin + 1).c_str());
}

double AutoPlayer::Think() {
  // How long he looks at a screen before he taps: a sharp player a quarter of a second or so.
  float slow = 1 - skill;
  return rng_.range(0.25f + 0.45f * slow, 0.7f + 1.3f * slow);
}

void AutoPlayer::Mean(std::vector<std::string> targets, double now, double patience) {
  intent_ = Intent{std::move(targets), now + Think(), now + patience};
}

bool AutoPlayer::TryIntent(double now) {
  if (!intent_) return false;
  if (now < intent_->notBefore) return true;
  for (const std::string& t : intent_->targets) {
    if (t == "back") {
      if (finger.back()) intent_.reset();
      return true;
    }
    ax::GameObject* go = Find(t);
    if (!go || !ax::ScriptRunner::notTappable(*ax::World::current(), go).empty()) continue;
    if (finger.press(*ax::World::current(), ax::Finger::referenceOf(*ax::World::current(), go), "tap " + t)) {
      tapping_ = true;
      ++actionsHere_;
      // He gives the screen a moment to answer before he looks at it again; a resumed run
      // counts down first.
      quietUntil_ = now + (t == "UIPause.resume" ? 5.0 : 1.5);
      intent_.reset();
    }
    return true;
  }
  if (now > intent_->giveUpAt) {
    finger.note("autoplay: gave up on tap " + intent_->targets.front());
    intent_.reset();
  }
  return true;
}

bool AutoPlayer::WatchAd(double now) {
  // A card of the ad network over everything: an interstitial is closed once it lets him, a video
  // watched to its reward (or, now and then, closed early by an impatient player).
  if (!Shown("Ad")) {
    watching_ = false;
    return false;
  }
  if (intent_ && intent_->targets.front() == "Ad/Close") return TryIntent(now), true;
  if (Shown("Ad/Timer")) {
    if (!watching_) {
      watching_ = true;
      if (Chance(0.1f * (1 - skill))) return Mean({"Ad/Close"}, now), true;  // not for him after all
    }
    ax::GameObject* timer = Find("Ad/Timer");
    ax::Label* l = timer ? timer->getComponentInChildren<ax::Label>(true) : nullptr;
    if (l && l->text.find("earned") != std::string::npos) Mean({"Ad/Close"}, now);
    return true;
  }
  if (Tappable("Ad/Close")) Mean({"Ad/Close"}, now);
  return true;
}

void AutoPlayer::LetGo() {
  if (finger.down()) finger.release();
  running_ = false;
}

void AutoPlayer::Decide(const std::string& state, double now) {
  if (state == "MENU" || state == "SONGSELECT") {
    int money = Number("UIMenu.money");
    if (!soldOut_ && money >= shopPrice_ && Chance(0.9f)) return Mean({"UIMenu.shop"}, now);
    float r = rng_.value();
    if (r < 0.06f) return Mean({"UIMenu.house"}, now);
    if (r < 0.10f) return Mean({"UIMenu.shop"}, now);
    if (r < 0.13f) return Mean({"UIMenu.settings"}, now);
    if (r < 0.15f && state == "MENU") return Mean({"back"}, now);
    return Mean(kMenu, now);
  }
  if (state == "LEAVE") return Mean({Chance(0.5f) ? "back" : "UILeave.cancel"}, now);
  if (state == "SETTINGS") return Mean({"UISettings.accept"}, now);
  if (state == "PAUSE") {
    intent_ = Intent{{Chance(0.05f) ? "UIPause.home" : "UIPause.resume"}, now + rng_.range(0.8f, 4.0f), now + 20};
    return;
  }
  if (state == "WIN") {
    // Sometimes the video for the bigger payout, when it can be had.
    if (Chance(0.5f)) return Mean({"UIWin.watchAds[0]", "UIWin.watchAds[1]", "UIWin.cont"}, now);
    return Mean({"UIWin.cont"}, now);
  }
  if (state == "LOSE") return Mean({Chance(0.5f) ? "UILose.retry" : "UILose.cont"}, now);
  if (state == "PROGRESS_SKIN") return Mean({"UIGetSkin.cont[1]", "UIGetSkin.cont[0]"}, now);
  if (state == "SHOP") {
    if (Shown("UIShop.soldOut")) soldOut_ = true;
    if (int price = Number("UIShop.price"); price > 0) shopPrice_ = price;
    // Whether the button would take his tap once the shop has come up (it may still be sliding in).
    ax::GameObject* buy = Find("UIShop.buySkin");
    bool affordable = !soldOut_ && !Shown("UIShop.notEnoughMoney") && buy &&
                      ax::ScriptRunner::tapBlocker(*ax::World::current(), buy).empty();
    if (affordable && actionsHere_ < 6) return Mean({"UIShop.buySkin"}, now);
    if (actionsHere_ < 3 && Chance(0.3f)) {
      // Wear one of the outfits he owns.
      std::vector<std::string> owned;
      for (int k = 0; k < 6; ++k)
        if (Tappable("UIShop.skin[" + std::to_string(k) + "]"))
          owned.push_back("UIShop.skin[" + std::to_string(k) + "]");
      if (!owned.empty()) return Mean({owned[static_cast<size_t>(rng_.range(0, int(owned.size())))]}, now);
    }
    if (actionsHere_ < 3 && Chance(0.15f) && Tappable("UIShop.changeBtn")) return Mean({"UIShop.changeBtn"}, now);
    return Mean({"UIShop.backHome"}, now);
  }
  if (state == "HOUSE") {
    if (actionsHere_ < 4 && Chance(0.6f)) {
      std::vector<std::string> cells = {"UIHouseView.next", "UIHouseView.prev"};
      for (int k = 0; k < 8; ++k)
        if (Tappable("UIHouseView.houseToggle[" + std::to_string(k) + "]"))
          cells.push_back("UIHouseView.houseToggle[" + std::to_string(k) + "]");
      return Mean({cells[static_cast<size_t>(rng_.range(0, int(cells.size())))], "UIHouseView.close"}, now);
    }
    return Mean({"UIHouseView.close"}, now);
  }
}

void AutoPlayer::Drive() {
  auto gm = GameManager::Instance();
  ax::Transform* t = gm ? gm->Player() : nullptr;
  if (!t) return;
  if (t != runner_.get()) {
    // A new stage: he looks at it afresh.
    runner_ = t;
    view_.Reset();
    lines_.clear();
    lastZ_ = t->position().z;
    stalled_ = 0;
    drags_.clear();
    running_ = false;
  }
  PlayerMovement* pm = t->gameObject()->getComponent<PlayerMovement>();
  ax::Vec3 p = t->position();
  const bool moved = p.z > lastZ_ + 1e-4f;
  stalled_ = moved ? 0 : stalled_ + 1;
  lastZ_ = p.z;
  if (pm && (pm->isFinish || pm->isDie)) return LetGo();
  if (moved) running_ = true;
  if (!running_) return;

  // What he sees and where he means to go. A slower player sees less of the track ahead.
  const float slow = 1 - skill;
  RunPlanner::Style style;
  style.ahead = 4.5f + 9.5f * skill;
  style.shift = 2 + static_cast<int>(std::lround(3 * skill));
  style.coneMargin = -0.3f + 0.9f * skill;
  view_.Look(p, style.ahead + 1, ax::Time::deltaTime());
  view_.Misjudge(0.6f * slow, salt_);
  RunPlanner::Runner me;
  me.x = p.x;
  me.z = p.z;
  me.halfWidth = kHalfWidth * std::fabs(t->lossyScale().x);
  me.planks = pm ? pm->currStack : 0;
  me.chopping = stalled_ >= kStalledFrames;
  planner_.Plan(view_, me, style);
  lines_.push_back(planner_.Best());
  // He acts on what he saw a moment ago: three tenths of a second late at skill 0.
  const size_t late = static_cast<size_t>(std::lround(18 * slow));
  while (lines_.size() > late + 1) lines_.pop_front();
  const RunPlanner::Line& line = lines_.front();

  // The runner answers a drag at the first physics step after the frame it reaches him in: what
  // the finger did in the last frame or two is still on its way, and a player who has the feel
  // of it counts it in.
  const uint64_t frame = ax::Time::frameCount();
  if (moved) std::erase_if(drags_, [&](const Drag& d) { return d.lands < frame; });
  if (me.chopping) {
    drags_.clear();  // he stands at a tree: the drag does not carry him
    return;
  }
  // A less practised player's mind wanders now and then: the thumb rests for a moment.
  if (ax::Time::time() < lapseUntil_) return;
  if (Chance(0.5f * slow * ax::Time::deltaTime())) {
    lapseUntil_ = ax::Time::time() + rng_.range(0.3f, 0.9f);
    return;
  }
  float coming = 0;
  for (const Drag& d : drags_) coming += d.amount / kDragPerUnit;
  float error = line.XAt(p.z + kLead) - (p.x + coming);
  // A sharp player closes most of the gap at once; a clumsy one pushes too hard and wobbles.
  float gain = 0.8f * (1 + 0.9f * slow);
  float drag = error * kDragPerUnit * gain + rng_.range(-1.0f, 1.0f) * 25 * slow;
  float fastest = 20 + 50 * skill;
  drag = std::clamp(drag, -fastest, fastest);
  if (std::fabs(error) < 0.01f) drag = 0;

  ax::World& w = *ax::World::current();
  if (!finger.down()) {
    drags_.clear();
    // The thumb goes down on the side that leaves it room for the way he is going.
    float x = error > 0.05f ? 300.0f : error < -0.05f ? 780.0f : 540.0f;
    finger.press(w, {x, kFingerY});
    return;
  }
  float next = finger.at().x + drag;
  if (next < kFingerLow || next > kFingerHigh) {
    finger.release();  // out of room: lift and put it down again
    return;
  }
  if (drag != 0 && finger.move(w, {next, kFingerY})) drags_.push_back({drag, frame + 1});
}

void AutoPlayer::onUpdate() {
  if (!finger.ready()) return;
  if (tapping_) {
    finger.release();
    tapping_ = false;
    return;
  }
  const double now = ax::Time::unscaledTime();
  std::string state = screens.state ? screens.state() : "";
  if (state != lastState_) {
    if (state == "WIN" || state == "LOSE") {
      // What the in-run display showed at the end: the level and the wood he carried.
      (state == "WIN" ? wins_ : losses_) += 1;
      std::string line = "autoplay: level " + std::to_string(Number("UIGameplay.level")) +
                         (state == "WIN" ? " won" : " lost") + " with " + std::to_string(Number("UIGameplay.wood")) +
                         " wood";
      finger.note(line);
      ax::log::info(line);
    }
    lastState_ = state;
    stateSince_ = now;
    quietUntil_ = 0;
    actionsHere_ = 0;
    intent_.reset();
    if (state == "INGAME" && nextPauseAt_ < 0) nextPauseAt_ = now + rng_.range(30.0f, 240.0f);
  }
  if (WatchAd(now)) return;
  if (state == "INGAME") {
    // Now and then he pauses the run, and resumes it a moment later.
    if (!intent_ && nextPauseAt_ >= 0 && now >= nextPauseAt_ && running_) {
      nextPauseAt_ = now + rng_.range(60.0f, 300.0f);
      LetGo();
      intent_ = Intent{{"UIGameplay.pause"}, now + 0.1, now + 5};
      return;
    }
    if (intent_) {
      if (finger.down()) return LetGo();
      TryIntent(now);
      return;
    }
    Drive();
    return;
  }
  if (finger.down()) return LetGo();
  runner_ = {};
  if (TryIntent(now)) return;
  if (state.empty() || state == "LOADING") return;
  std::string busy = screens.pending ? screens.pending() : "";
  if (!busy.empty() || now < quietUntil_) return;
  Decide(state, now);
}
