/*
 * Maps a locale to one of twelve tables and keeps the loaded translator and its locale in two
 * function-local statics. The path, the CJK font and the writing direction are all derived from
 * the same table choice, so they cannot disagree about a locale. Installing first removes the
 * previous table, then loads and registers the new one, and records it only once both steps
 * succeed.
 */
#include "updater/resources/TranslationLoader.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

namespace orv {

namespace {

// Owns the translator, since the application keeps only a pointer to it. Empty means that no table
// is installed.
std::unique_ptr<QTranslator>& installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

QLocale& installedLocaleValue() {
    static QLocale locale;
    return locale;
}

// Name of the table for a locale, "en" for a language without its own.
QString tableName(const QLocale& locale) {
    switch (locale.language()) {
        case QLocale::Chinese:
            // Qt fills in the likely script: zh_TW, zh_HK and zh_MO are written in
            // Traditional script, zh_CN and zh_SG in Simplified.
            return locale.script() == QLocale::TraditionalChineseScript ? QStringLiteral("zh_TW")
                                                                        : QStringLiteral("zh_CN");
        case QLocale::Portuguese:
            return QStringLiteral("pt_BR");
        case QLocale::Spanish:
            return QStringLiteral("es");
        case QLocale::German:
            return QStringLiteral("de");
        case QLocale::French:
            return QStringLiteral("fr");
        case QLocale::Russian:
            return QStringLiteral("ru");
        case QLocale::Japanese:
            return QStringLiteral("ja");
        case QLocale::Korean:
            return QStringLiteral("ko");
        case QLocale::Arabic:
            return QStringLiteral("ar");
        case QLocale::Hebrew:
            return QStringLiteral("he");
        default:
            return QStringLiteral("en");
    }
}

}  // namespace

QString TranslationLoader::tablePath(const QLocale& locale) {
    return QStringLiteral(":/i18n/orv_%1.qm").arg(tableName(locale));
}

QString TranslationLoader::cjkFamily(const QLocale& locale) {
    const QString table = tableName(locale);
    if (table == QLatin1String("zh_TW")) {
        return QStringLiteral("Noto Sans CJK TC");
    }
    if (table == QLatin1String("ja")) {
        return QStringLiteral("Noto Sans CJK JP");
    }
    if (table == QLatin1String("ko")) {
        return QStringLiteral("Noto Sans CJK KR");
    }
    // Simplified Chinese and every table without CJK text of its own, such as "de" or "en", end
    // here.
    return QStringLiteral("Noto Sans CJK SC");
}

// Follows the table rather than the locale's own script: Persian has no table, falls back to "en"
// and is therefore laid out left to right.
bool TranslationLoader::isRightToLeft(const QLocale& locale) {
    const QString table = tableName(locale);
    return table == QLatin1String("ar") || table == QLatin1String("he");
}

Qt::LayoutDirection TranslationLoader::installedDirection() {
    return isRightToLeft(installedLocale()) ? Qt::RightToLeft : Qt::LeftToRight;
}

QLocale TranslationLoader::installedLocale() {
    return installedLocaleValue();
}

bool TranslationLoader::install(const QLocale& locale) {
    // Done before loading, so a failed install leaves no table and the default locale, not the
    // previous language.
    uninstall();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(tablePath(locale))) {
        return false;
    }
    if (!QCoreApplication::installTranslator(translator.get())) {
        return false;
    }
    // Moving the owner does not move the translator itself, so the pointer registered with the
    // application stays valid.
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
    // Resetting the locale along with the table keeps installedDirection() from reporting the
    // direction of a removed table.
    installedLocaleValue() = QLocale();
}

}  // namespace orv
