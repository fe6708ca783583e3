// Durable before announced, as the system calls show it: the download's package is synced before
// it takes its name in the download folder, the folder is synced after, and only then does the
// observer hear of the package. This program records its own fsync, rename, renameat2 and linkat
// calls (it defines them, and hands each on to the C library's), so it runs the real download
// operation and writer, unchanged.
#include "tests/services/TestSupport.h"
#include "tests/support/ScriptedTcpServer.h"
#include "tests/support/Sha256Hex.h"
#include "updater/services/download/OrvVersionUpdateOperation.h"
#include "updater/services/tasks/OperationQueue.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QObject>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex eventsMutex;
std::vector<std::string> events;  // "sync PATH", "name FROM -> TO", "announce PATH"
bool recording = false;

void record(std::string event) {
    std::lock_guard<std::mutex> lock(eventsMutex);
    if (recording) {
        events.push_back(std::move(event));
    }
}

std::string pathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    return length < 0 ? std::string("?") : std::string(target, std::size_t(length));
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    record("sync " + pathOf(fd));
    return real(fd);
}

// The C library declares these two without exceptions.
int rename(const char* from, const char* to) noexcept {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    const int result = real(from, to);
    if (result == 0) {
        record(std::string("name ") + from + " -> " + to);
    }
    return result;
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
              unsigned flags) noexcept {
    static const auto real =
        next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    const int result = real(fromFolder, from, toFolder, to, flags);
    if (result == 0) {
        record(std::string("name ") + from + " -> " + to);
    }
    return result;
}

// A nameless file (O_TMPFILE) is linked in through /proc/self/fd/N: recorded as that file.
int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    const std::string prefix = "/proc/self/fd/";
    const std::string source = std::string(from).rfind(prefix, 0) == 0
                                   ? pathOf(std::atoi(from + prefix.size()))
                                   : std::string(from);
    const int result = real(fromFolder, from, toFolder, to, flags);
    if (result == 0) {
        record("name " + source + " -> " + to);
    }
    return result;
}

}  // extern "C"

namespace orv {
namespace {

namespace fs = std::filesystem;

class AnnouncementRecorder : public QObject, public DownloadObserver {
    Q_OBJECT
  public:
    bool finished = false;
    void startTransfer(int) override {}
    void refreshUpdate(int) override {}
    void finishPackage(const QString& path) override { record("announce " + path.toStdString()); }
    void finishDownload(bool) override { finished = true; }
};

// The index of the first event equal to `event`, or of the first starting with it when
// `prefix`; events.size() when there is none.
std::size_t find(const std::string& event, bool prefix = false) {
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (prefix ? events[i].rfind(event, 0) == 0 : events[i] == event) {
            return i;
        }
    }
    return events.size();
}

// The file that took the name `destination` (renamed or linked) was synced before, the folder
// after, and the observer heard of it last.
void expectSyncedRenamedThenFolderSyncedThenAnnounced(const fs::path& destination) {
    SCOPED_TRACE(::testing::PrintToString(events));
    const std::string to = " -> " + destination.string();
    std::size_t renamed = events.size();
    std::string from;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::string& e = events[i];
        if (e.rfind("name ", 0) == 0 && e.size() > to.size() &&
            e.compare(e.size() - to.size(), to.size(), to) == 0) {
            renamed = i;
            from = e.substr(5, e.size() - 5 - to.size());
        }
    }
    ASSERT_LT(renamed, events.size()) << "the package never took its name";
    const std::size_t fileSynced = find("sync " + from);
    const std::size_t folderSynced = find("sync " + destination.parent_path().string());
    const std::size_t announced = find("announce " + destination.string());
    EXPECT_LT(fileSynced, renamed) << "the file's data must be on disk before it takes the name";
    EXPECT_LT(renamed, folderSynced) << "the name must reach the disk";
    ASSERT_LT(folderSynced, events.size());
    EXPECT_LT(folderSynced, announced) << "all of it before the window hears of the package";
}

class PublishOrderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::application();
        ::setenv("no_proxy", "127.0.0.1", 1);
        package_.assign(300000, 'p');
    }

    void download(const fs::path& folder, const fs::path& cache) {
        test::ScriptedTcpServer server(
            {{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(package_.size()) +
              "\r\nConnection: close\r\n\r\n" + package_}},
            test::ScriptedTcpServer::End::Close);
        OrvVersionUpdateOperation::Settings settings;
        settings.verdict = PackageVerdict(package_.size(), test::sha256Hex(package_));
        settings.fileName = "OrvBrowser-2.2.pkg";
        settings.downloadFolder = folder.string();
        settings.cacheFolder = cache.string();
        settings.idleTimeout = 10.0;
        AnnouncementRecorder recorder;
        {
            std::lock_guard<std::mutex> lock(eventsMutex);
            events.clear();
            recording = true;
        }
        OperationQueue queue;
        queue.addOperation(std::make_unique<OrvVersionUpdateOperation>(
            &recorder, server.url("/pkg.bin"), std::move(settings)));
        ASSERT_TRUE(test::processEventsUntil([&] { return recorder.finished; }));
        std::lock_guard<std::mutex> lock(eventsMutex);
        recording = false;
    }

    test::TempDir temp_;
    std::string package_;
};

TEST_F(PublishOrderTest, ThePackageIsSyncedRenamedAndItsFolderSyncedBeforeItIsAnnounced) {
    const fs::path folder = temp_.path() / "Downloads";
    download(folder, temp_.path() / "cache");
    EXPECT_EQ(test::readFile(folder / "OrvBrowser-2.2.pkg"), package_);
    expectSyncedRenamedThenFolderSyncedThenAnnounced(folder / "OrvBrowser-2.2.pkg");
    // The partial file itself got synced: the rename moved it from the cache.
    EXPECT_LT(find("name " + (temp_.path() / "cache").string(), true), events.size());
}

TEST_F(PublishOrderTest, ReplacingAnEarlierCopyKeepsTheOrder) {
    const fs::path folder = temp_.path() / "Downloads";
    fs::create_directories(folder);
    std::ofstream(folder / "OrvBrowser-2.2.pkg") << "earlier copy";
    download(folder, temp_.path() / "cache");
    EXPECT_EQ(test::readFile(folder / "OrvBrowser-2.2.pkg"), package_);
    expectSyncedRenamedThenFolderSyncedThenAnnounced(folder / "OrvBrowser-2.2.pkg");
}

// With the cache on another file system the package is copied beside its name, and the copy
// given the name: the same order holds, and no copy is left beside the package.
TEST_F(PublishOrderTest, CopyingAcrossFileSystemsKeepsTheOrder) {
    const fs::path folder = temp_.path() / "Downloads";
    // /dev/shm is a memory file system of its own on Linux; the temporary folder is not on it.
    const fs::path shm = "/dev/shm";
    struct stat here {
    }, there{};
    if (::stat(shm.c_str(), &there) != 0 || ::stat(temp_.path().c_str(), &here) != 0 ||
        here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second file system for the cache";
    }
    std::string pattern = (shm / "orv-publish-order-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path cache = pattern;
    download(folder, cache / "OrvBrowser");
    fs::remove_all(cache);
    EXPECT_EQ(test::readFile(folder / "OrvBrowser-2.2.pkg"), package_);
    expectSyncedRenamedThenFolderSyncedThenAnnounced(folder / "OrvBrowser-2.2.pkg");
    EXPECT_EQ(test::listDir(folder), std::vector<std::string>{"OrvBrowser-2.2.pkg"});
}

}  // namespace
}  // namespace orv

#include "PublishOrderTest.moc"
