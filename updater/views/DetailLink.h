#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace orv {

// Turns the release-notes address received from the update service into an address that
// may be opened: percent-escaped as UTF-8, and only web addresses (http, https with a host).
class DetailLink {
  public:
    // UTF-8 bytes of `address` with every byte that may not stand in an address
    // (controls, space, non-ASCII, "\"<>\\^`{|}") written as %XX. '%' and '#' stay.
    static QByteArray percentEscaped(const QString& address);

    // The address to open, or nothing when it is not a well-formed http or https address.
    static std::optional<QUrl> openableUrl(const QString& address);
};

}  // namespace orv
