#pragma once
// The local ad network's creative (engine/platform/ads.h draws it through AdCardView): a full-screen card for
// the game itself, built in code with the interface layer on a canvas of its own above every
// other. The sky, the glow, the house and the runner, the name and a call to action, the "Ad"
// marker, and the close button with its countdown; a video adds a progress bar and the time to
// its reward. Its pictures come from the game's interface atlas; without it the card is drawn in
// plain colours.
#include <functional>

#include "engine/platform/ads.h"
#include "engine/scene/game_object.h"

namespace ax {

class Button;
class ImageView;
class Label;
class RectTransform;

class AdCard : public AdCardView {
 public:
  /// The card's canvas draws above every canvas whose order is lower.
  static constexpr int kSortingOrder = 30000;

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
  Ref<Transform> glow_, house_, runner_, action_, closeButton_;
  Ref<Transform> coins_[3], clouds_[3];
  float cloudX_[3] = {0, 0, 0};
  Ref<GameObject> close_, countdown_;
  Ref<Label> countdownText_, timerText_;
  Ref<ImageView> progress_;
  float runnerY_ = 0;
};

}  // namespace ax
