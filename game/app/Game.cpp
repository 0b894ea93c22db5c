#include "game/app/Game.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_store.h"
#include "engine/audio/audio.h"
#include "engine/core/frame_statistics.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/platform/ads.h"
#include "engine/platform/application.h"
#include "engine/platform/data_dir.h"
#include "engine/platform/data_folder_lock.h"
#include "engine/platform/haptics.h"
#include "engine/platform/main_loop.h"
#include "engine/platform/startup.h"
#include "engine/platform/window.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/stats_overlay.h"
#include "engine/scene/world.h"
#include "engine/ui/script_runner.h"
#include "game/app/AutoPlayer.h"
#include "game/app/Monkey.h"
#include "game/av/AudioManager.h"
#include "game/core/SFX.h"
#include "game/core/UISTATE.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/gameplay/SkinPreview.h"
#include "game/services/AdsManager.h"
#include "game/session/GameManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIMenu.h"

#ifndef AX_GAME_VERSION
// Used only when the build does not define a version itself.
#define AX_GAME_VERSION "0.1.0"
#endif

std::string Game::Usage() {
  return "usage: axeway [options]\n"
         "  --help              show this help and exit\n"
         "  --version           show the version and exit\n"
         "  --headless          no window, no drawing, no sound device; a 60 fps clock as fast as possible\n"
         "  --seconds N         quit after N seconds (game clock when headless or with --fixed-clock, real\n"
         "                      time when windowed; inf: never)\n"
         "  --seed N            seed the random generator, 0 to 18446744073709551615 (a run with the same\n"
         "                      seed repeats itself)\n"
         "  --data-dir DIR      where saves live (default $XDG_DATA_HOME/axeway or ~/.local/share/axeway)\n"
         "  --assets DIR        where the game's assets are (default: next to the executable)\n"
         "  --start-run         press play on the main menu as soon as the boot has brought it up\n"
         "  --state-out FILE    at exit, write the session (profile, run values, screens, runner) to FILE as JSON\n"
         "  --window WxH        window size in pixels, each side up to 8192 (default 540x960, portrait)\n"
         "  --screenshot FILE   at exit, write the last drawn frame to FILE as PNG (not with --headless)\n"
         "  --input FILE        scripted input: lines of '<frame> down|move|up <x> <y>' or '<frame> back'\n"
         "                      (a file of at most 64 MiB)\n"
         "  --script FILE       scripted play, one step a line (see below; a file of at most 4 MiB)\n"
         "  --fixed-clock       windowed, every frame is 1/60 s of game clock, drawn as fast as the\n"
         "                      machine goes (no pacing), so a windowed script plays as a headless one\n"
         "  --slow-boot S       keep the loading screen up S seconds longer, as a slow phone would\n"
         "                      (for trying scripts against a late menu)\n"
         "  --stats             at exit, print the run's frame statistics on stderr (F3 shows them live)\n"
         "  --ads MODE          how the ad network fills: fill (default: ads load and show), none (no ad\n"
         "                      is ever available), fail (every show fails), skip (every rewarded video\n"
         "                      is closed before its reward)\n"
         "  --autoplay [SKILL]  a player plays the game from whatever screen is up, as long as the session\n"
         "                      runs: steers the runner with the finger, taps through every screen; SKILL\n"
         "                      from 0 (clumsy) to 1 (sharp, the default)\n"
         "  --monkey [SEED]     a monkey taps, drags, presses back and hides the app at random, every\n"
         "                      fraction of a second (SEED: its own draws; default the session's seed)\n"
         "  --record FILE       write every action of --autoplay or --monkey to FILE as a play script, which\n"
         "                      --script replays headless with the same --seed on a copy of the data folder\n"
         "\n"
         "Scripted play (--script): wait S | wait until TARGET [visible|interactable|gone] [timeout S] |\n"
         "  wait state NAME [timeout S] | wait idle [timeout S] | frames N | tap TARGET | press X Y |\n"
         "  move X Y | release | drag DX DY S | back | hide | show | state | read TARGET | screenshot FILE |\n"
         "  ads close | ads finish | quit\n"
         "  wait counts the unscaled game clock (1/60 s a frame when headless), so it passes at time scale 0.\n"
         "  wait until lets frames pass until the target is shown (visible, the default), would take a tap\n"
         "  (interactable) or is gone; wait state until the state is NAME (LOADING, MENU, INGAME, WIN, LOSE,\n"
         "  PAUSE, SHOP, ...); wait idle until no switch, blocker, tween or panel animation is under way.\n"
         "  Each gives up after its timeout (default 30 s of the unscaled clock) and fails the script.\n"
         "  X Y DX DY are reference canvas units (1080 across the window) from the top-left, y down.\n"
         "  TARGET: a path of element names from the canvas (MainMenu/Play), or Type.field / Type.field[i]\n"
         "  (UIMenu.play, UIShop.skin[3]). state and read print one JSON line each on stdout.\n"
         "  ads close closes the ad on screen now; ads finish plays it to its end and closes it.\n"
         "  A bad script exits 2 before the run; a failed step prints its line and why and exits 3.\n"
         "  When the script runs out, a headless run ends (exit 0); a window stays with the player.\n";
}

namespace {
// The whole text must be a number: "1.5x" fails because strtod stops before the end. The
// comparison of out with itself rejects NaN, while "inf" passes, which --seconds relies on.
bool parseNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && out == out;
}
// Every 64-bit value, in decimal; nothing else (no sign, no spaces, nothing that overflows).
bool parseUnsigned(const std::string& s, uint64_t& out) {
  // The digit test comes first, so an empty text or a sign never reaches from_chars. A value one
  // above the 64-bit maximum then fails there with a range error, and out is left untouched.
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  out = v;
  return true;
}
}  // namespace

bool Game::ParseArgs(const std::vector<std::string>& args, GameOptions& o, std::string& error, bool& help,
                     bool& version) {
  help = version = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--version") {
      version = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--seconds") {
      double d;
      if (!value(v)) return false;
      if (!parseNumber(v, d) || d < 0) return error = "--seconds needs a number of seconds, not '" + v + "'", false;
      o.seconds = d;
    } else if (a == "--seed") {
      uint64_t s;
      if (!value(v)) return false;
      if (!parseUnsigned(v, s))
        return error = "--seed needs a whole number from 0 to 18446744073709551615, not '" + v + "'", false;
      o.seed = s;
    } else if (a == "--data-dir") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--data-dir needs a folder", false;
      o.dataDir = v;
    } else if (a == "--assets") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--assets needs a folder", false;
      o.assetsDir = v;
    } else if (a == "--start-run") {
      o.startRun = true;
    } else if (a == "--state-out") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--state-out needs a file name", false;
      o.stateOut = v;
    } else if (a == "--window") {
      if (!value(v)) return false;
      int w = 0, h = 0;
      if (!ax::Window::parseSize(v, w, h))
        return error = "--window needs WIDTHxHEIGHT, each from 1 to " + std::to_string(ax::Window::kMaxSide) +
                       ", not '" + v + "'",
               false;
      o.windowWidth = w;
      o.windowHeight = h;
    } else if (a == "--screenshot") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--screenshot needs a file name", false;
      o.screenshot = v;
    } else if (a == "--stats") {
      o.stats = true;
    } else if (a == "--fixed-clock") {
      o.fixedClock = true;
    } else if (a == "--slow-boot") {
      double d;
      if (!value(v)) return false;
      if (!parseNumber(v, d) || d < 0 || d > 3600)
        return error = "--slow-boot needs a number of seconds from 0 to 3600, not '" + v + "'", false;
      o.slowBoot = d;
    } else if (a == "--input") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--input needs a file name", false;
      o.inputScript = v;
    } else if (a == "--ads") {
      if (!value(v)) return false;
      ax::AdMode mode;
      if (!ax::Ads::parseMode(v, mode)) return error = "--ads needs fill, none, fail or skip, not '" + v + "'", false;
      o.ads = v;
    } else if (a == "--autoplay") {
      o.autoplay = 1;
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        double d;
        if (!parseNumber(args[++i], d) || d < 0 || d > 1)
          return error = "--autoplay takes a skill from 0 to 1, not '" + args[i] + "'", false;
        o.autoplay = static_cast<float>(d);
      }
    } else if (a == "--monkey") {
      o.monkey = true;
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        uint64_t s;
        if (!parseUnsigned(args[++i], s))
          return error = "--monkey takes a seed from 0 to 18446744073709551615, not '" + args[i] + "'", false;
        o.monkeySeed = s;
      }
    } else if (a == "--record") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--record needs a file name", false;
      o.record = v;
    } else if (a == "--script") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--script needs a file name", false;
      o.playScript = v;
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  if (o.autoplay >= 0 && o.monkey) return error = "--autoplay and --monkey take the same finger: use one", false;
  if (!o.record.empty() && o.autoplay < 0 && !o.monkey)
    return error = "--record writes what --autoplay or --monkey does: name one of them", false;
  return true;
}

bool Game::LoadInputs(const GameOptions& o, GameInputs& in, std::string& error) {
  std::error_code ec;
  if (!o.assetsDir.empty() && !std::filesystem::is_directory(o.assetsDir, ec))
    return error = "--assets " + o.assetsDir + ": no such folder", false;
  if (!o.inputScript.empty()) {
    std::string text, why;
    if (!ax::readWholeFile(o.inputScript, MAX_INPUT_BYTES, text, &why) || !in.script.parse(text, why))
      return error = "--input " + o.inputScript + ": " + (why.empty() ? "cannot be read" : why), false;
  }
  if (!o.playScript.empty()) {
    std::string text, why;
    in.play.knownStates = ScriptStateNames();
    if (!ax::readWholeFile(o.playScript, MAX_SCRIPT_BYTES, text, &why) || !in.play.parse(text, why))
      return error = "--script " + o.playScript + ": " + (why.empty() ? "cannot be read" : why), false;
  }
  return true;
}

namespace {

// --start-run: once the boot's switch to the menu has completed, play is pressed as a player would.
ax::Task PressPlayWhenTheMenuIsUp(ax::Ref<UIManager> ui) {
  // Looks again once a frame. The manager is fetched from its Ref each time because it may have
  // been destroyed while the task slept, in which case the task simply ends.
  for (;;) {
    UIManager* m = ui.get();
    if (!m) co_return;
    // The menu state alone is not enough: loading must have finished and the input blocker must be
    // down, or the press would come at a moment when a player could not make it.
    if (m->isFinishLoading && m->currState == UISTATE::MENU && !m->Blocked()) break;
    co_await ax::NextFrame{};
  }
  UIMenu* menu = ui->uiMenu.get();
  if (!menu) {
    ax::log::error("--start-run: there is no main menu to press play on");
    co_return;
  }
  menu->Play();
}

}  // namespace

bool Game::BuildWorld(ax::World& world, const GameOptions& options) {
  ax::GameObject* scene = ax::AssetStore::loadTemplate(MAIN_SCENE);
  if (!scene) {
    ax::log::error("the main scene " + MAIN_SCENE + " cannot be loaded from " + ax::AssetStore::root());
    return false;
  }
  world.instantiate(scene);
  // The screen manager boots the game before its first frame.
  auto ui = UIManager::Instance();
  UIManager::onMenuInteractive = [] {
    double wall = ax::Startup::secondsSinceStart();
    char line[160];
    std::snprintf(line, sizeof line,
                  "boot: the menu takes touches %.3f s after the process started (%.3f s of game clock)", wall,
                  ax::Time::unscaledTime());
    ax::log::info(line);
  };
  ui->extraLoadingSeconds = static_cast<float>(options.slowBoot);
  if (options.startRun) ui->startTask(PressPlayWhenTheMenuIsUp(ui));
  return true;
}

int Game::RunLoop(ax::World& world, const GameOptions& opt, ax::Window* window, const ax::InputScript* script,
                  ax::ScriptRunner* play, ax::FrameStatistics* stats, ax::Renderer* renderer,
                  std::function<int(int)> after) {
  using ax::Startup;
  if (!after) after = [](int rc) { return rc; };
  const float frame = 1.0f / 60.0f;
  // What the frames share. In the browser they run after this function has returned (see
  // ax::MainLoop), so it lives on the heap, and so do the world, the options and the rest.
  struct Loop {
    long number = 0;  // frames counted from 1, as input scripts count them
    int rc = 0;
    ax::ScriptRunner* play = nullptr;
    ax::StatsOverlay overlay;
    ax::FrameStatistics shown;  // what F3 shows when the run is not recorded
    double start = 0, last = 0;
  };
  auto loop = std::make_shared<Loop>();
  loop->play = play;
  ax::World* w = &world;
  const GameOptions* o = &opt;
  // Runs the play script's steps due before a frame: false when the run must end (rc says how).
  auto playOn = [loop, w, o]() {
    if (!loop->play) return true;
    switch (loop->play->beforeFrame(*w)) {
      case ax::ScriptRunner::Status::Running:
        return true;
      case ax::ScriptRunner::Status::Finished:
        loop->play = nullptr;  // windowed, the player takes over
        return !o->headless;
      case ax::ScriptRunner::Status::Quit:
        return false;
      case ax::ScriptRunner::Status::Failed:
        std::fprintf(stderr, "axeway: --script %s: %s\n", o->playScript.c_str(), loop->play->failure().c_str());
        loop->rc = 3;
        return false;
    }
    return true;
  };
  // What the frame that began at `start` and finished its work at `ready` cost, now that it is
  // presented: the swap's time is where the player sees it.
  auto sample = [renderer](double start, double ready) {
    ax::FrameStats f = renderer ? renderer->lastFrameStats() : ax::FrameStats{};
    ax::FrameSample s{start,
                      ready - start,
                      Startup::interactive(),
                      f.shaderCompiles,
                      f.uploads,
                      f.streamed,
                      renderer ? renderer->presentedAt() : -1,
                      ax::processorSeconds()};
    // The last frame whose sample counts came back (a frame behind): what the scene shaded.
    if (const ax::PassSamples* p = renderer ? &renderer->lastSamples() : nullptr; p && p->opaque > 0) {
      s.opaqueOverdraw = p->opaqueOverdraw();
      s.allOverdraw = p->allOverdraw();
    }
    return s;
  };
  if (opt.headless) {
    // The manual clock: every frame is exactly 1/60 s, as fast as the machine goes. A budget
    // beyond what the frame counter holds (inf among them) is no budget.
    const double want = opt.seconds * 60.0 + 0.5;
    long frames = opt.seconds < 0 || !(want < 9.0e18) ? -1 : static_cast<long>(want);
    for (long f = 0; frames < 0 || f < frames; ++f) {
      if (!playOn()) break;
      if (script) script->feed(++loop->number);
      double start = Startup::secondsSinceStart();
      world.frame(frame);
      if (stats) {
        stats->add(sample(start, Startup::secondsSinceStart()));
        stats->sampleMemory();
      }
      if (ax::Application::quitRequested()) break;
    }
    return after(loop->rc);
  }
  // Frames begin on fixed deadlines; where the driver offers a swap that waits for the display,
  // that paces them instead (see FramePacer), as the browser's display does. A fixed clock draws
  // every frame as 1/60 s, unpaced.
  ax::MainLoop::Options paced;
  paced.paced = !opt.fixedClock;
  paced.swapWaits = window && window->swapInterval() != 0;
  loop->start = loop->last = Startup::secondsSinceStart();
  // The loop presents each frame itself, on its deadline.
  if (renderer) {
    renderer->holdPresents(true);
    if (stats) renderer->countSamples(true);  // --stats says how much the scene overdraws
  }
  auto step = [loop, w, o, window, script, stats, renderer, playOn, sample, frame](double now) {
    // A long stall (a dragged window, a debugger) counts as one slow frame, not a jump.
    float dt = o->fixedClock ? frame : static_cast<float>(std::min(now - loop->last, 0.25));
    loop->last = now;
    if (window) {
      window->pollEvents();
      if (window->quitRequested()) return false;
    }
    if (!playOn()) return false;
    if (script) script->feed(++loop->number);
    w->frame(dt);
    // A software rasteriser draws on every core after the frame is handed over; still at it when
    // the loop sleeps, it holds the cores the loop needs to wake on time, and the next frame
    // begins late. So the frame is finished first, and its work counts what it really cost.
    if (renderer && !ax::MainLoop::pacedByDisplay()) renderer->finish();
    const double ready = Startup::secondsSinceStart();
    // Each frame is shown on its deadline, not the moment its work ends, so what the player sees
    // keeps the beat however long the work took (as long as it fit).
    ax::MainLoop::waitToPresent(now, ready);
    if (renderer) renderer->present();
    if (stats) {
      stats->add(sample(now, ready));
      stats->sampleMemory();
    } else if (loop->overlay.visible()) {
      loop->shown.add(sample(now, ready));
      loop->shown.forgetBefore(now - 1);
    }
    if (ax::Input::functionKeyPressed(3)) loop->overlay.setVisible(!loop->overlay.visible());
    loop->overlay.update(stats ? *stats : loop->shown, now);
    if (ax::Application::quitRequested()) return false;
    if (o->fixedClock) return !(o->seconds >= 0 && ax::Time::unscaledTime() + 1e-9 >= o->seconds);
    return !(o->seconds >= 0 && now - loop->start >= o->seconds);
  };
  return ax::MainLoop::run(paced, step, [loop, after, renderer] {
    if (renderer) renderer->holdPresents(false);
    return after(loop->rc);
  });
}

namespace {
// The screens as a player sees them: the last completed state, the screen roots that are up, and
// whether the input blocker is.
void AddScreens(nlohmann::ordered_json& j) {
  auto ui = UIManager::Instance();
  j["state"] = ui ? nlohmann::ordered_json(Game::ScriptStateName()) : nlohmann::ordered_json();
  nlohmann::json screens = nlohmann::json::array();
  if (ax::Transform* canvas = ui ? ui->canvas.get() : nullptr)
    for (ax::Transform* child : canvas->children())
      if (child->gameObject()->activeSelf()) screens.push_back(child->gameObject()->name());
  j["screens"] = screens;
  j["blocker"] = ui && ui->Blocked();
}
}  // namespace

std::vector<std::string> Game::ScriptStateNames() {
  std::vector<std::string> names{"LOADING"};
  for (int s = int(UISTATE::MENU); s <= int(UISTATE::PROGRESS_SKIN); ++s)
    names.emplace_back(UIManager::StateName(static_cast<UISTATE>(s)));
  return names;
}

std::string Game::ScriptStateName() {
  auto ui = UIManager::Instance();
  if (!ui) return "";
  return ui->isFinishLoading ? UIManager::StateName(ui->currState) : "LOADING";
}

std::string Game::ScriptPending() {
  auto ui = UIManager::Instance();
  if (!ui) return "";
  if (!ui->isFinishLoading) return "the boot is still loading";
  if (ui->PendingSwitches() > 0) return "a switch of screens is pending";
  if (ui->Blocked()) return "the input blocker is up";
  if (ax::GameObject* t = ui->transition.get(); t && t->activeSelf()) return "the transition covers the screen";
  return "";
}

// Describes the profile values, the values of the current run, the screens and the runner as
// indented JSON. The ordered type keeps the keys in the order they are written here, so two files
// compare line by line. Without a game manager the result is an empty object.
std::string Game::SessionState() {
  nlohmann::ordered_json j;
  auto gm = GameManager::Instance();
  if (!gm) return "{}";
  j["Sound"] = gm->Sound();
  j["BGM"] = gm->BGM();
  j["Vibrate"] = gm->Vibrate();
  j["Money"] = gm->Money();
  j["Level"] = gm->Level();
  j["SavedWood"] = gm->SavedWood();
  j["RandomHouse"] = gm->RandomHouse();
  j["SkinUsed"] = gm->SkinUsed();
  j["TotalSkin"] = gm->TotalSkin();
  j["CompletedHouse"] = gm->CompletedHouse();
  j["LatestFill"] = gm->LatestFill();
  j["TempMoney"] = gm->TempMoney();
  j["TempSavedWood"] = gm->TempSavedWood();
  j["IsGameplay"] = gm->IsGameplay();
  j["timeScale"] = ax::Time::timeScale();
  AddScreens(j);
  ax::Transform* player = gm->Player();
  // The runner is null when there is no player or the player has no PlayerMovement, and the output
  // then says null explicitly.
  PlayerMovement* runner = player ? player->gameObject()->getComponent<PlayerMovement>() : nullptr;
  if (runner) {
    ax::Vec3 p = player->position();
    // The skin he wears: the one of his five outfits that is shown, 0 for his own look.
    int skin = 0;
    // Empty slots are skipped, and the index is shifted by one to leave 0 free: with skins[2]
    // shown the result is 3. If several are active, the last one counts.
    for (size_t k = 0; k < runner->skins.size(); ++k)
      if (runner->skins[k] && runner->skins[k]->activeSelf()) skin = static_cast<int>(k) + 1;
    j["runner"] = {{"position", {p.x, p.y, p.z}},
                   {"totalWood", runner->totalWood},
                   {"currStack", runner->currStack},
                   {"size", runner->size},
                   {"isFinish", runner->isFinish},
                   {"isDie", runner->isDie},
                   {"skin", skin}};
  } else {
    j["runner"] = nullptr;
  }
  return j.dump(2);
}

namespace {
// The ads shown so far, the rewards granted and what is on screen.
nlohmann::ordered_json AdsState() {
  // Copies the counters once; the key "showing" is then null while no ad is on screen.
  ax::Ads::Counts c = ax::Ads::counts();
  nlohmann::ordered_json j;
  j["interstitialsShown"] = c.interstitialsShown;
  j["rewardedShown"] = c.rewardedShown;
  j["rewardsGranted"] = c.rewardsGranted;
  switch (ax::Ads::showing()) {
    case ax::AdShowing::Interstitial:
      j["showing"] = "interstitial";
      break;
    case ax::AdShowing::RewardedVideo:
      j["showing"] = "rewarded";
      break;
    case ax::AdShowing::Nothing:
      j["showing"] = nullptr;
      break;
  }
  return j;
}
}  // namespace

std::string Game::ScriptState() {
  nlohmann::ordered_json j;
  AddScreens(j);
  auto gm = GameManager::Instance();
  j["ads"] = AdsState();
  if (!gm) return j.dump();
  j["profile"] = nlohmann::ordered_json::parse(gm->Profile().ToJson(), nullptr, false);
  j["run"] = {{"TempMoney", gm->TempMoney()}, {"TempSavedWood", gm->TempSavedWood()}, {"IsGameplay", gm->IsGameplay()}};
  // The skins bought and the houses collected, as the flags say.
  auto flags = [](const auto& set) {
    std::string out;
    for (bool f : set) out += f ? '1' : '0';
    return out;
  };
  j["flags"] = {{"skinBought", flags(gm->skinBought)}, {"houseCollected", flags(gm->houseCollected)}};
  nlohmann::ordered_json session = nlohmann::ordered_json::parse(SessionState(), nullptr, false);
  j["runner"] = session.is_object() && session.contains("runner") ? session["runner"] : nlohmann::ordered_json();
  // Where the view is: the main camera's world position.
  if (ax::Camera* cam = ax::Camera::main()) {
    ax::Vec3 c = cam->transform()->position();
    j["camera"] = {c.x, c.y, c.z};
  } else {
    j["camera"] = nullptr;
  }
  return j.dump();
}

bool Game::WriteSessionState(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << SessionState() << '\n';
  // Closing flushes the buffered text, so the test below also catches a write that fails only at
  // that point, such as on a full disk.
  out.close();
  if (!out) {
    ax::log::error("cannot write the session state to " + path);
    return false;
  }
  return true;
}

namespace {
// What a session holds from its start to its end. In the browser its frames run after Main has
// returned (see ax::MainLoop), so it lives on the heap and the end of the loop closes it.
struct Session {
  GameOptions opt;
  GameInputs inputs;
  ax::DataFolderLock folderLock;
  std::unique_ptr<ax::Window> window;
  std::unique_ptr<ax::Renderer> renderer;
  std::unique_ptr<ax::World> world;
  ax::FrameStatistics stats;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> record{nullptr, std::fclose};  // --record's play script
};

// After the last frame (ran: the main scene was built and played): the reports, then everything
// closed in the reverse order of its opening, the saves last.
int EndSession(Session& session, int rc, bool ran) {
  const GameOptions& opt = session.opt;
  const std::unique_ptr<ax::Renderer>& renderer = session.renderer;
  if (ran) {
    ax::FrameStatistics& stats = session.stats;
    if (opt.stats) {
      ax::FrameReport report = stats.report();
      stats.sampleMemory();
      ax::ProcessMemory memory = ax::processMemory();
      report.peakMemoryBytes = memory.peakResident;
      report.heapAtPeakBytes = stats.heapAtPeak();
      report.residentBytes = memory.resident;
      report.heapBytes = memory.heap;
      std::fputs(ax::formatFrameReport(report).c_str(), stderr);
      if (renderer) std::fputs(ax::formatGpuMemory(renderer->gpuMemory(), renderer->peakGpuMemory()).c_str(), stderr);
    }
    if (!opt.stateOut.empty() && !Game::WriteSessionState(opt.stateOut)) rc = 1;
    if (!opt.screenshot.empty()) {
      if (!renderer) {
        ax::log::warning("--screenshot: nothing is drawn in a headless run");
      } else {
        ax::Image shot = renderer->readPixels();
        if (!ax::writePng(opt.screenshot, shot.width, shot.height, shot.rgba)) {
          ax::log::error("cannot write the screenshot to " + opt.screenshot);
          rc = 1;
        }
      }
    }
  }
  ax::Haptics::shutdown();
  session.world.reset();
  ax::Audio::close();
  session.renderer.reset();
  session.window.reset();
  ax::PrefStore::closeMain();
  return rc;
}
}  // namespace

int Game::Main(int argc, char** argv) {
  auto session = std::make_shared<Session>();
  std::vector<std::string> args(argv + 1, argv + argc);
  GameOptions& opt = session->opt;
  std::string error;
  bool help = false, version = false;
  if (!ParseArgs(args, opt, error, help, version)) {
    std::fprintf(stderr, "axeway: %s\n%s", error.c_str(), Usage().c_str());
    return 2;
  }
  if (help) {
    std::fputs(Usage().c_str(), stdout);
    return 0;
  }
  if (version) {
    std::printf("axeway %s\n", AX_GAME_VERSION);
    return 0;
  }
  // Everything the options name is checked and read before anything is created or opened.
  GameInputs& inputs = session->inputs;
  if (!LoadInputs(opt, inputs, error)) {
    std::fprintf(stderr, "axeway: %s\n%s", error.c_str(), Usage().c_str());
    return 2;
  }

  // What the player or the monkey does goes down as it happens, so a killed session keeps it.
  if (!opt.record.empty()) {
    session->record.reset(std::fopen(opt.record.c_str(), "w"));
    if (!session->record) {
      std::fprintf(stderr, "axeway: --record %s: cannot be written\n", opt.record.c_str());
      return 2;
    }
  }

  std::string dataDir = opt.dataDir.empty() ? ax::defaultDataDir() : opt.dataDir;
  const bool haveDataDir = ax::ensureDir(dataDir);
  if (!haveDataDir) ax::log::error("cannot create the data folder " + dataDir);
  // One copy per data folder: a second one would overwrite the first one's saves with its own.
  // It says so and leaves before it writes, or even logs, anything.
  ax::DataFolderLock& folderLock = session->folderLock;
  if (haveDataDir) {
    std::string why;
    switch (folderLock.acquire(dataDir, &why)) {
      case ax::DataFolderLock::Result::Held:
        break;
      case ax::DataFolderLock::Result::Taken:
        std::fprintf(stderr, "axeway: another copy of the game is running on the data folder %s\n", dataDir.c_str());
        return 2;
      case ax::DataFolderLock::Result::Unneeded:
        break;
      case ax::DataFolderLock::Result::Unusable:
        ax::log::warning("cannot lock the data folder (" + why + "); a second copy started on it would not be stopped");
        break;
    }
  }

  uint64_t seed =
      opt.seed ? *opt.seed : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  ax::Random::seed(seed);
  ax::log::info("seed " + std::to_string(seed));
  ax::AssetStore::setRoot(opt.assetsDir.empty() ? ax::AssetStore::defaultRoot(argv[0]) : opt.assetsDir);

  // Without a data folder the profile lives in memory for this run only.
  if (!dataDir.empty()) ax::PrefStore::openMain(dataDir);

  // The window and renderer outlive the world that draws through them.
  std::unique_ptr<ax::Window>& window = session->window;
  std::unique_ptr<ax::Renderer>& renderer = session->renderer;
  if (!opt.headless) {
    ax::WindowOptions wo;
    wo.width = opt.windowWidth;
    wo.height = opt.windowHeight;
    wo.vsync = !opt.fixedClock;  // a fixed clock draws as fast as it can
    window = ax::Window::create(wo);
    if (window) renderer = ax::Renderer::create(*window);
    // Screenshots read back a copy of the presented frame, which costs one window-sized copy a frame.
    if (renderer && (!opt.screenshot.empty() || inputs.play.takesScreenshots())) renderer->keepPresentedFrames(true);
    if (!window || !renderer) {
      ax::log::error("no window could be opened; try --headless");
      ax::PrefStore::closeMain();
      return 1;
    }
  }
  ax::Audio::open(opt.headless);

  session->world = std::make_unique<ax::World>(ax::WorldOptions{opt.headless});
  ax::World& world = *session->world;
  ax::AdMode ads = ax::AdMode::Fill;
  ax::Ads::parseMode(opt.ads, ads);
  ax::Ads::setMode(ads);
  // The interface lays itself out for the window's size, or the size asked for when headless.
  ax::WindowSize size = window ? window->size() : ax::WindowSize{opt.windowWidth, opt.windowHeight};
  ax::Input::feedScreenSize(ax::Vec2(float(size.width), float(size.height)));
  if (renderer) world.addSystem(std::make_unique<ax::RenderSystem>(*renderer));
  if (!BuildWorld(world, opt)) return EndSession(*session, 1, false);
  if (!opt.playScript.empty()) {
    inputs.play.stateProvider = [] { return ScriptState(); };
    inputs.play.stateName = [] { return ScriptStateName(); };
    inputs.play.pending = [] { return ScriptPending(); };
    inputs.play.ads = [](const std::string& what, std::string& why) {
      return what == "finish" ? ax::Ads::finishShowing(&why) : ax::Ads::closeShowing(&why);
    };
    if (renderer)
      inputs.play.screenshot = [r = renderer.get()](const std::string& path, std::string& why) {
        ax::Image shot = r->readPixels();
        if (ax::writePng(path, shot.width, shot.height, shot.rgba)) return true;
        why = "cannot be written";
        return false;
      };
  }
  std::function<void(const std::string&)> recordLine;
  if (session->record)
    recordLine = [f = session->record.get()](const std::string& line) {
      std::fprintf(f, "%s\n", line.c_str());
      std::fflush(f);
    };
  if (opt.autoplay >= 0) AutoPlayer::Start(world, opt.autoplay, seed, {ScriptStateName, ScriptPending}, recordLine);
  if (opt.monkey) Monkey::Start(world, opt.monkeySeed.value_or(seed), recordLine);
  return RunLoop(world, opt, window.get(), inputs.script.empty() ? nullptr : &inputs.script,
                 opt.playScript.empty() ? nullptr : &inputs.play, opt.stats ? &session->stats : nullptr, renderer.get(),
                 [session](int rc) { return EndSession(*session, rc, true); });
}
