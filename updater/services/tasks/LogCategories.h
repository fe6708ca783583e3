#pragma once

#include <QLoggingCategory>

namespace orv {

// Why a check or a download failed, as info messages: off by default,
// QT_LOGGING_RULES="orv.*=true" turns them on.
Q_DECLARE_LOGGING_CATEGORY(checkLog)
Q_DECLARE_LOGGING_CATEGORY(downloadLog)
// Why the updater runs without the update pipe or without the one-updater-per-user lock.
Q_DECLARE_LOGGING_CATEGORY(pipeLog)

}  // namespace orv
