/*
 * Writes and reads one value; both methods must open the same organization, application and key to
 * meet.
 */
#include "updater/shell/UpdateDefaults.h"

#include <QSettings>

namespace orv {

namespace {
constexpr const char* kOrganization = UpdateDefaults::kBrowserName;
constexpr const char* kApplication = "OrvUpdater";
}  // namespace

bool UpdateDefaults::storeVersion(const QString& version) {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication);
    s.setValue(kVersionKey, version);
    // Forces the write now, so that the status below reflects its result.
    s.sync();
    return s.status() == QSettings::NoError;
}

QString UpdateDefaults::storedVersion() {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication);
    return s.value(kVersionKey).toString();
}

}  // namespace orv
