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

QLocale& installedLocaleValue() {
    static QLocale locale;
    return locale;
}

// Name of the table for a locale: "zh_CN", "zh_TW", "es", "de" or "en".
QString tableName(const QLocale& locale) {
    switch (locale.language()) {
        case QLocale::Chinese:
            // Qt fills in the likely script: zh_TW, zh_HK and zh_MO are written in
            // Traditional script, zh_CN and zh_SG in Simplified.
            return locale.script() == QLocale::TraditionalChineseScript ? QStringLiteral("zh_TW")
                                                                        : QStringLiteral("zh_CN");
        case QLocale::Spanish:
            return QStringLiteral("es");
        case QLocale::German:
            return QStringLiteral("de");
        default:
            return QStringLiteral("en");
    }
}

}  // namespace

QString TranslationLoader::tablePath(const QLocale& locale) {
    return QStringLiteral(":/i18n/orv_%1.qm").arg(tableName(locale));
}

QString TranslationLoader::cjkFamily(const QLocale& locale) {
    return tableName(locale) == QLatin1String("zh_TW") ? QStringLiteral("Noto Sans CJK TC")
                                                       : QStringLiteral("Noto Sans CJK SC");
}

QLocale TranslationLoader::installedLocale() {
    return installedLocaleValue();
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
    installedLocaleValue() = locale;
    return true;
}

void TranslationLoader::uninstall() {
    auto& translator = installed();
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
    installedLocaleValue() = QLocale();
}

}  // namespace orv
