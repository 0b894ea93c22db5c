#pragma once
// Deferred actions: runs an action once, after some seconds of scaled game time
// or of real time. The action always runs on a later frame.
#include <functional>

#include "engine/scene/registry.h"
#include "engine/scene/task.h"
#include "engine/scene/world.h"

class Chronos : public ax::Component {
  AX_COMPONENT(Chronos)
  static void WaitOnSecond(std::function<void()> act, float delay);
  static void WaitOnRealtimeSecond(std::function<void()> act, float delay);
  static Chronos* instance() { return instance_.get(); }
  static bool chronosInit;
  /// Makes every new world start uninitialised (the game's init calls it once).
  static void registerWorldReset();

  void onAwake() override;

 private:
  static void CheckInit();
  void IsInitDone();
  ax::Task _WaitOnSecond(std::function<void()> act, float delay);
  ax::Task _WaitOnRealtimeSecond(std::function<void()> act, float delay);
  static ax::Ref<Chronos> instance_;
};
