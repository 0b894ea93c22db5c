#pragma once
// One builder per screen template, each in a source of its own (screen_<name>.cpp), so that the
// screens of different tasks never share a file. main.cpp lists them with their resource names.
#include "tools/screengen/style.h"

namespace screengen {

Json LoadingScreen();
Json MainMenuScreen();
Json GameplayScreen();
Json TutorialScreen();
Json HouseViewScreen();
Json ShopScreen();
Json SettingsScreen();
Json ProgressHouseScreen();
Json WinScreen();
Json LoseScreen();
Json LeaveScreen();
Json TransitionScreen();
Json RaycastScreen();
Json PauseScreen();
Json SaveNoticeScreen();

}  // namespace screengen
