#include "updater/shell/UpdaterInstance.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace orv {
namespace {

TEST(UpdaterInstance, TheFirstClaimHoldsTheLockUntilItGoes) {
    QTemporaryDir runtime;
    const std::string folder = runtime.path().toStdString();
    auto first = std::make_unique<UpdaterInstance>();
    EXPECT_EQ(first->claim(folder), UpdaterInstance::Role::First);
    UpdaterInstance second;
    EXPECT_EQ(second.claim(folder), UpdaterInstance::Role::Second);
    first.reset();
    UpdaterInstance third;
    EXPECT_EQ(third.claim(folder), UpdaterInstance::Role::First);
    struct stat lock {};
    ASSERT_EQ(::lstat((folder + "/" + UpdaterInstance::kLockName).c_str(), &lock), 0);
    EXPECT_EQ(lock.st_mode & 07777, 0600u);
}

TEST(UpdaterInstance, AFolderOthersCanChangeDecidesNothing) {
    QTemporaryDir runtime;
    const std::string folder = runtime.path().toStdString();
    for (const mode_t mode : {0770, 0707, 01777}) {
        ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
        UpdaterInstance instance;
        EXPECT_EQ(instance.claim(folder), UpdaterInstance::Role::Unknown) << std::oct << mode;
    }
    const std::string link = folder + "-link";
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
    UpdaterInstance instance;
    EXPECT_EQ(instance.claim(link), UpdaterInstance::Role::Unknown);
    ::unlink(link.c_str());
}

TEST(UpdaterInstance, TheLockLivesInAPrivateRuntimeFolderElseUnderTmp) {
    QTemporaryDir runtime;
    const std::string folder = runtime.path().toStdString();
    const uid_t uid = ::geteuid();
    const std::string fallback = "/tmp/OrvUpdater-" + std::to_string(uid);
    EXPECT_EQ(UpdaterInstance::lockFolder(folder.c_str(), uid), folder);
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative"}) {
        EXPECT_EQ(UpdaterInstance::lockFolder(value, uid), fallback) << (value ? value : "unset");
    }
    EXPECT_EQ(UpdaterInstance::lockFolder(folder.c_str(), uid + 1),
              "/tmp/OrvUpdater-" + std::to_string(uid + 1));
    ASSERT_EQ(::chmod(folder.c_str(), 0770), 0);
    EXPECT_EQ(UpdaterInstance::lockFolder(folder.c_str(), uid), fallback);
}

}  // namespace
}  // namespace orv
