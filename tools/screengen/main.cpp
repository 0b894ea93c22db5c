// Writes the screen templates: assets/Prefabs/UI/<Name>.json, one per screen the boot builds.
// Usage: screengen <assets folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "game/app/GameInit.h"
#include "tools/screengen/screens.h"

int main(int argc, char** argv) {
  InitGame();
  if (argc != 2) {
    std::fprintf(stderr, "usage: screengen <assets folder>\n");
    return 2;
  }
  using Builder = screengen::Json (*)();
  const std::vector<std::pair<const char*, Builder>> screens = {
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
  std::filesystem::path dir = std::filesystem::path(argv[1]) / "Prefabs" / "UI";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const auto& [name, build] : screens) {
    std::filesystem::path file = dir / (std::string(name) + ".json");
    std::ofstream out(file, std::ios::binary);
    out << screengen::Format(build());
    if (!out) {
      std::fprintf(stderr, "screengen: cannot write %s\n", file.string().c_str());
      return 1;
    }
  }
  std::printf("screengen: wrote %zu screens to %s\n", screens.size(), dir.string().c_str());
  return 0;
}
