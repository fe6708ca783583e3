/*
 * Checks how UpdaterInstance settles which updater runs first: lockFolder() picks a folder from
 * the values it is given, and claim() on a folder answers First, Second or Unknown. The tests use
 * real temporary folders and look at the role returned as well as at the modes and link count left
 * on disk. Several instances in one process play the part of several updaters, and an instance
 * gives up its claim when it is destroyed.
 */
#include "updater/shell/UpdaterInstance.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace orv {
namespace {

// `second` is still alive when `third` claims, so this also shows that an instance that came
// second keeps no hold on the lock.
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
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: a
    // regular file with st_mode 0100600 gives 0600.
    EXPECT_EQ(lock.st_mode & 07777, 0600u);
}

// A lock file that others could have opened (left readable by them, or with a second name) is no
// sign of a running updater: a descriptor they keep holds the lock of that file only, and the
// claim takes a fresh one.
TEST(UpdaterInstance, ALockFileOthersCouldOpenIsMadeAfresh) {
    QTemporaryDir runtime;
    const std::string folder = runtime.path().toStdString();
    const std::string path = folder + "/" + UpdaterInstance::kLockName;
    // Beside the folder, not in it, so QTemporaryDir does not remove it and the test has to.
    const std::string elsewhere = folder + "-second-name";
    struct Case {
        const char* label;
        mode_t mode;
        bool secondName;
    };
    for (const Case& c :
         {Case{"readable by others", 0644, false}, Case{"a second name", 0600, true}}) {
        ::unlink(path.c_str());
        ::unlink(elsewhere.c_str());
        // The mode counts only when open creates the file, hence the unlinks before it.
        const int made = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, c.mode);
        ASSERT_GE(made, 0);
        // The umask narrows the mode given to open: under 077 the 0644 case would become 0600 and
        // test nothing.
        ASSERT_EQ(::fchmod(made, c.mode), 0);
        if (c.secondName) {
            ASSERT_EQ(::link(path.c_str(), elsewhere.c_str()), 0);
        }
        // flock belongs to the open file description, so it also shuts out other descriptors of
        // this process. `made` stays open past both claims: First can only come from another file.
        ASSERT_EQ(::flock(made, LOCK_EX | LOCK_NB), 0);  // their descriptor
        {
            UpdaterInstance instance;
            EXPECT_EQ(instance.claim(folder), UpdaterInstance::Role::First) << c.label;
            UpdaterInstance second;
            EXPECT_EQ(second.claim(folder), UpdaterInstance::Role::Second) << c.label;
        }
        struct stat lock {};
        ASSERT_EQ(::lstat(path.c_str(), &lock), 0);
        EXPECT_EQ(lock.st_mode & 07777, 0600u) << c.label;
        // Were the old file still at this path, the second case would count 2, as `elsewhere`
        // names it too.
        EXPECT_EQ(lock.st_nlink, 1u) << c.label;
        ::close(made);
    }
    ::unlink(elsewhere.c_str());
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
    // Private again, so that the symbolic link is the only reason left for Unknown.
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
    UpdaterInstance instance;
    EXPECT_EQ(instance.claim(link), UpdaterInstance::Role::Unknown);
    ::unlink(link.c_str());
}

TEST(UpdaterInstance, TheLockLivesInAPrivateRuntimeFolderElseInTheUsersStateFolder) {
    QTemporaryDir runtime;
    const std::string folder = runtime.path().toStdString();
    const uid_t uid = ::geteuid();
    const char* const none = nullptr;
    struct Case {
        const char* runtime;
        const char* state;
        const char* home;
        uid_t uid;
        std::string expected;
    };
    // Rows go from the runtime folder to the state folder to the home. In the fifth, uid + 1 does
    // not own the runtime folder and the state path is relative, which leaves
    // /h/.local/state/OrvBrowser.
    const Case cases[] = {
        {folder.c_str(), "/s", "/h", uid, folder},
        {none, "/s", "/h", uid, "/s/OrvBrowser"},
        {"", "/s", "/h", uid, "/s/OrvBrowser"},
        {"relative", none, "/h", uid, "/h/.local/state/OrvBrowser"},
        {folder.c_str(), "relative", "/h", uid + 1, "/h/.local/state/OrvBrowser"},
        {none, "", "relative", uid, ""},
        {none, none, none, uid, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpdaterInstance::lockFolder(c.runtime, c.state, c.home, c.uid), c.expected)
            << (c.runtime ? c.runtime : "unset") << " " << (c.state ? c.state : "unset");
    }
    // The folder that the first row accepted is passed over once its group can write to it.
    ASSERT_EQ(::chmod(folder.c_str(), 0770), 0);
    EXPECT_EQ(UpdaterInstance::lockFolder(folder.c_str(), "/s", "/h", uid), "/s/OrvBrowser");
}

TEST(UpdaterInstance, WithoutAnyFolderThereIsNoLock) {
    UpdaterInstance instance;
    EXPECT_EQ(instance.claim(std::string()), UpdaterInstance::Role::Unknown);
}

TEST(UpdaterInstance, TheStateFolderIsMadePrivate) {
    QTemporaryDir home;
    // Only the home is given, so the result lies under its .local/state, which does not exist yet:
    // claim has to make the missing folders.
    const std::string folder = UpdaterInstance::lockFolder(
        nullptr, nullptr, home.path().toStdString().c_str(), ::geteuid());
    UpdaterInstance instance;
    EXPECT_EQ(instance.claim(folder), UpdaterInstance::Role::First);
    struct stat made {};
    ASSERT_EQ(::lstat(folder.c_str(), &made), 0);
    EXPECT_TRUE(S_ISDIR(made.st_mode));
    EXPECT_EQ(made.st_mode & 07777, 0700u);
}

}  // namespace
}  // namespace orv
