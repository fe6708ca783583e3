#pragma once

#include <QColor>
#include <QFont>
#include <QtGlobal>

namespace orv {

// Colour of a 0xRRGGBBAA value: red in the highest byte, alpha in the lowest.
QColor colorFromRGBA(quint32 rgba);

// The update window's fonts and colours. Sizes are in the view's units (pixels at 1x).
class ViewStyle {
  public:
    static constexpr quint32 kDescriptionColor = 0x262221FF;
    static constexpr quint32 kGreyColor = 0x6C6C6CFF;
    static constexpr quint32 kBlackColor = 0x000000FF;
    static constexpr quint32 kWarningColor = 0xCC0000FF;
    static constexpr quint32 kLinkColor = 0x0000FFFF;

    // The application font, made bold.
    static QFont boldSystemFont(int size);
    // The default font for user text.
    static QFont userFont(int size);
    // "Arial", or a face with the same metrics when Arial is not installed, with the CJK
    // face of the installed language in the list (leading it for Chinese, Japanese, Korean).
    static QFont arialFont(int size);

    // The CJK face for the installed language: Chinese (Simplified or Traditional), Japanese
    // or Korean shapes.
    static QString cjkFamily();
    // Makes the application font (and so the system and user-text fonts) fall back to the
    // installed language's CJK face. Called after the string table is installed.
    static void applyApplicationFont();

  private:
    static bool cjkFirst();
};

}  // namespace orv
