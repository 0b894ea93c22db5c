#pragma once
// The screen as the game sees it: the native size of the display (the window's
// drawable size) and the resolution the scene is rendered at. Until a game asks
// for another resolution the two are the same. The renderer draws its
// off-screen target at width() x height() and scales it to the window, which
// keeps its own size.
namespace ax {

struct Resolution {
  int width = 0, height = 0;
  constexpr bool operator==(const Resolution&) const = default;
};

class Screen {
 public:
  /// Largest width or height setResolution accepts.
  static constexpr int kMaxSide = 16384;
  /// Size a screen has before the platform reports one (the default portrait window).
  static constexpr Resolution kDefaultNative{540, 960};

  /// Width in pixels of the rendering resolution.
  static int width();
  /// Height in pixels of the rendering resolution.
  static int height();
  /// The native size of the display, whatever resolution is set.
  static Resolution currentResolution();
  /// Whether the last setResolution asked for full screen.
  static bool fullScreen();
  /// True once a resolution other than the native one was asked for.
  static bool resolutionSet();

  /// Renders the scene at width x height from the next frame on. Sizes below 1 or above
  /// kMaxSide are refused with an error line and change nothing.
  static void setResolution(int width, int height, bool fullScreen = true);
  /// Drops a set resolution: the scene is rendered at the native size again.
  static void resetResolution();
  /// Reported by the platform (the window's drawable size); bad sizes are ignored with a warning.
  static void setNativeSize(int width, int height);
};

}  // namespace ax
