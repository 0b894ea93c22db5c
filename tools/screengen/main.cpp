// Writes the screen templates: assets/Prefabs/UI/<Name>.json, one per row of the game's screen table
// (game/ui/ScreenTable.cpp), each from its builder here.
// Usage: screengen <assets folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/app/GameInit.h"
#include "game/ui/ScreenTable.h"
#include "tools/screengen/screens.h"

// Pairs each name in the screen table with a builder function, then runs the builders and writes
// each result as a JSON file. Both mismatch checks come before the first write, so a table and
// builder map that disagree leave the assets folder untouched. The exit code is 2 for wrong
// arguments and 1 for a mismatch or a failed write.
int main(int argc, char** argv) {
  InitGame();
  if (argc != 2) {
    std::fprintf(stderr, "usage: screengen <assets folder>\n");
    return 2;
  }
  // The builder of each screen of the game's screen table, by its resource name.
  using Builder = screengen::Json (*)();
  const std::map<std::string, Builder> builders = {
      {"Loading", screengen::LoadingScreen},
      {"MainMenu", screengen::MainMenuScreen},
      {"Gameplay", screengen::GameplayScreen},
      {"Tutorial", screengen::TutorialScreen},
      {"HouseView", screengen::HouseViewScreen},
      {"Shop", screengen::ShopScreen},
      {"Settings", screengen::SettingsScreen},
      {"ProgressHouse", screengen::ProgressHouseScreen},
      {"Win", screengen::WinScreen},
      {"Lose", screengen::LoseScreen},
      {"Leave", screengen::LeaveScreen},
      {"Transition", screengen::TransitionScreen},
      {"Raycast", screengen::RaycastScreen},
      {"Pause", screengen::PauseScreen},
      {"SaveNotice", screengen::SaveNoticeScreen},
  };
  std::vector<std::pair<std::string, Builder>> screens;
  for (const std::string& name : ScreenTable::Names()) {
    auto it = builders.find(name);
    if (it == builders.end()) {
      std::fprintf(stderr, "screengen: the screen table's %s has no builder\n", name.c_str());
      return 1;
    }
    screens.emplace_back(name, it->second);
  }
  // Each table name found its builder above, so with no repeated names a difference in size means
  // a leftover builder: 14 names against 15 builders stops here.
  if (screens.size() != builders.size()) {
    std::fprintf(stderr, "screengen: a builder names a screen the screen table does not have\n");
    return 1;
  }
  std::filesystem::path dir = std::filesystem::path(argv[1]) / "Prefabs" / "UI";
  std::error_code ec;
  // The error code keeps this call from throwing; if the folder can't be made, opening the first
  // file fails and the stream check below reports it.
  std::filesystem::create_directories(dir, ec);
  for (const auto& [name, build] : screens) {
    std::filesystem::path file = dir / (name + ".json");
    // Binary mode keeps line endings the same on every platform.
    std::ofstream out(file, std::ios::binary);
    out << screengen::Format(build());
    // Also catches a failed open; screens written before this one stay on disk.
    if (!out) {
      std::fprintf(stderr, "screengen: cannot write %s\n", file.string().c_str());
      return 1;
    }
  }
  std::printf("screengen: wrote %zu screens to %s\n", screens.size(), dir.string().c_str());
  return 0;
}
