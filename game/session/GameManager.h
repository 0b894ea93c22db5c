#pragma once
// The session controller: boots the session, builds and lights the stage of the current level,
// runs the finish sequence of a run, and holds the player profile with the per-run values and the
// designer's tuning values. The profile's properties and operations forward to its one writer,
// ProfileStore (every persisted property write saves it at once; a finished run reaches the store
// in one step, see ProfileStore.h).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/registry.h"
#include "engine/scene/task.h"
#include "game/core/SingletonComponent.h"
#include "game/session/PrefStoreExt.h"
#include "game/session/ProfileStore.h"
#include "game/session/UserData.h"

namespace ax {
class Camera;
struct Material;
class Mesh;
}  // namespace ax
class CameraMovement;
class LevelController;
class SkinPreview;

class GameManager : public SingletonComponent<GameManager> {
  AX_COMPONENT(GameManager)

 public:
  // Designer values.
  ax::Ref<ax::Camera> cam;
  ax::Ref<CameraMovement> camMove;
  ax::Ref<ax::Transform> objectParent;  // stages and houses are created under it
  int woodNeeded = 70;                  // wood a house needs
  float height = 30;                    // horizontal field of view of the camera, degrees
  ax::Ref<SkinPreview> skinPreview;
  ax::Ref<SkinPreview> skinPreviewHouse;
  // The cameras that draw the two previews into their panels; the panels switch them on while up.
  ax::Ref<ax::Camera> skinPreviewCamera;
  ax::Ref<ax::Camera> housePreviewCamera;
  std::shared_ptr<ax::Mesh> lowMesh;  // what bystanders switch to
  std::shared_ptr<ax::Material> silhouetteHouseMaterial;
  // One entry per lighting band (at least four).
  std::vector<std::shared_ptr<ax::Material>> skybox;
  std::vector<ax::Color> lightingColor;
  std::vector<ax::Color> fogColor;
  float sizeIncreased = 0.05f;  // growth of the runner per bystander

  // Set by the stage load.
  ax::Ref<::LevelController> levelController;
  ax::Ref<ax::GameObject> environment;      // root of the current stage instance
  ax::Ref<ax::GameObject> silhouetteHouse;  // outline of the house to be built, at the finish

  PrefStoreExt::SkinFlags skinBought{};
  PrefStoreExt::HouseFlags houseCollected{};

  // --- profile properties; each setter saves the whole profile and flushes the store
  bool Sound() const { return Profile().sound; }
  void SetSound(bool v) { profile_.Store(&UserData::sound, v); }
  bool BGM() const { return Profile().BGM; }
  void SetBGM(bool v) { profile_.Store(&UserData::BGM, v); }
  /// Makes the sound service save its switches in the profile (the game's init does this once).
  static void ConnectSoundSettings();
  bool Vibrate() const { return Profile().vibrate; }
  void SetVibrate(bool v) { profile_.Store(&UserData::vibrate, v); }
  int Money() const { return Profile().money; }
  void SetMoney(int v) { profile_.Store(&UserData::money, v); }
  int Level() const { return Profile().level; }
  void SetLevel(int v) { profile_.Store(&UserData::level, v); }
  int SavedWood() const { return Profile().savedWood; }
  void SetSavedWood(int v) { profile_.Store(&UserData::savedWood, v); }
  int RandomHouse() const { return Profile().randomHouse; }
  void SetRandomHouse(int v) { profile_.Store(&UserData::randomHouse, v); }
  int SkinUsed() const { return Profile().skinUsed; }
  void SetSkinUsed(int v) { profile_.Store(&UserData::skinUsed, v); }
  int TotalSkin() const { return Profile().totalSkin; }
  void SetTotalSkin(int v) { profile_.Store(&UserData::totalSkin, v); }
  int CompletedHouse() const { return Profile().completedHouse; }
  void SetCompletedHouse(int v) { profile_.Store(&UserData::completedHouse, v); }
  float LatestFill() const { return Profile().latestFill; }
  void SetLatestFill(float v) { profile_.Store(&UserData::latestFill, v); }
  /// The profile as the game shows it (read only).
  const UserData& Profile() const { return profile_.Shown(); }
  /// The profile as the store holds it: Profile() with what a finished run has earned and the
  /// timeline not yet shown (the next level).
  UserData StoredProfile() const { return profile_.Stored(); }

  // --- the payout owed (coins won and not yet received), saved with the profile
  /// Coins owed to the player: the payouts of finished runs and granted bonuses not yet credited.
  int PayoutOwed() const { return profile_.PayoutOwed(); }
  /// One coin of a coin fly lands: Money + coins (held at the int range) and as much off the
  /// payout owed, in one save. The coin fly credits through it alone, never through SetMoney.
  void CreditPayout(int coins) { profile_.CreditPayout(coins); }
  /// The player has been granted coins that a coin fly is about to credit beyond the run's payout
  /// (a rewarded video's bonus): they are owed, saved at once, until CreditPayout pays them.
  void OwePayout(int coins) { profile_.OwePayout(coins); }

  // --- the shop
  /// Skin skin is bought for price and worn, and totalSkin skins are bought now: one write.
  void UnlockSkin(int skin, int price, int totalSkin) { profile_.UnlockSkin(skin, price, totalSkin); }

  // --- the house collection
  /// The house the next full progress bar adds: the one a finished win has stored already, else
  /// RandomHouse while it names an unbuilt house, else the first unbuilt one; -1 when all are built.
  int NextCollectionHouse() const { return profile_.NextCollectionHouse(); }
  /// The house a finished win has added to the stored collection and the progress screen has not
  /// shown yet; -1 when none.
  int HouseAhead() const { return profile_.HouseAhead(); }
  /// The progress bar is full: house id joins the collection (its flag), RandomHouse moves past it,
  /// woodNeeded comes off the saved wood and the bar starts again from 0, in one flush. For the
  /// house a win has stored already it only shows it (the store keeps what it has); a house that
  /// is shown as built already (a stage load caught up with it) is left alone.
  void CollectHouse(int id) { profile_.CollectHouse(id, woodNeeded); }
  /// The house flags as the store holds them: houseCollected with the house ahead.
  PrefStoreExt::HouseFlags StoredHouseCollected() const { return profile_.StoredHouses(); }

  // --- run properties (memory only)
  int TempMoney() const { return tempMoney_; }
  void SetTempMoney(int v) { tempMoney_ = v; }
  bool IsGameplay() const { return isGameplay_; }
  void SetIsGameplay(bool v) { isGameplay_ = v; }
  int TempSavedWood() const { return tempSavedWood_; }
  void SetTempSavedWood(int v) { tempSavedWood_ = v; }
  /// The runner of the current stage; none once his stage is gone, from the stage load's destroy
  /// call on (not only from the end of that frame).
  ax::Transform* Player() const;
  void SetPlayer(ax::Transform* t) { player_ = t; }
  ::LevelController* LevelController() const;

  // --- operations
  /// The session boot: frame rate, touch, screen sleep, profile and flags, the first stage load.
  ax::Task Preload();
  /// Rebuilds the stage for the current Level (next is not used: the stage always follows Level).
  ax::Task LoadLevel(bool next);
  /// Ends the run and starts the finish sequence. Once per stage load: further calls (a dead
  /// runner hit again, a finish reached twice) do nothing. What the run earns is saved in the
  /// call, in one write: a loss's empty wood and its consolation owed; a win's house count, payout
  /// owed and next level.
  void FinishGame(bool win, float delay, bool build);
  /// The runner crosses the finish line with carriedWood: it joins the saved wood and the run is
  /// won, with a house when the saved wood reaches woodNeeded, in the one write of the win.
  void FinishAtLine(int carriedWood);
  /// True when carriedWood brings the saved wood up to woodNeeded: the finish builds a house.
  bool BuildsHouseWith(int carriedWood) const;
  /// Level + 1 (saved). After a win it shows the level the store already holds.
  void AddLatestLevel();
  /// The runner's z over the finish line's: 0 at the start, 1 at the finish; 0 without a runner.
  float FillBar() const;
  /// TempMoney = a random whole number from 200 to 499.
  void GetMoney();
  /// A run has started. While the profile's tutorial is not done, the steering hint (the tutorial
  /// overlay) is shown until the runner is first steered or for 4 s of game time, then hidden and
  /// the tutorial marked done (not saved by itself: it goes with the next save). A run that ends
  /// or is paused before either hides the hint and leaves the tutorial to the next run.
  void StartGame();
  /// The runner was steered this frame (the finger moved during a drag).
  void RunnerSteered() { steered_ = true; }
  static constexpr float HINT_SECONDS = 4;
  /// Waits time seconds of scaled time, then runs action.
  ax::Task Wait(std::function<void()> action, float time);

  // --- flag sets (one key per flag, written without a flush)
  void SaveSkinBought() { profile_.SaveSkinBought(); }
  void LoadSkinBought() { profile_.LoadSkinBought(); }
  void SaveHouseCollected() { profile_.SaveHouseCollected(); }
  void LoadHouseCollected() { profile_.LoadHouseCollected(); }

  // --- camera
  /// Tweens the camera to (0, 30, -5) in 0.7 s of real time, then starts play at time scale 1.
  void ZoomInCamera();
  /// Stops play and tweens the camera to (0, 30, -5) in 0.7 s of real time.
  void ZoomOutCamera();

  // --- the rules of a stage load, one level at a time
  /// The stage for a level: the level itself up to the last layout, else a drawn one of 1..19.
  static int ChooseStage(int level);
  /// The lighting band of a level: floor(((level - 1) mod 25) / 5).
  static int LightingBand(int level);
  /// The house to build or outline: completedHouse up to 8, else a drawn one of 0..7.
  static int ChooseHouse(int completedHouse);
  /// The vertical field of view that shows hFOVInDeg across a screen of this width / height.
  static float CalcVertivalFOV(float hFOVInDeg, float aspectRatio);

  /// True from FinishGame until the next stage load.
  bool RunFinished() const { return runFinished_; }
  /// The player leaves the run (the pause panel's home): it is out of play at once and nothing
  /// that befalls the runner before the next stage load ends it, pays it or reports it.
  void AbandonRun();

  void onStart() override;
  /// Keeps saves going: writes a save could not commit (another program held the store's lock, the
  /// disk was full) are tried again once their pause is over.
  void onUpdate() override;

 private:
  void StartFinish(bool win, float delay, bool build, int carriedWood);
  ax::Task _FinishGame(bool win, float delay, bool build, int carriedWood);
  ax::Task SteeringHint();
  void ApplyLighting(int band);
  ax::GameObject* CreateHouse(const std::string& name);
  void SendLevelEvent(const std::string& name);

  ProfileStore profile_{skinBought, houseCollected};
  ax::Ref<ax::GameObject> house;  // the house built at the finish of the current stage
  ax::TaskHandle IFinishGame;
  ax::Ref<ax::Transform> player_;
  int tempMoney_ = 0;
  int tempSavedWood_ = 0;
  bool isGameplay_ = false;
  bool runFinished_ = false;
  bool steered_ = false;  // the runner has been steered since the hint came up
  ax::TaskHandle hint_;
};
