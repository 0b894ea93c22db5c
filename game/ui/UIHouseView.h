#pragma once
// The house collection: the eight houses on three pages that slide sideways (the arrows, the page
// dots, a swipe across the pages), each house a cell that shows it built or locked; selecting a
// cell shows that house turning in the preview above, in its colours when built and as a
// silhouette when not. The close button returns to the main menu. The view keeps its page and its
// selection between showings.
#include <array>
#include <string>
#include <vector>

#include "engine/scene/animator.h"
#include "engine/scene/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/toggle.h"

class UIHouseView : public ax::Component {
  AX_COMPONENT(UIHouseView)

 public:
  static constexpr int HOUSES = 8;
  static constexpr int PAGES = 3;
  /// How far a page slides, in canvas units: the width of the page window.
  static constexpr float PAGE_WIDTH = 700;
  /// How far a finger must travel across the pages for a swipe to turn one.
  static constexpr float SWIPE_DISTANCE = 120;

  ax::Ref<ax::Button> next, prev, close;
  std::array<ax::Ref<ax::Toggle>, HOUSES> houseToggle;
  std::array<ax::Ref<ax::ImageView>, HOUSES> houseImg;        // the cell when the house is built
  std::array<ax::Ref<ax::ImageView>, HOUSES> houseLockedImg;  // the cell when it is not
  /// 0: built; 1: built, selected; 2: unbuilt; 3: unbuilt, selected.
  std::array<ax::Sprite, 4> gridSpr;
  std::array<ax::Ref<ax::ImageView>, PAGES> pages;  // the page dots
  std::array<ax::Sprite, 2> pagesSpr;               // 0: another page; 1: this page
  std::array<ax::Ref<ax::RectTransform>, PAGES> containerSkin;
  ax::Ref<ax::DragEvents> swipe;  // on the page window
  ax::Ref<ax::Label> houseName, houseStatus;
  std::array<std::string, HOUSES> names;
  ax::Ref<ax::Animator> anim;

  int page = 0;          // the page on show, 0 to 2
  bool canClick = true;  // no slide under way

  /// A page forward; isSwipe: from the finger, which makes no sound of its own.
  void Next(bool isSwipe);
  /// A page back.
  void Prev(bool isSwipe);
  /// The house selected now (the toggle that is on), 0 when none is.
  int Selected() const;

  void onStart() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void Close();
  void ChangeHouse(bool act, int skinID);
  void InitToggle(int id);
  void ShowCell(int id, bool selected);
  void ShowName(int id);
  void Swipe(const ax::PointerEventData& e);
  static void Feedback();
};
