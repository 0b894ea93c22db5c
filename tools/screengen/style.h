#pragma once
// The look every screen shares, as builders of template nodes: elements placed by anchors,
// images from the UI atlas, labels in the game's face, buttons with their press pop, top-bar
// pills, modal panels with their dim and title ribbon, switches, and the opening and closing
// animations of panels. One source file per screen uses them (screens.h lists the builders).
//
// Units are the canvas's reference units (1080 x 1920); y grows upwards, anchors and pivots are
// fractions of the parent's rect.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace screengen {

using Json = nlohmann::ordered_json;

// --- the palette
inline constexpr const char* kInk = "#34435A";         // dark slate text on cream
inline constexpr const char* kOutline = "#1E2736D9";   // the outline of white text over anything
inline constexpr const char* kDim = "#0000008C";       // 55 % black behind modal panels
inline constexpr const char* kPillBack = "#1E2736B3";  // top-bar pills over the scene
inline constexpr const char* kSilhouette = "#2B3444";  // a house not yet built, over its mask
inline constexpr const char* kTeal = "#2EC4D6";
inline constexpr const char* kOrange = "#FF9A2E";
inline constexpr const char* kRed = "#FF5E57";
inline constexpr const char* kGreen = "#5CC93B";
inline constexpr float kMargin = 40;  // from the screen's edges
inline constexpr float kDimAlpha = 0.55f;

struct Place {
  float ax0 = 0.5f, ay0 = 0.5f, ax1 = 0.5f, ay1 = 0.5f;  // anchors
  float px = 0.5f, py = 0.5f;                            // pivot
  float x = 0, y = 0;                                    // anchored position
  float w = 100, h = 100;                                // size delta
};

/// Fills the parent (with an inset on every side).
Place Fill(float inset = 0);
/// A fixed size at a point of the parent (anchor = pivot = that point), moved by (x, y).
Place At(float ax, float ay, float x, float y, float w, float h);
/// Stretched across the parent's width at a height fraction ay, h tall, moved by y.
Place Across(float ay, float y, float h, float inset = 0);

/// A screen's root: full-screen, with the screen's component (none: "").
Json ScreenRoot(const std::string& name, const std::string& component);
/// An element: a node with its RectTransform; components and children are added to it.
Json Element(const std::string& name, const Place& place);
Json& Add(Json& node, Json component);
Json& Child(Json& node, Json child);
/// Starts hidden.
Json Hidden(Json node);

/// A picture from the atlas (Textures/UI/<sprite>); nine-slice when sliced.
Json Image(const std::string& sprite, bool sliced = false, const std::string& color = "", bool touches = false);
/// A picture from another atlas ("Textures/Portraits/house_3"), kept square, taking no touches.
Json Picture(const std::string& spritePath, const std::string& color = "");
/// A plain coloured rect.
Json Colour(const std::string& color, bool touches);
/// White text with the slate outline, for buttons and the scene.
Json Text(const std::string& text, float size, int alignment = 4);
/// Dark slate text, for cream panels.
Json InkText(const std::string& text, float size, int alignment = 4);
/// The label shrinks (down to minSize) when its text does not fit its rect.
Json Fitted(Json label, float minSize);

/// A sliced button from the atlas with its press tint and pop: caption and optional icon.
Json Button(const std::string& name, const Place& place, const std::string& sprite, const std::string& caption,
            float captionSize, const std::string& icon = "");
/// A square button: the icon above, the caption below it.
Json TileButton(const std::string& name, const Place& place, const std::string& sprite, const std::string& caption,
                const std::string& icon);
/// A round button (round_red, round_teal, round_slate) with a white icon.
Json RoundButton(const std::string& name, const Place& place, const std::string& sprite, const std::string& icon);

/// The level pill of the top bar: "LEVEL" and the number (its Label child is "Level/Number").
Json LevelPill(const Place& place);
/// The coin pill of the top bar: the coin icon and the balance ("Coins/Amount").
Json CoinPill(const Place& place);
/// The wood pill of the in-run display: the wood icon inside its left end and the carried wood
/// ("Wood/Amount").
Json WoodPill(const Place& place);
/// A horizontal bar filled from the left: a dark back ("Back") and a filled image of the sprite
/// ("Fill", inset by `inset`, fill amount 0); more children go into the returned element.
Json FilledBar(const std::string& name, const Place& place, const std::string& sprite, float inset);
/// The result screens' top bar with its coin pill ("TopBar/Coins"), then the six hidden coins of
/// the payout's flight ("Coins/Coin1" to "Coin6"), resting at (x, y) from the centre; added to root.
void AddPayoutCoins(Json& root, float x, float y);
/// The paths of those six coins, for a screen's getCoin field.
Json PayoutCoinPaths();

/// A modal panel: the root's dim (touches stop there) and a cream card with a tinted title
/// ribbon; its content goes into the returned card ("Panel"), which the root gets as a child
/// when Finish is called. width x height in units, centred, moved up by y.
struct Modal {
  Json root;
  Json panel;
  /// Adds the card to the root and returns the root.
  Json Finish();
};
Modal MakeModal(const std::string& name, float width, float height, float y, const std::string& title,
                const std::string& ribbonColour);
/// A round red close button on the top-right corner of a card cardWidth wide (centred on the
/// screen), never nearer the screen's edge than kMargin.
Json CornerClose(const std::string& name, float cardWidth);

/// A row of a panel: an icon in a round badge and a caption on a light strip, y from the card's top.
Json SettingRow(const std::string& name, float y, float width, const std::string& icon, const std::string& caption);
/// A switch whose knob and green track fade in when it is on (the settings panel's kind).
/// Its children: "Off", "KnobOff", "On" (the track when on), "KnobOn".
Json FadeSwitch(const Place& place);
/// A switch whose knob slides 22.5 units either side of the middle of a half-size track drawn
/// twice as large: the knob reads the same as the fading kind. Children: "Off", "On", "Knob".
Json SlideSwitch(const Place& place);

/// A one-shot animation state: tracks by path, events at times.
struct Track {
  std::string path;
  std::string property;                  // "scale", "alpha", "anchoredPosition", "position"
  std::vector<std::vector<float>> keys;  // [time, values...]
};
Json State(const std::string& name, float length, const std::vector<Track>& tracks, bool loop = false,
           const std::vector<std::pair<float, std::string>>& events = {});
/// An Animator on real time with the states inline, starting with the first.
Json Animator(const std::vector<Json>& states);
/// A panel's opening: the dim fades up, the card pops from 0.85 with a slight overshoot.
Json PanelOpen(float length = 0.3f, const std::string& doneEvent = "");
/// A panel's closing: the card shrinks and fades, the dim fades out (0.25 s).
Json PanelClose(const std::string& doneEvent = "");

/// {"kind": "template", "root": root}.
Json Template(Json root);
/// Pretty prints with short arrays and small objects on one line, so the files diff well.
std::string Format(const Json& j);

}  // namespace screengen
