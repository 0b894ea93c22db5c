/*
 * Holds the screens as data and answers lookups over them by state and by name. Rows store
 * pointers to members and callbacks rather than objects, so the table can exist before a UIManager
 * does, and each callback is handed the manager it works on. One mutable list lies behind every
 * lookup; the name list is derived from it on demand and emptied whenever an ExtraRow changes the
 * rows.
 */
#include "game/ui/ScreenTable.h"

#include <string>

#include "game/core/PreLoader.h"
#include "game/ui/UIGameplay.h"
#include "game/ui/UIGetSkin.h"
#include "game/ui/UIHouseView.h"
#include "game/ui/UILeave.h"
#include "game/ui/UILoading.h"
#include "game/ui/UILose.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIMenu.h"
#include "game/ui/UIPause.h"
#include "game/ui/UISaveNotice.h"
#include "game/ui/UISettings.h"
#include "game/ui/UIShop.h"
#include "game/ui/UITransition.h"
#include "game/ui/UIWin.h"

// Packs the type-specific work for T into callbacks, so a Row can hold any component without being
// a template. A T without an EnableUI() callable with no arguments leaves enable empty.
template <ScreenTable::Operations operations, class T>
ScreenTable::Component ScreenTable::In(ax::Ref<T> UIManager::*field) {
  Component c;
  c.registerType = Register<T, operations>;
  c.fetch = [field](UIManager& m, ax::GameObject* root) { m.*field = PreLoader::Get<T>(root); };
  if constexpr (requires(T & t) { t.EnableUI(); })
    c.enable = [field](UIManager& m) {
      // The reference is resolved at each call, so a component that was not fetched is skipped.
      if (T* t = (m.*field).get()) t->EnableUI();
    };
  return c;
}

// Built on the first call and shared from then on. It is returned mutable because ExtraRow appends
// to it and removes from it.
std::vector<ScreenTable::Row>& ScreenTable::Table() {
  using M = UIManager;
  // The switch rows name the screens they show and hide by their roots; Show() and Hide() without
  // one are the row's own. The win screen is prepared before it is shown, the lose screen after.
  static std::vector<Row> rows = {
      {.resource = "Loading", .root = &M::loadingScreen, .component = In(&M::uiLoading), .boot = Boot::Loading},
      {.resource = "MainMenu",
       .root = &M::mainMenu,
       .component = In(&M::uiMenu),
       .bar = 0.1f,
       .state = UISTATE::MENU,
       .stateName = "MENU",
       // A run left through the pause panel's home leaves no panel behind.
       .enter = {Enable(), Hide(&M::loadingScreen), Hide(&M::leave), Hide(&M::pause), Show(), Hide(&M::gameplay),
                 Hide(&M::shop), Hide(&M::settings), Hide(&M::win), Hide(&M::lose), Hide(&M::houseView),
                 Hide(&M::progress)}},
      {.resource = "Gameplay",
       .root = &M::gameplay,
       .component = In(&M::uiGameplay),
       .state = UISTATE::INGAME,
       .stateName = "INGAME",
       .enter = {Enable(), TimeScale(1), Hide(&M::win), Hide(&M::lose), Hide(&M::mainMenu), Show(), Hide(&M::shop)}},
      // Shown and hidden by the session alone (UIManager::SetActiveTutorial).
      {.resource = "Tutorial", .root = &M::tutorial},
      {.resource = "HouseView",
       .root = &M::houseView,
       .component = Registered<UIHouseView, Operations::Registered>(),
       .state = UISTATE::HOUSE,
       .stateName = "HOUSE",
       .enter = {Show(), Hide(&M::mainMenu)}},
      {.resource = "Shop",
       .root = &M::shop,
       .component = In(&M::uiShop),
       .bar = 0.1f,
       .state = UISTATE::SHOP,
       .stateName = "SHOP",
       .enter = {Enable(), TimeScale(1), Hide(&M::mainMenu), Hide(&M::win), Hide(&M::lose), Show()}},
      // Opens over the menu; the panel hides itself.
      {.resource = "Settings",
       .root = &M::settings,
       .component = In(&M::uiSettings),
       .state = UISTATE::SETTINGS,
       .stateName = "SETTINGS",
       .enter = {Show()}},
      {.resource = "ProgressHouse",
       .root = &M::progress,
       .component = In(&M::uiProgress),
       .state = UISTATE::PROGRESS_SKIN,
       .stateName = "PROGRESS_SKIN",
       .enter = {Show(), Enable(), Hide(&M::win)}},
      {.resource = "Win",
       .root = &M::win,
       .component = In(&M::uiWin),
       .state = UISTATE::WIN,
       .stateName = "WIN",
       .enter = {Interstitial(), Enable(), TimeScale(1), Hide(&M::gameplay), Show(), Hide(&M::lose)}},
      {.resource = "Lose",
       .root = &M::lose,
       .component = In(&M::uiLose),
       .state = UISTATE::LOSE,
       .stateName = "LOSE",
       .enter = {Interstitial(), Show(), Enable(), TimeScale(1), Hide(&M::gameplay), Hide(&M::win)}},
      // Opens over the menu; the switch back to the menu closes it.
      {.resource = "Leave",
       .root = &M::leave,
       .component = In<Operations::Registered>(&M::uiLeave),
       .bar = 0.1f,
       .state = UISTATE::LEAVE,
       .stateName = "LEAVE",
       .enter = {Show()}},
      {.resource = "Transition", .root = &M::transition, .component = In(&M::uiTransition), .boot = Boot::OnTop},
      // The input blocker.
      {.resource = "Raycast", .root = &M::raycast, .boot = Boot::OnTop},
      // Under the cover and the blocker, like every screen loaded before them.
      {.resource = "Pause",
       .root = &M::pause,
       .component = In(&M::uiPause),
       .state = UISTATE::PAUSE,
       .stateName = "PAUSE",
       .enter = {TimeScale(0), Enable(), Show()}},
      // The notice that saves fail: over every screen, under the cover.
      {.resource = "SaveNotice", .root = &M::saveNotice, .component = In(&M::uiSaveNotice)},
      // The settings panel's accept: a state of its own that changes no screen.
      {.state = UISTATE::SONGSELECT, .stateName = "SONGSELECT"},
  };
  return rows;
}

const std::vector<ScreenTable::Row>& ScreenTable::Rows() { return Table(); }

// The values are kind, screen and timeScale. An empty screen stands for the row's own, and the 1
// merely repeats the default in steps that set no time scale.
ScreenTable::Step ScreenTable::Enable() { return {Step::Kind::Enable, {}, 1}; }
ScreenTable::Step ScreenTable::Show() { return {Step::Kind::Show, {}, 1}; }
ScreenTable::Step ScreenTable::Show(Root screen) { return {Step::Kind::Show, screen, 1}; }
ScreenTable::Step ScreenTable::Hide(Root screen) { return {Step::Kind::Hide, screen, 1}; }
ScreenTable::Step ScreenTable::TimeScale(float scale) { return {Step::Kind::TimeScale, {}, scale}; }
ScreenTable::Step ScreenTable::Interstitial() { return {Step::Kind::Interstitial, {}, 1}; }

// Kept apart from Names() so that ExtraRow can empty the list without filling it first.
std::vector<std::string>& ScreenTable::NameList() {
  static std::vector<std::string> names;
  return names;
}

const std::vector<std::string>& ScreenTable::Names() {
  std::vector<std::string>& names = NameList();
  // Empty means not built yet or out of date. Rows without a resource are left out: the game's 16
  // rows give 15 names, as SONGSELECT loads no template.
  if (names.empty())
    for (const Row& row : Table())
      if (row.resource) names.emplace_back(row.resource);
  return names;
}

// The first match wins, so an extra row that reuses a state of the game's is not found here. Rows
// without a state hold an empty optional, which equals no UISTATE. The pointer leads into the
// table's vector, so do not keep it while an ExtraRow is added.
const ScreenTable::Row* ScreenTable::ForState(UISTATE state) {
  for (const Row& row : Table())
    if (row.state == state) return &row;
  return nullptr;
}

// Rows such as Tutorial and Raycast have no component, and calling their empty function would
// throw. An extra row is covered only if it was added before this call.
void ScreenTable::RegisterComponents() {
  for (const Row& row : Table())
    if (row.component.registerType) row.component.registerType();
}

// Gives the slot itself, so a caller can fill it before any screen is loaded; get() gives the
// object the slot refers to.
ax::Ref<ax::GameObject>* ScreenTable::Root::in(UIManager& manager) const {
  if (field_) return &(manager.*field_);
  return place_;
}

ax::GameObject* ScreenTable::Root::get(const UIManager& manager) const {
  if (field_) return (manager.*field_).get();
  return place_ ? place_->get() : nullptr;
}

ScreenTable::ExtraRow::ExtraRow(Row row) {
  // Growing the vector can move every row, so pointers, references and iterators into Rows() taken
  // earlier may dangle.
  Table().push_back(std::move(row));
  NameList().clear();
}

ScreenTable::ExtraRow::~ExtraRow() {
  // Removes whatever row is last, not a remembered one, so extra rows must end in the reverse
  // order of their creation. With A added before B, ending A first would drop B's row and leave
  // A's in the table.
  Table().pop_back();
  NameList().clear();
}
