/*
 * Builds screen templates as JSON trees and prints them as text. A node is an object with a name,
 * a components array that starts with its RectTransform, and optional children; builders return
 * nodes by value, and Add and Child move parts into them. A node has to be complete before it is
 * moved into its parent, as later changes to the local do not reach the tree. Template comes last,
 * turning "@." references into paths from the root, and Format prints the result.
 */
#include "tools/screengen/style.h"

#include <algorithm>
#include <cmath>

namespace screengen {

namespace {

// Rounds to three decimals, so 0.85f, which is 0.8500000238 as a double, comes out as 0.85, and
// 40.0f as the integer 40. The 1e9 bound keeps the cast to long long in range; larger values stay
// doubles.
Json Num(float v) {
  double r = std::round(double(v) * 1000.0) / 1000.0;
  if (r == std::floor(r) && std::fabs(r) < 1e9) return Json(static_cast<long long>(r));
  return Json(r);
}
Json Pair(float a, float b) { return Json::array({Num(a), Num(b)}); }

// Nodes name the objects they refer to by "@." (the node itself) or "@./Child/Path"; the template's
// root is known only when the tree is complete, so the paths are made absolute at the end.
void Resolve(Json& value, const std::string& here) {
  // With here "Panel/Grid/Skin0", "@./Check" becomes "Panel/Grid/Skin0/Check" and "@." the path
  // alone. On the root, where here is empty, they become "Check" and "".
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    if (s.rfind("@.", 0) != 0) return;
    // A copy, because s refers into value, which the assignment below overwrites.
    std::string rest = s.substr(2);
    if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    value = here.empty() ? rest : (rest.empty() ? here : here + "/" + rest);
    return;
  }
  // Arrays are followed to any depth, but objects met here are left alone. That keeps the track
  // paths inside an Animator's states relative to the animator's node.
  if (value.is_array())
    for (Json& v : value) Resolve(v, here);
}

// path is the node's own, without the root's name: the root has "", its panel "Panel", a button in
// that "Panel/Close". Siblings that share a name share a path, so a reference cannot tell them
// apart.
void ResolveNode(Json& node, const std::string& path) {
  if (node.contains("components"))
    for (Json& c : node["components"])
      for (auto it = c.begin(); it != c.end(); ++it) {
        if (it.key() == "type") continue;
        Json& v = it.value();
        if (v.is_object()) {
          // Persistent calls and records: their members may name objects too.
          for (auto in = v.begin(); in != v.end(); ++in) Resolve(in.value(), path);
          continue;
        }
        if (v.is_array())
          for (Json& e : v) {
            // A list may hold records as well as strings; a record's members are gone through here
            // because Resolve does not open objects.
            if (e.is_object())
              for (auto in = e.begin(); in != e.end(); ++in) Resolve(in.value(), path);
            else Resolve(e, path);
          }
        else Resolve(v, path);
      }
  if (node.contains("children"))
    for (Json& child : node["children"]) {
      std::string name = child.value("name", "");
      ResolveNode(child, path.empty() ? name : path + "/" + name);
    }
}

constexpr size_t kLineWidth = 110;
bool Scalar(const Json& j) { return !j.is_array() && !j.is_object(); }

std::string Flat(const Json& j) {
  if (Scalar(j)) return j.dump();
  std::string out = j.is_array() ? "[" : "{";
  size_t i = 0;
  for (auto it = j.begin(); it != j.end(); ++it, ++i) {
    if (i) out += ", ";
    // dump() puts the key in quotes and escapes what it holds.
    if (j.is_object()) out += Json(it.key()).dump() + ": ";
    out += Flat(it.value());
  }
  return out + (j.is_array() ? "]" : "}");
}

// Tries the value on one line first and opens it only when that is too long; each member then gets
// the same test one space further in.
void Write(const Json& j, int indent, std::string& out) {
  std::string line = Flat(j);
  // The width counts the indent and the value, not the key before it or the comma after, so a
  // printed line can pass kLineWidth. Scalars and empty containers are never split.
  if (Scalar(j) || j.empty() || line.size() + size_t(indent) <= kLineWidth) {
    out += line;
    return;
  }
  bool array = j.is_array();
  out += array ? "[\n" : "{\n";
  std::string pad(size_t(indent) + 1, ' ');
  size_t i = 0;
  for (auto it = j.begin(); it != j.end(); ++it, ++i) {
    out += pad;
    if (!array) out += Json(it.key()).dump() + ": ";
    Write(it.value(), indent + 1, out);
    out += i + 1 < j.size() ? ",\n" : "\n";
  }
  out += std::string(size_t(indent), ' ') + (array ? "]" : "}");
}

Json Outlined(Json label) {
  label["effect"] = 1;
  label["effectColor"] = kOutline;
  label["effectDistance"] = Pair(4, 4);
  return label;
}

Json LabelOf(const std::string& text, float size, int alignment, const std::string& color) {
  return {{"type", "Label"},        {"text", text},  {"fontSize", Num(size)}, {"color", color},
          {"alignment", alignment}, {"wrap", false}, {"raycastTarget", false}};
}

}  // namespace

// The size is relative to the parent, and the inset applies to each side: Fill(11) in a bar of 640
// by 92 gives 618 by 70. A negative inset grows the rect, so Fill(-16) reaches 16 past each edge.
Place Fill(float inset) { return {0, 0, 1, 1, 0.5f, 0.5f, 0, 0, -2 * inset, -2 * inset}; }

// The pivot equals the anchor, so x and y run between matching points: At(1, 1, -14, -14, 78, 78)
// puts the top right corner 14 left of and 14 below the parent's.
Place At(float ax, float ay, float x, float y, float w, float h) { return {ax, ay, ax, ay, ax, ay, x, y, w, h}; }

Place Across(float ay, float y, float h, float inset) { return {0, ay, 1, ay, 0.5f, ay, 0, y, -2 * inset, h}; }

// The RectTransform must stay the first component: SettingRow and the win screen reach it as
// components[0].
Json Element(const std::string& name, const Place& p) {
  Json rect = {{"type", "RectTransform"},   {"anchorMin", Pair(p.ax0, p.ay0)},    {"anchorMax", Pair(p.ax1, p.ay1)},
               {"pivot", Pair(p.px, p.py)}, {"anchoredPosition", Pair(p.x, p.y)}, {"sizeDelta", Pair(p.w, p.h)}};
  // Json::array makes this a list even with one entry; bare braces round a single value can be
  // taken as a copy of it.
  return {{"name", name}, {"components", Json::array({rect})}};
}

// An empty component leaves only the rect, for callers that add a component with fields of its
// own.
Json ScreenRoot(const std::string& name, const std::string& component) {
  Json root = Element(name, Fill());
  if (!component.empty()) Add(root, {{"type", component}});
  return root;
}

// The reference points into the components array; another Add to the same node may move the
// storage and leave it dangling. The same holds for Child.
Json& Add(Json& node, Json component) {
  node["components"].push_back(std::move(component));
  return node["components"].back();
}

Json& Child(Json& node, Json child) {
  if (!node.contains("children")) node["children"] = Json::array();
  node["children"].push_back(std::move(child));
  return node["children"].back();
}

// An "active" the node already has is copied last and replaces the false set here.
Json Hidden(Json node) {
  Json out = {{"name", node["name"]}, {"active", false}};
  for (auto it = node.begin(); it != node.end(); ++it)
    if (it.key() != "name") out[it.key()] = it.value();
  return out;
}

// An empty colour and an unsliced image leave their keys out instead of writing a default.
Json Image(const std::string& sprite, bool sliced, const std::string& color, bool touches) {
  Json j = {{"type", "ImageView"}, {"sprite", "Textures/UI/" + sprite}};
  if (sliced) j["imageType"] = 1;
  if (!color.empty()) j["color"] = color;
  j["raycastTarget"] = touches;
  return j;
}

// Takes the whole sprite path, where Image puts "Textures/UI/" in front.
Json Picture(const std::string& spritePath, const std::string& color) {
  Json j = {{"type", "ImageView"}, {"sprite", spritePath}, {"preserveAspect", true}};
  if (!color.empty()) j["color"] = color;
  j["raycastTarget"] = false;
  return j;
}

Json Colour(const std::string& color, bool touches) {
  return {{"type", "ImageView"}, {"color", color}, {"raycastTarget", touches}};
}

Json Text(const std::string& text, float size, int alignment) {
  return Outlined(LabelOf(text, size, alignment, "#FFFFFF"));
}

Json InkText(const std::string& text, float size, int alignment) { return LabelOf(text, size, alignment, kInk); }

// The label's own size becomes the upper bound, so fontSize must be set before: Fitted(Text("SOLD
// OUT", 64), 40) may shrink from 64 to 40.
Json Fitted(Json label, float minSize) {
  label["bestFit"] = true;
  label["minSize"] = Num(minSize);
  label["maxSize"] = label["fontSize"];
  return label;
}

namespace {
// The node's own image takes the touches and is the button's target graphic, "@." becoming the
// button's path in Template.
Json Pressable(const std::string& name, const Place& place, const std::string& sprite, bool sliced) {
  Json b = Element(name, place);
  Add(b, Image(sprite, sliced, "", true));
  Add(b, {{"type", "Button"}, {"targetGraphic", "@."}});
  Add(b, {{"type", "PressPop"}});
  return b;
}
}  // namespace

Json Button(const std::string& name, const Place& place, const std::string& sprite, const std::string& caption,
            float captionSize, const std::string& icon) {
  Json b = Pressable(name, place, sprite, true);
  // The face sits on a lip: its middle is a little above the rect's.
  const float lift = 8;
  if (icon.empty()) {
    Json l = Element("Caption", {0, 0, 1, 1, 0.5f, 0.5f, 0, lift, -40, -30});
    Add(l, Text(caption, captionSize));
    Child(b, std::move(l));
    return b;
  }
  // The icon and the caption as one group in the middle (capitals run about 0.68 em wide).
  float side = std::min(place.h * 0.5f, 110.0f), gap = 30;
  // An estimate from the byte count, so a letter of several bytes counts several times. The group
  // is not checked against place.w; the caller picks a size that fits.
  float textWidth = captionSize * 0.68f * float(caption.size());
  // "CLAIM x2" at 72 on a button 220 high: side 110, text 391.68, group 531.68, so left is
  // -265.84, the icon's centre -210.84 and the caption's 70.
  float left = -(side + gap + textWidth) * 0.5f;
  Json i = Element("Icon", At(0.5f, 0.5f, left + side * 0.5f, lift, side, side));
  Add(i, Image(icon));
  Child(b, std::move(i));
  // The extra 40 is split over both sides, so the box reaches 20 into the gap of 30 and stays
  // clear of the icon.
  Json l = Element("Caption", At(0.5f, 0.5f, left + side + gap + textWidth * 0.5f, lift, textWidth + 40, place.h - 30));
  Add(l, Text(caption, captionSize));
  Child(b, std::move(l));
  return b;
}

Json TileButton(const std::string& name, const Place& place, const std::string& sprite, const std::string& caption,
                const std::string& icon) {
  Json b = Pressable(name, place, sprite, true);
  // The icon hangs from the top and the caption stands on the bottom, so to keep them apart the
  // tile needs a height of at least 26 + side + 64 + 34.
  float side = place.w * 0.5f;
  Json i = Element("Icon", At(0.5f, 1, 0, -26, side, side));
  Add(i, Image(icon));
  Child(b, std::move(i));
  Json l = Element("Caption", {0, 0, 1, 0, 0.5f, 0, 0, 34, -24, 64});
  Add(l, Fitted(Text(caption, 52), 36));
  Child(b, std::move(l));
  return b;
}

Json RoundButton(const std::string& name, const Place& place, const std::string& sprite, const std::string& icon) {
  Json b = Pressable(name, place, sprite, false);
  float side = place.w * 0.56f;
  Json i = Element("Icon", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, place.h * 0.05f, side, side});
  Add(i, Image(icon));
  Child(b, std::move(i));
  return b;
}

Json LevelPill(const Place& place) {
  Json pill = Element("Level", place);
  Add(pill, Image("bar_back", true, kPillBack));
  // "LEVEL" ends where the number starts; a long number shrinks to fit.
  Json caption = Element("Caption", {0, 0, 0.55f, 1, 0.5f, 0.5f, 0, 2, -24, 0});
  Add(caption, Text("LEVEL", 48, 5));
  Child(pill, std::move(caption));
  // Starts 12 right of the split at 0.55, as the caption ends 12 left of it; the two anchors have
  // to change together.
  Json number = Element("Number", {0.55f, 0, 1, 1, 0.5f, 0.5f, 2, 2, -20, -16});
  Add(number, Fitted(Text("1", 78, 3), 40));
  Child(pill, std::move(number));
  return pill;
}

Json CoinPill(const Place& place) {
  Json pill = Element("Coins", place);
  Add(pill, Image("bar_back", true, kPillBack));
  // Centred 16 from the left edge, the coin reaches 46 out of the pill and 78 into it; the amount
  // starts at 104.
  Json icon = Element("Icon", {0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 16, 0, 124, 124});
  Add(icon, Image("coin"));
  Child(pill, std::move(icon));
  Json amount = Element("Amount", {0, 0, 1, 1, 0.5f, 0.5f, 44, 2, -120, -16});
  Add(amount, Fitted(Text("0", 64), 34));
  Child(pill, std::move(amount));
  return pill;
}

Json WoodPill(const Place& place) {
  Json pill = Element("Wood", place);
  Add(pill, Image("bar_back", true, kPillBack));
  // Inside the pill: it stands at the screen's edge, where a coin sticking out would be cut off.
  Json icon = Element("Icon", {0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 66, 0, 112, 112});
  Add(icon, Image("wood"));
  Child(pill, std::move(icon));
  Json amount = Element("Amount", {0, 0, 1, 1, 0.5f, 0.5f, 62, 2, -148, -16});
  Add(amount, Fitted(Text("0", 64), 34));
  Child(pill, std::move(amount));
  return pill;
}

// Children added later, such as a counter, lie over the back and the fill. The bar starts empty,
// and screens find the fill by its name, as in "Panel/Bar/Fill".
Json FilledBar(const std::string& name, const Place& place, const std::string& sprite, float inset) {
  Json bar = Element(name, place);
  Json back = Element("Back", Fill());
  Add(back, Image("bar_back", true, kPillBack));
  Child(bar, std::move(back));
  Json fill = Element("Fill", Fill(inset));
  Json image = Image(sprite);
  image["imageType"] = 2;  // filled, from the left
  image["fillMethod"] = 0;
  image["fillOrigin"] = 3;
  image["fillAmount"] = 0;
  Add(fill, std::move(image));
  Child(bar, std::move(fill));
  return bar;
}

// Call it after Finish, so that the coins follow the panel among the root's children and lie over
// it. x and y count from the root's centre; the win screen's y is -60 + 500 - 270 - 75 = 95.
void AddPayoutCoins(Json& root, float x, float y) {
  Json top = Element("TopBar", Across(1, 0, 280));
  Child(top, CoinPill(At(1, 1, -kMargin, -kMargin - 20, 290, 124)));
  Child(root, std::move(top));
  Json from = Element("Coins", At(0.5f, 0.5f, x, y, 10, 10));
  for (int i = 0; i < 6; ++i) {
    Json coin = Element("Coin" + std::to_string(i + 1), At(0.5f, 0.5f, 0, 0, 110, 110));
    Add(coin, Image("coin"));
    Child(from, Hidden(std::move(coin)));
  }
  Child(root, std::move(from));
}

// Names and count must match AddPayoutCoins. This "Coins" is the root's child, not the pill under
// TopBar.
Json PayoutCoinPaths() {
  Json coins = Json::array();
  for (int i = 0; i < 6; ++i) coins.push_back("Coins/Coin" + std::to_string(i + 1));
  return coins;
}

// Moves the panel away, so call it once, when the panel is complete. The result is a copy of root,
// and further additions belong on that copy.
Json Modal::Finish() {
  Child(root, std::move(panel));
  return root;
}

// Names and order matter to others: PanelOpen and PanelClose animate "Dim" and "Panel", and the
// win screen inserts its glow after the dim and takes the ribbon as the panel's first child.
Modal MakeModal(const std::string& name, float width, float height, float y, const std::string& title,
                const std::string& ribbonColour) {
  Modal m;
  m.root = Element(name, Fill());
  Json dim = Element("Dim", Fill());
  Add(dim, Colour(kDim, true));
  Child(m.root, std::move(dim));
  m.panel = Element("Panel", At(0.5f, 0.5f, 0, y, width, height));
  Add(m.panel, Image("panel", true, "", true));
  // Lets the open and close animations fade the panel together with its children.
  Add(m.panel, {{"type", "CanvasGroup"}});
  // Short of the corners, where a close button may sit.
  Json ribbon = Element("Ribbon", {0.5f, 1, 0.5f, 1, 0.5f, 0.5f, 0, 6, std::min(width * 0.74f, 720.0f), 150});
  Add(ribbon, Image("ribbon", true, ribbonColour));
  Json t = Element("Title", {0, 0, 1, 1, 0.5f, 0.5f, 0, 12, -120, -40});
  Add(t, Text(title, 84));
  Child(ribbon, std::move(t));
  Child(m.panel, std::move(ribbon));
  return m;
}

Json CornerClose(const std::string& name, float cardWidth) {
  // Half off the card's corner, unless the card is so wide that the button would then come
  // nearer the screen's edge than the margin: then it sits inside the corner.
  const float w = 126;
  // x is the button's centre from the card's right edge: at -34 it reaches 63 - 34 = 29 past it.
  // The other limit drops by 5 for each 10 of card width and wins once below -34.
  const float x = std::min(-34.0f, (540 - kMargin) - w / 2 - cardWidth / 2);
  return RoundButton(name, {1, 1, 1, 1, 0.5f, 0.5f, x, -30, w, 138}, "round_red", "close");
}

Json SettingRow(const std::string& name, float y, float width, const std::string& icon, const std::string& caption) {
  Json row = Element(name, At(0.5f, 1, 0, -y, width, 150));
  Add(row, Image("cell", true));
  Json badge = Element("Badge", {0, 0.5f, 0, 0.5f, 0, 0.5f, 22, 4, 108, 118});
  Add(badge, Image("round_teal"));
  Json i = Element("Icon", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 6, 66, 66});
  Add(i, Image(icon));
  Child(badge, std::move(i));
  Child(row, std::move(badge));
  Json c = Element("Caption", {0, 0, 1, 1, 0, 0.5f, 152, 0, -152, 0});
  // Leaves the right 30% to the switch: in a row of 740 the caption runs from 152 to 518, and the
  // settings switch starts at 536.
  c["components"][0]["anchorMax"] = Pair(0.7f, 1);
  Add(c, InkText(caption, 56, 3));
  Child(row, std::move(c));
  return row;
}

// The off look lies underneath and On covers it, so changing On and KnobOn alone switches the
// look. The settings screen refers to both by name.
Json FadeSwitch(const Place& place) {
  Json s = Element("Switch", place);
  Add(s, Image("toggle_off", false, "", true));
  Add(s, {{"type", "Toggle"}, {"isOn", true}, {"targetGraphic", "@."}});
  Json off = Element("KnobOff", {0, 0.5f, 0, 0.5f, 0, 0.5f, 4, 2, 88, 88});
  Add(off, Image("toggle_knob"));
  Child(s, std::move(off));
  Json on = Element("On", Fill());
  Add(on, Image("toggle_on"));
  Child(s, std::move(on));
  Json knob = Element("KnobOn", {1, 0.5f, 1, 0.5f, 1, 0.5f, -4, 2, 88, 88});
  Add(knob, Image("toggle_knob"));
  Child(s, std::move(knob));
  return s;
}

// Built at half size and scaled by 2, so it still covers place while its children are laid out in
// half units: the knob's 44 shows as 88.
Json SlideSwitch(const Place& place) {
  Place half = place;
  half.w *= 0.5f;
  half.h *= 0.5f;
  Json s = Element("Switch", half);
  s["scale"] = Json::array({2, 2, 1});
  // The switch node has no image, so the toggle's target is Off, which takes the touches.
  Add(s, {{"type", "Toggle"}, {"isOn", true}, {"targetGraphic", "@./Off"}});
  Json off = Element("Off", Fill());
  Add(off, Image("toggle_off", false, "", true));
  Child(s, std::move(off));
  Json on = Element("On", Fill());
  Add(on, Image("toggle_on"));
  Child(s, std::move(on));
  Json knob = Element("Knob", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 22.5f, 1, 44, 44});
  Add(knob, Image("toggle_knob"));
  Child(s, std::move(knob));
  return s;
}

// In a key the first number is the time and the rest are the property's values. Neither the order
// of the times nor their fit within length is checked.
Json State(const std::string& name, float length, const std::vector<Track>& tracks, bool loop,
           const std::vector<std::pair<float, std::string>>& events) {
  Json s = {{"name", name}, {"length", Num(length)}};
  if (loop) s["loop"] = true;
  Json t = Json::array();
  for (const Track& tr : tracks) {
    Json keys = Json::array();
    for (const auto& k : tr.keys) {
      Json key = Json::array();
      for (float v : k) key.push_back(Num(v));
      keys.push_back(std::move(key));
    }
    t.push_back({{"path", tr.path}, {"property", tr.property}, {"keys", std::move(keys)}});
  }
  s["tracks"] = std::move(t);
  if (!events.empty()) {
    Json e = Json::array();
    for (const auto& [time, n] : events) e.push_back({{"time", Num(time)}, {"name", n}});
    s["events"] = std::move(e);
  }
  return s;
}

// The first state becomes the default, so the list must not be empty and Open goes before Close.
Json Animator(const std::vector<Json>& states) {
  Json controller = {{"kind", "animation"}, {"default", states.front()["name"]}, {"states", states}};
  return {{"type", "Animator"}, {"controller", std::move(controller)}, {"unscaledTime", true}};
}

// The scale settles at 0.3 whatever the length, so length should not be shorter. A longer one
// leaves room for added tracks: the win screen's last star ends at 0.49 + 0.27 = 0.76 of its 0.8.
Json PanelOpen(float length, const std::string& doneEvent) {
  std::vector<std::pair<float, std::string>> events;
  if (!doneEvent.empty()) events.push_back({length, doneEvent});
  return State("Open", length,
               {{"Dim", "alpha", {{0, 0}, {0.15f, kDimAlpha}}},
                {"Panel", "scale", {{0, 0.85f, 0.85f, 1}, {0.18f, 1.04f, 1.04f, 1}, {0.3f, 1, 1, 1}}},
                {"Panel", "alpha", {{0, 0}, {0.12f, 1}}}},
               false, events);
}

// Starts from the values Open ends on, so nothing jumps. The panel is clear at 0.2 and the dim at
// 0.25, when the event fires.
Json PanelClose(const std::string& doneEvent) {
  std::vector<std::pair<float, std::string>> events;
  if (!doneEvent.empty()) events.push_back({0.25f, doneEvent});
  return State("Close", 0.25f,
               {{"Panel", "scale", {{0, 1, 1, 1}, {0.25f, 0.85f, 0.85f, 1}}},
                {"Panel", "alpha", {{0, 1}, {0.2f, 0}}},
                {"Dim", "alpha", {{0, kDimAlpha}, {0.25f, 0}}}},
               false, events);
}

// Needs the whole tree: a part resolved earlier would lack its parents' names, and a second pass
// would not mend it, as no "@." is left to find.
Json Template(Json root) {
  ResolveNode(root, "");
  return {{"kind", "template"}, {"root", std::move(root)}};
}

std::string Format(const Json& j) {
  std::string out;
  Write(j, 0, out);
  return out + "\n";
}

}  // namespace screengen
