#pragma once
// A component that writes every hook it receives into a shared journal, so
// tests assert the order of calls instead of assuming it.
#include <string>
#include <vector>

#include "engine/scene/world.h"

namespace axtest {

inline std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

class Recorder : public ax::Component {
 public:
  const char* typeName() const override { return "Recorder"; }
  std::string label = "r";
  void note(const std::string& what) { journal().push_back(label + ":" + what); }
  void onAwake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void onStart() override { note("start"); }
  void onFixedUpdate() override { note("fixed"); }
  void onUpdate() override { note("update"); }
  void onLateUpdate() override { note("late"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  void onCollisionEnter(const ax::Collision&) override { note("collision"); }
  void onTriggerEnter(const ax::Collision&) override { note("trigger"); }
};

/// Keeps only the journal entries that start with a prefix.
inline std::vector<std::string> entries(const std::string& prefix = "") {
  std::vector<std::string> out;
  for (auto& e : journal())
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  return out;
}

}  // namespace axtest
