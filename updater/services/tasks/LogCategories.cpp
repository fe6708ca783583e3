#include "updater/services/tasks/LogCategories.h"

namespace orv {

// Warnings and above only by default: the failure reasons are logged as info.
Q_LOGGING_CATEGORY(checkLog, "orv.check", QtWarningMsg)
Q_LOGGING_CATEGORY(downloadLog, "orv.download", QtWarningMsg)
Q_LOGGING_CATEGORY(pipeLog, "orv.pipe", QtWarningMsg)

}  // namespace orv
