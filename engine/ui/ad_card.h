#pragma once
// The local ad network's creative (engine/platform/ads.h draws it through AdCardView): a full-screen card for
// the game itself, built in code with the interface layer on a canvas of its own above every
// other. The sky, the glow, the landmark and the hero, the name and a call to action, the "Ad"
// marker, and the close button with its countdown; a video adds a progress bar and the time to
// its reward. What it advertises (texts, pictures, colours) is the game's, given at start-up
// (AdCard::setContent); a picture its atlas lacks is drawn in plain colour.
#include <functional>
#include <string>

#include "engine/core/math.h"
#include "engine/platform/ads.h"
#include "engine/scene/game_object.h"

namespace ax {

class Button;
class ImageView;
class Label;
class RectTransform;

/// What the ad card shows. Sprites are names in the interface atlas whose folder is `atlas`; an
/// empty one is a plain quad in the element's tint. Left as made, the card is the network's bare
/// frame: a white sky, the marker, the close button and the video's timer.
struct AdCardContent {
  /// A picture of the atlas, and the colour drawn in its place when the atlas lacks it.
  struct Picture {
    std::string sprite;
    Color plain = Color::clear();
  };

  std::string atlas;  // the atlas's asset folder, ending in '/'
  std::string title, tagline;
  std::string rating;  // the store's line beside the stars
  std::string action;  // the call to action's caption
  Picture sky;         // fills the card behind everything
  Picture glow;        // turns slowly behind the landmark
  Picture landmark;    // the big picture on the meadows; it breathes
  Picture hero;        // hops beside the landmark
  Picture prop;        // lies on the ground between them
  Picture pickup;      // three of them rock in the sky
  Picture titleIcon;   // at the left end of the title
  Picture star;        // five of them in the rating line
  Picture actionButton, actionIcon, closeIcon;
  std::string disc;     // a round shape: cloud puffs, the close button and its countdown
  std::string rounded;  // a rounded box drawn sliced: hills, cloud bases, the marker, the bars
  Color hills = Color::white(), meadow = Color::white();
  Color titleOutline = Color::black();
  Color accent = Color::white();   // the marker, the video's progress
  Color ink = Color::black();      // the marker's text
  Color shade = Color::black();    // the close button's disc, the countdown, the timer and the bar
  Color outline = Color::black();  // the outline of the outlined texts
};

class AdCard : public AdCardView {
 public:
  /// The card's canvas draws above every canvas whose order is lower.
  static constexpr int kSortingOrder = 30000;

  /// What every card built from now on shows (the game sets it once at start-up).
  static void setContent(AdCardContent content);
  /// What cards show now.
  static const AdCardContent& content();

  /// Builds the card at the scene root of the current world. onClose: the close button was
  /// pressed; onAction: the call to action was.
  void build(Kind kind, std::function<void()> onClose, std::function<void()> onAction) override;
  /// Shows the card as it is clock seconds after it came up, for an ad of length seconds:
  /// the countdown or the close button, the video's progress and its end.
  void update(double clock, double length, bool closeShown, bool ended) override;
  /// Takes the card down: out of sight and touch at once, freed at the end of the frame.
  void destroy() override;
  /// The card's root (its canvas, "AdCanvas"; the card is its child "Ad"), or nullptr.
  GameObject* root() const { return root_.get(); }

 private:
  Kind kind_ = Kind::Interstitial;
  Ref<GameObject> root_;
  Ref<Transform> glow_, landmark_, hero_, action_, closeButton_;
  Ref<Transform> pickups_[3], clouds_[3];
  float cloudX_[3] = {0, 0, 0};
  Ref<GameObject> close_, countdown_;
  Ref<Label> countdownText_, timerText_;
  Ref<ImageView> progress_;
  float heroY_ = 0;
};

}  // namespace ax
