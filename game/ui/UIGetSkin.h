#pragma once
// The house progress screen after a won run: the next house of the collection as a silhouette
// that fills with its picture as the wood bar moves from where it stopped last time to the wood
// saved now, while the counter counts up. A full bar flashes into the celebration: the house
// joins the collection, the wood it cost comes off the saved total and the bar starts again from
// nothing. Both continue buttons lead through the covering rebuild to the main menu.
//
// The store already holds what a full bar records (the win saved it at the finish line, see
// GameManager::CollectHouse); the screen shows it on the finish's timeline.
#include <array>

#include "engine/scene/registry.h"
#include "engine/scene/task.h"
#include "engine/ui/button.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"

class UIGetSkin : public ax::Component {
  AX_COMPONENT(UIGetSkin)

 public:
  static constexpr int HOUSES = 8;

  ax::Ref<ax::Label> percent;                     // "<wood> 40/70"
  ax::Ref<ax::ImageView> fill;                    // the bar
  ax::Ref<ax::ImageView> background;              // the panel
  std::array<ax::Sprite, 2> backgroundSpr;        // 0 while filling, 1 once full
  std::array<ax::Ref<ax::Button>, 2> cont;        // 0 goes once the bar is full, 1 stays
  ax::Ref<ax::GameObject> fullBar;                // "House built!"
  ax::Ref<ax::GameObject> tadaa;                  // the celebration
  ax::Ref<ax::GameObject> wood;                   // the wood beside the bar, while filling
  ax::Ref<ax::GameObject> transition;             // the panel's flash round the switch to full
  std::array<ax::Ref<ax::ImageView>, 2> skinImg;  // 0: the house's silhouette; 1: its picture
  std::array<ax::Sprite, HOUSES> skinImgSilhouette;
  std::array<ax::Sprite, HOUSES> skinImgSpr;

  /// Resets the panel and starts the fill; called by the switch to UISTATE::PROGRESS_SKIN.
  void EnableUI();
  /// The counter's text for a wood count: the wood icon, the count, "/", the wood a house needs.
  static std::string Counter(int woodCount, int needed);

  void onStart() override;
  void onUpdate() override;

 private:
  bool isFullSkin() const;
  ax::Task ProgressFill();
  void Continue(bool act);
  void Show(const ax::Ref<ax::GameObject>& object, bool on);
  void Play(const ax::Ref<ax::GameObject>& object, const char* state);
  int house_ = 0;  // the house being earned
};
