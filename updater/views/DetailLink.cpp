#include "updater/views/DetailLink.h"

namespace orv {

namespace {

bool allowedInAddress(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) {
        return false;
    }
    switch (c) {
        case '"':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
            return false;
        default:
            return true;
    }
}

}  // namespace

QByteArray DetailLink::percentEscaped(const QString& address) {
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = address.toUtf8();
    QByteArray escaped;
    escaped.reserve(utf8.size());
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (allowedInAddress(c)) {
            escaped.append(ch);
        } else {
            escaped.append('%');
            escaped.append(kHex[c >> 4]);
            escaped.append(kHex[c & 0x0F]);
        }
    }
    return escaped;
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
    if (url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

}  // namespace orv
