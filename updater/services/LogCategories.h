#pragma once

#include <QLoggingCategory>

namespace orv {

// Why a check or a download failed, as info messages: off by default,
// QT_LOGGING_RULES="orv.*=true" turns them on.
Q_DECLARE_LOGGING_CATEGORY(checkLog)
Q_DECLARE_LOGGING_CATEGORY(downloadLog)

}  // namespace orv
