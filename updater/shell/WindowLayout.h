#pragma once

namespace orv {

// Geometry of the update window: where it is placed and where its two buttons stand.
class WindowLayout {
  public:
    struct Point {
        float x;
        float y;
    };
    struct ButtonFrames {
        double installX, installWidth;
        double cancelX, cancelWidth;
    };

    // Origin of the window in bottom-left screen coordinates: centred horizontally, with three
    // quarters of the free height below and one quarter above. Sizes may be zero.
    static Point windowOrigin(float screenWidth, float screenHeight, float windowWidth,
                              float windowHeight);
    // The same origin as the top-left corner of the window's frame in top-left screen coordinates
    // (y growing downwards). The window size is that of its frame.
    static Point frameTopLeft(float screenWidth, float screenHeight, float windowWidth,
                              float windowHeight);

    // The install button keeps a right margin of 20, the cancel button stands 10 to its left;
    // both are at least 64 wide.
    static ButtonFrames buttonFrames(double contentWidth, double installWidth, double cancelWidth);
    // The frames of a right-to-left window: each x becomes contentWidth - x - width, so the
    // install button keeps a left margin of 20 with the cancel button to its right.
    static ButtonFrames mirrored(const ButtonFrames& frames, double contentWidth);

    static constexpr double kMinimumButtonWidth = 64;
};

}  // namespace orv
