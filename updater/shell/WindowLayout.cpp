/*
 * Pure arithmetic on sizes, with no state and no access to a real window.
 */
#include "updater/shell/WindowLayout.h"

#include <algorithm>

namespace orv {

WindowLayout::Point WindowLayout::windowOrigin(float screenWidth, float screenHeight,
                                               float windowWidth, float windowHeight) {
    // A 400 x 200 window on a 1920 x 1080 screen gets x 760 and y 660, three quarters of the free
    // 880.
    return {(screenWidth - windowWidth) * 0.5f, (screenHeight - windowHeight) * 3.0f * 0.25f};
}

WindowLayout::Point WindowLayout::frameTopLeft(float screenWidth, float screenHeight,
                                               float windowWidth, float windowHeight) {
    const Point origin = windowOrigin(screenWidth, screenHeight, windowWidth, windowHeight);
    // Flips the axis: 1080 - 660 - 200 leaves 220 above.
    return {origin.x, screenHeight - origin.y - windowHeight};
}

WindowLayout::ButtonFrames WindowLayout::buttonFrames(double contentWidth, double installWidth,
                                                      double cancelWidth) {
    ButtonFrames frames{};
    frames.installWidth = std::max(installWidth, kMinimumButtonWidth);
    frames.cancelWidth = std::max(cancelWidth, kMinimumButtonWidth);
    // Laid out from the right edge: content 400 with widths 64 and 80 gives installX 316 and
    // cancelX 226.
    frames.installX = contentWidth - 20 - frames.installWidth;
    frames.cancelX = frames.installX - 10 - frames.cancelWidth;
    return frames;
}

WindowLayout::ButtonFrames WindowLayout::mirrored(const ButtonFrames& frames, double contentWidth) {
    ButtonFrames flipped = frames;
    // The same frames mirrored: installX 20 and cancelX 94.
    flipped.installX = contentWidth - frames.installX - frames.installWidth;
    flipped.cancelX = contentWidth - frames.cancelX - frames.cancelWidth;
    return flipped;
}

}  // namespace orv
