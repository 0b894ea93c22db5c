// The house collection: a cream panel with the selected house turning on a little stage, its name
// and whether it is built, then the eight houses in a window of three pages (3, 3 and 2 cells)
// that slide sideways under the arrows, a swipe or the page dots; the round red button closes it.
// Built houses show their picture on a cream cell (green when selected), unbuilt ones their
// silhouette on a slate cell with a lock.
#include <string>

#include "tools/screengen/screens.h"

namespace screengen {

namespace {

constexpr int kHouses = 8;
const char* const kNames[kHouses] = {"Townhouse", "Red Barn", "Tower",  "A-Frame Cabin",
                                     "Farmhouse", "Windmill", "Pagoda", "Igloo"};

// The page each house is on and its place across the page (the last page's two in the middle).
int PageOf(int house) { return house / 3; }
float XOf(int house) {
  int onPage = PageOf(house) == 2 ? kHouses - 6 : 3;
  return (float(house % 3) - float(onPage - 1) * 0.5f) * 228.0f;
}

Json Cell(int house) {
  std::string id = std::to_string(house);
  Json cell = Element("House" + id, At(0.5f, 0.5f, XOf(house), 0, 206, 226));
  Add(cell, Image("cell", true, "", true));
  Add(cell, {{"type", "Toggle"},
             {"isOn", house == 0},
             {"targetGraphic", "@."},
             {"group", "Panel/Pages"},
             {"disabledColor", "#FFFFFF"}});
  Add(cell, {{"type", "HouseButton"}, {"locked", "@./Locked"}, {"id", house}});
  Json picture = Element("Picture", Fill(12));
  Add(picture, Picture("Textures/Portraits/house_" + id));
  Child(cell, std::move(picture));
  // Over the cell while the house is not built: the slate cell, the silhouette and the lock.
  Json locked = Element("Locked", Fill());
  Add(locked, Image("cell_locked", true));
  Json shadow = Element("Silhouette", Fill(12));
  Add(shadow, Picture("Textures/PortraitMasks/house_" + id, kSilhouette));
  Child(locked, std::move(shadow));
  Json lock = Element("Lock", {1, 0, 1, 0, 1, 0, -8, 10, 74, 74});
  Add(lock, Image("lock"));
  Child(locked, std::move(lock));
  Child(cell, std::move(locked));
  return cell;
}

}  // namespace

Json HouseViewScreen() {
  Modal m = MakeModal("HouseView", 1000, 1320, -20, "MY HOUSES", kTeal);
  Json toggles = Json::array(), images = Json::array(), lockedImages = Json::array(), names = Json::array();
  for (int h = 0; h < kHouses; ++h) {
    std::string cell = "Panel/Pages/Page" + std::to_string(PageOf(h)) + "/House" + std::to_string(h);
    toggles.push_back(cell);
    images.push_back(cell);
    lockedImages.push_back(cell + "/Locked");
    names.push_back(kNames[h]);
  }
  Add(m.root, {{"type", "UIHouseView"},
               {"next", "Panel/Next"},
               {"prev", "Panel/Prev"},
               {"close", "Panel/Close"},
               {"houseToggle", toggles},
               {"houseImg", images},
               {"houseLockedImg", lockedImages},
               {"gridSpr", Json::array({"Textures/UI/cell", "Textures/UI/cell_selected", "Textures/UI/cell_locked",
                                        "Textures/UI/cell_locked_selected"})},
               {"pages", Json::array({"Panel/Dots/Dot0", "Panel/Dots/Dot1", "Panel/Dots/Dot2"})},
               {"pagesSpr", Json::array({"Textures/UI/page_dot", "Textures/UI/page_dot_on"})},
               {"containerSkin", Json::array({"Panel/Pages/Page0", "Panel/Pages/Page1", "Panel/Pages/Page2"})},
               {"swipe", "Panel/Pages"},
               {"houseName", "Panel/Name"},
               {"houseStatus", "Panel/Status"},
               {"names", names}});
  Add(m.root, Animator({PanelOpen(), PanelClose()}));

  // The turning house on its stage, drawn by the collection's preview camera.
  Json stage = Element("Stage", At(0.5f, 1, 0, -112, 820, 620));
  Add(stage, Image("stage", true));
  Json shadow = Element("Shadow", At(0.5f, 0, 0, 70, 520, 110));
  Add(shadow, Image("shadow", false, "#FFFFFF99"));
  Child(stage, std::move(shadow));
  Json view = Element("Preview", At(0.5f, 0.5f, 0, 0, 620, 620));
  Add(view, {{"type", "ImageView"}, {"renderTexture", "Textures/Previews/House"}, {"raycastTarget", false}});
  Child(stage, std::move(view));
  Child(m.panel, std::move(stage));

  Json name = Element("Name", At(0.5f, 1, 0, -752, 820, 86));
  Add(name, InkText(kNames[0], 64));
  Child(m.panel, std::move(name));
  Json status = Element("Status", At(0.5f, 1, 0, -832, 820, 60));
  Json statusText = InkText("Not built yet", 44);
  statusText["color"] = "#6F7D92";
  Add(status, std::move(statusText));
  Child(m.panel, std::move(status));

  // The page window: it clips the pages as they slide and takes the swipe.
  Json window = Element("Pages", At(0.5f, 1, 0, -920, 700, 246));
  Add(window, Colour("#00000000", true));
  Add(window, {{"type", "Mask"}, {"showMaskGraphic", false}});
  Add(window, {{"type", "DragEvents"}});
  Add(window, {{"type", "ToggleGroup"}});
  for (int p = 0; p < 3; ++p) {
    Json page = Element("Page" + std::to_string(p), Fill());
    // Pages after the first wait to the right of the window.
    page["components"][0]["anchoredPosition"] = Json::array({p == 0 ? 0 : 700, 0});
    for (int h = 0; h < kHouses; ++h)
      if (PageOf(h) == p) Child(page, Cell(h));
    Child(window, std::move(page));
  }
  Child(m.panel, std::move(window));
  Child(m.panel, Hidden(RoundButton("Prev", At(0.5f, 1, -420, -976, 118, 130), "round_teal", "arrow_left")));
  Child(m.panel, RoundButton("Next", At(0.5f, 1, 420, -976, 118, 130), "round_teal", "arrow_right"));

  Json dots = Element("Dots", At(0.5f, 0, 0, 70, 180, 48));
  for (int p = 0; p < 3; ++p) {
    Json dot = Element("Dot" + std::to_string(p), At(0.5f, 0.5f, float(p - 1) * 60.0f, 0, 44, 44));
    Add(dot, Image(p == 0 ? "page_dot_on" : "page_dot"));
    Child(dots, std::move(dot));
  }
  Child(m.panel, std::move(dots));
  Child(m.panel, CornerClose("Close", 1000));
  return Template(m.Finish());
}

}  // namespace screengen
