#include "updater/shell/UpdateApplication.h"

#include "updater/resources/ImageStore.h"
#include "updater/resources/TranslationLoader.h"
#include "updater/views/ViewStyle.h"

#include <QGuiApplication>

namespace orv {

bool UpdateApplication::prepare(const QLocale& locale) {
    const bool loaded = TranslationLoader::install(locale);
    ViewStyle::applyApplicationFont();
    // Mirrors every window, the quit sheet too, under a right-to-left language.
    QGuiApplication::setLayoutDirection(TranslationLoader::installedDirection());
    QGuiApplication::setWindowIcon(ImageStore::productIcon());
    return loaded;
}

}  // namespace orv
