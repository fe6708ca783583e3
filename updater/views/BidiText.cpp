/*
 * Reads the language direction at each call, so texts built earlier do not follow a later change.
 */
#include "updater/views/BidiText.h"

#include "updater/resources/TranslationLoader.h"

namespace orv {

QString BidiText::isolated(const QString& text) {
    if (TranslationLoader::installedDirection() != Qt::RightToLeft) {
        return text;
    }
    return QChar(0x2066) + text + QChar(0x2069);
}

}  // namespace orv
