/*
 * Escapes the address first and then parses it strictly, so a space or an accented letter passes
 * as %XX, while a missing scheme, another scheme or an empty host gives nothing.
 */
#include "updater/views/DetailLink.h"

#include "updater/text/UrlPercentEscaper.h"

namespace orv {

QByteArray DetailLink::percentEscaped(const QString& address) {
    return QByteArray::fromStdString(UrlPercentEscaper::escape(address.toStdString()));
}

std::optional<QUrl> DetailLink::openableUrl(const QString& address) {
    const QUrl url = QUrl::fromEncoded(percentEscaped(address), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return std::nullopt;
    }
    // "https:notes" has a scheme and a path but no host.
    if (url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

}  // namespace orv
