/*
 * Resolves keys through Qt's id-based lookup, so the installed translator supplies the text.
 */
#include "updater/resources/StringTable.h"

#include <QByteArray>

namespace orv {

QString StringTable::currentLanguageDescription(const QString& key) {
    const QByteArray id = key.toUtf8();
    return qtTrId(id.constData());
}

}  // namespace orv
