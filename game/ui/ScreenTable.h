#pragma once
// Every screen of the game in one table, one row a screen, in the order the boot builds them: the
// template it is loaded from, the UIManager field that keeps its root, its component, how the boot
// places it, and the state that enters it with what that switch does, in order. The boot, the
// switch (UIManager::SwitchBody), HasScreen, StateName, the component registration and
// tools/screengen all read it, so a screen is one row here plus its own sources (its component
// and its builder in tools/screengen).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "game/core/UISTATE.h"

class UIManager;

class ScreenTable {
 public:
  /// Where a screen's root is kept: a field of UIManager, or a place of the row's own (a screen a
  /// build adds for itself). None for a state that shows no screen of its own.
  class Root {
   public:
    Root() = default;
    Root(ax::Ref<ax::GameObject> UIManager::*field) : field_(field) {}
    explicit Root(ax::Ref<ax::GameObject>* place) : place_(place) {}
    /// Where this manager keeps the root; nullptr for none.
    ax::Ref<ax::GameObject>* in(UIManager& manager) const;
    /// The root in this manager, or nullptr (none, or not loaded).
    ax::GameObject* get(const UIManager& manager) const;
    explicit operator bool() const { return field_ || place_; }
    bool operator==(const Root& other) const { return field_ == other.field_ && place_ == other.place_; }

   private:
    ax::Ref<ax::GameObject> UIManager::*field_ = nullptr;
    ax::Ref<ax::GameObject>* place_ = nullptr;
  };

  /// A screen's component: how it is registered, fetched from the root into where the manager
  /// keeps it, and the EnableUI that the switch to its state calls. Empty parts do nothing.
  struct Component {
    std::function<void()> registerType;
    std::function<void(UIManager&, ax::GameObject* root)> fetch;
    std::function<void(UIManager&)> enable;
  };
  /// Whether a component's named operations (AX_OPERATIONS) are registered with it.
  enum class Operations { None, Registered };

  /// The component kept in a field of UIManager (&UIManager::uiWin).
  template <Operations operations = Operations::None, class T>
  static Component In(ax::Ref<T> UIManager::*field);
  /// The component kept in a place of the row's own.
  template <Operations operations = Operations::None, class T>
  static Component At(ax::Ref<T>* place);
  /// A component that works on its own: registered, never fetched.
  template <class T, Operations operations = Operations::None>
  static Component Registered();

  /// One effect of a switch.
  struct Step {
    enum class Kind { Enable, Show, Hide, TimeScale, Interstitial };
    Kind kind = Kind::Enable;
    Root screen;  // Show and Hide: the screen; none for the row's own
    float timeScale = 1;
  };
  /// The row's component's EnableUI.
  static Step Enable();
  /// Activates the row's own root, or another screen's.
  static Step Show();
  static Step Show(Root screen);
  /// Deactivates another screen's root.
  static Step Hide(Root screen);
  static Step TimeScale(float scale);
  /// The ads service's occasion for an interstitial (it shows one every third time).
  static Step Interstitial();

  /// How the boot places a screen.
  enum class Boot {
    Hidden,   // loaded hidden, in table order
    Loading,  // the loading screen: the designer's if placed, else loaded first and shown at once;
              // it draws above the menu while it is up
    OnTop,    // kept above every screen once all are loaded (the cover, the input blocker)
  };

  struct Row {
    const char* resource = nullptr;  // the template Const::UI_PATH + resource; none: no screen
    Root root;
    Component component;
    Boot boot = Boot::Hidden;
    float bar = 0;  // the loading bar's advance just before the boot loads it
    std::optional<UISTATE> state;
    const char* stateName = nullptr;  // as logs and scripts write the state ("PROGRESS_SKIN")
    std::vector<Step> enter;          // what the switch to the state does, in order
  };

  /// The game's screens (and those a build adds), in the order the boot builds them.
  static const std::vector<Row>& Rows();
  /// The resource names of the screens, in the boot's order.
  static const std::vector<std::string>& Names();
  /// The row whose state is state, or nullptr.
  static const Row* ForState(UISTATE state);
  /// Registers every row's component (the game's init calls it; a second call is harmless).
  static void RegisterComponents();

  /// Adds a row after the game's for as long as it lives: a screen of a build's own (the tests
  /// add one this way and see it boot, switch and hide).
  class ExtraRow {
   public:
    explicit ExtraRow(Row row);
    ~ExtraRow();
    ExtraRow(const ExtraRow&) = delete;
    ExtraRow& operator=(const ExtraRow&) = delete;
  };

 private:
  static std::vector<Row>& Table();
  static std::vector<std::string>& NameList();
  template <class T, Operations operations>
  static void Register();
};

template <class T, ScreenTable::Operations operations>
void ScreenTable::Register() {
  ax::registerComponent<T>();
  if constexpr (operations == Operations::Registered) ax::registerOperations<T>();
}

template <ScreenTable::Operations operations, class T>
ScreenTable::Component ScreenTable::At(ax::Ref<T>* place) {
  Component c;
  c.registerType = Register<T, operations>;
  c.fetch = [place](UIManager&, ax::GameObject* root) { *place = root ? root->getComponent<T>() : nullptr; };
  if constexpr (requires(T & t) { t.EnableUI(); })
    c.enable = [place](UIManager&) {
      if (T* t = place->get()) t->EnableUI();
    };
  return c;
}

template <class T, ScreenTable::Operations operations>
ScreenTable::Component ScreenTable::Registered() {
  Component c;
  c.registerType = Register<T, operations>;
  return c;
}
