#include "updater/shell/UpdateApplication.h"

#include "updater/resources/ImageStore.h"
#include "updater/resources/TranslationLoader.h"
#include "updater/views/ViewStyle.h"

#include <QGuiApplication>

namespace orv {

bool UpdateApplication::prepare(const QLocale& locale) {
    const bool loaded = TranslationLoader::install(locale);
    ViewStyle::applyApplicationFont();
    QGuiApplication::setWindowIcon(ImageStore::productIcon());
    return loaded;
}

}  // namespace orv
