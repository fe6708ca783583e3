#include "updater/resources/TranslationLoader.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

namespace orv {

namespace {

std::unique_ptr<QTranslator>& installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

QString TranslationLoader::tablePath(const QLocale& locale) {
    return locale.language() == QLocale::Chinese ? QStringLiteral(":/i18n/orv_zh_CN.qm")
                                                 : QStringLiteral(":/i18n/orv_en.qm");
}

bool TranslationLoader::install(const QLocale& locale) {
    uninstall();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(tablePath(locale))) {
        return false;
    }
    if (!QCoreApplication::installTranslator(translator.get())) {
        return false;
    }
    installed() = std::move(translator);
    return true;
}

void TranslationLoader::uninstall() {
    auto& translator = installed();
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
}

}  // namespace orv
