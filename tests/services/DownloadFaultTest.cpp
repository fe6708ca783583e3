// The package download against a server that dies or lies about the body, a disk that fills up
// and a download folder that cannot take the package: each ends in one failure report, with
// nothing new in the download folder and the package already there untouched, and logs why
// when logging is on.

#include "tests/services/TestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedTcpServer.h"
#include "tests/support/Sha256Hex.h"
#include "updater/services/download/OrvVersionUpdateOperation.h"
#include "updater/services/signature/PackageVerdict.h"
#include "updater/services/tasks/OperationQueue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QObject>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::listDir;
using test::readFile;
using test::ScriptedTcpServer;
using test::sha256Hex;

// Turns the observer's calls into text lines. Comparing the whole list then checks the order of
// the reports and that none came twice; progress calls are left out because their number depends
// on how the data arrives.
class OutcomeRecorder : public QObject, public DownloadObserver {
    Q_OBJECT
  public:
    std::vector<std::string> outcomes;  // "package PATH" and "finish 0|1", in order
    void startTransfer(int) override {}
    void refreshUpdate(int) override {}
    void finishPackage(const QString& path) override {
        outcomes.push_back("package " + path.toStdString());
    }
    void finishDownload(bool ok) override {
        outcomes.push_back(std::string("finish ") + (ok ? "1" : "0"));
    }
};

// Gives each test a package with a known digest, a temporary folder and a way to run one download
// to its end and get back what was reported.
class DownloadFaultTest : public ::testing::Test {
  protected:
    static constexpr std::size_t kPackageSize = 400000;

    // The application object comes first, since the tests wait by running Qt's event loop.
    void SetUp() override {
        test::application();
        ::setenv("no_proxy", "127.0.0.1", 1);
        package_.resize(kPackageSize);
        for (std::size_t i = 0; i < package_.size(); ++i) {
            // i * 131 alone would repeat every 256 bytes. Adding i / 251 makes neighbouring
            // stretches of that length differ, so pieces stored in the wrong order do not go
            // unnoticed.
            package_[i] = char((i * 131 + i / 251) & 0xFF);
        }
    }

    // One download of the package from `address` into `folder`, with its own cache folder
    // unless `cache` names one.
    std::vector<std::string> download(const std::string& address, const fs::path& folder,
                                      const fs::path& cache = {}) {
        // Declared outside the inner block so that it outlives the queue and the operation, which
        // holds a pointer to it.
        OutcomeRecorder recorder;
        {
            OperationQueue queue;
            queue.addOperation(std::make_unique<OrvVersionUpdateOperation>(
                &recorder, address, settings(folder, cache)));
            EXPECT_TRUE(test::processEventsUntil([&] { return queue.operationCount() == 0; }));
        }
        // Delivers reports that may still wait in the event loop before the outcomes are read.
        QCoreApplication::processEvents();
        return recorder.outcomes;
    }

    OrvVersionUpdateOperation::Settings settings(const fs::path& folder, const fs::path& cache) {
        OrvVersionUpdateOperation::Settings settings;
        // The expected size and digest are those of the intact package, whatever the server sends.
        settings.verdict = PackageVerdict(package_.size(), sha256Hex(package_));
        settings.downloadFolder = folder.string();
        // Without a given cache each download gets a numbered folder, "cache/1", then "cache/2"
        // and so on. Partial data left by one broken case therefore cannot be picked up by the
        // next. The counter does not move when a cache is named.
        settings.cacheFolder =
            (cache.empty() ? temp_.path() / "cache" / std::to_string(++downloads_) : cache)
                .string();
        settings.idleTimeout = 10.0;
        return settings;
    }

    // The announced length is a parameter of its own so that a reply can promise more or less than
    // its body holds.
    std::string headers(std::size_t announced) const {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
               std::to_string(announced) + "\r\nConnection: close\r\n\r\n";
    }

    test::TempDir temp_;
    std::string package_;
    int downloads_ = 0;
};

TEST_F(DownloadFaultTest, ABrokenTransferFailsAndKeepsTheEarlierPackage) {
    using End = ScriptedTcpServer::End;
    struct Case {
        const char* what;
        std::string reply;
        End end;
        rlim_t fileSizeLimit;  // 0: none
        const char* reason;
    };
    // 150000 of the 400000 bytes; the 250000 missing ones appear in the libcurl message expected
    // below.
    const std::string head = package_.substr(0, 150000);
    const char* const shortBody =
        "body shorter than announced (libcurl 18: transfer closed with 250000 bytes remaining to "
        "read)";
    // In the row with too long a body, the headers announce just 150000 bytes. The transfer ends
    // there without an error from libcurl, and it is the package's known size that exposes it. The
    // disk row uses a file size limit of 100000 bytes, which the package exceeds, so writing fails
    // without a disk having to be filled.
    const Case cases[] = {
        {"server killed mid-body", headers(package_.size()) + head, End::Kill, 0, shortBody},
        {"connection reset mid-body", headers(package_.size()) + head, End::Reset, 0,
         "connection lost (libcurl 56: Recv failure: *)"},
        {"body shorter than announced", headers(package_.size()) + head, End::Close, 0, shortBody},
        {"body longer than announced", headers(head.size()) + package_, End::Close, 0,
         "wrong size"},
        {"disk full while writing", headers(package_.size()) + package_, End::Close, 100000,
         "disk write failed (EFBIG: File too large)"},
    };
    const fs::path folder = temp_.path() / "downloads";
    fs::create_directories(folder);
    for (const auto& [c, on] : test::casesWithLogging(cases)) {
        test::LogCapture log("orv.download", on);
        // Written anew for each run, and before the limit is set.
        std::ofstream(folder / "pkg.bin", std::ios::binary) << "earlier package";
        ScriptedTcpServer server({{c.reply}}, c.end);
        // Optional, so that the limit can start after the setup and be lifted before the checks
        // rather than at the end of the loop body.
        std::optional<test::FileSizeLimit> limit;
        if (c.fileSizeLimit > 0) {
            limit.emplace(c.fileSizeLimit);
        }
        // The exact list rules out a "package" line and a second "finish".
        EXPECT_EQ(download(server.url("/pkg.bin"), folder), std::vector<std::string>{"finish 0"})
            << c.what;
        limit.reset();
        // A single name also shows that no temporary file was left beside the package.
        EXPECT_EQ(listDir(folder), std::vector<std::string>{"pkg.bin"}) << c.what;
        EXPECT_EQ(readFile(folder / "pkg.bin"), "earlier package") << c.what;
        log.expectReason(on, std::string("download failed: ") + c.reason, c.what);
    }
}

TEST_F(DownloadFaultTest, ADownloadFolderThatCannotTakeThePackageFails) {
    struct Case {
        const char* what;
        fs::path earlier;  // a file that must stay as it was, alone in its folder
        fs::path folder;
        const char* reason;
    };
    const fs::path root = temp_.path() / "targets";
    // Not constant, unlike the other tables, because one row is added only for ordinary users.
    std::vector<Case> cases = {
        {"folder is a file", root / "a" / "pkg.bin", root / "a" / "pkg.bin",
         "no usable folder (ENOTDIR: Not a directory)"},
        {"folder inside a file", root / "b" / "pkg.bin", root / "b" / "pkg.bin" / "downloads",
         "no usable folder (ENOTDIR: Not a directory)"},
    };
    if (::geteuid() != 0) {  // permissions do not hold root back
        cases.push_back({"read-only folder", root / "c" / "pkg.bin", root / "c",
                         "rename failed (EACCES: Permission denied)"});
    }
    for (const auto& [c, on] : test::casesWithLogging(cases)) {
        test::LogCapture log("orv.download", on);
        fs::create_directories(c.earlier.parent_path());
        std::ofstream(c.earlier) << "earlier package";
        // True just for the read-only row; in the other two the download folder is the earlier
        // file itself or a path below it.
        if (c.folder == c.earlier.parent_path()) {
            // Without write permission the folder can still be listed and its file read, but no
            // entry can be added or replaced. This must come after the earlier package is written.
            fs::permissions(c.folder, fs::perms::owner_read | fs::perms::owner_exec);
        }
        // The reply is complete and correct, so the folder is the only cause of failure.
        ScriptedTcpServer server({{headers(package_.size()) + package_}},
                                 ScriptedTcpServer::End::Close);
        EXPECT_EQ(download(server.url("/pkg.bin"), c.folder), std::vector<std::string>{"finish 0"})
            << c.what;
        // Gives the owner full rights again so that the next run can set up its files and the
        // temporary folder can be deleted.
        fs::permissions(c.earlier.parent_path(), fs::perms::owner_all);
        EXPECT_EQ(readFile(c.earlier), "earlier package") << c.what;
        EXPECT_EQ(listDir(c.earlier.parent_path()), std::vector<std::string>{"pkg.bin"}) << c.what;
        log.expectReason(on, std::string("download failed: ") + c.reason, c.what);
    }
}

// A second download started while one runs (a check that offers the update again during a
// download, and a second press) would write into the same partial file: it fails at once and the
// first one stores its package intact. Once the first has reported, downloads start again.
TEST_F(DownloadFaultTest, ADownloadWhileAnotherRunsFailsAndLeavesTheRunningOneIntact) {
    using namespace std::chrono_literals;
    const fs::path folder = temp_.path() / "downloads";
    // Both downloads must name the same cache folder, or they would not get in each other's way.
    const fs::path cache = temp_.path() / "shared-cache";
    const std::string half = package_.substr(0, package_.size() / 2);
    // The first half is sent at once and the rest after two seconds. That pause is the time in
    // which the second download has to start and fail.
    ScriptedTcpServer slow({{headers(package_.size()) + half}, {package_.substr(half.size()), 2s}},
                           ScriptedTcpServer::End::Close);
    // Offers a complete package, so the second download would succeed if nothing held it back.
    ScriptedTcpServer second({{headers(package_.size()) + package_}},
                             ScriptedTcpServer::End::Close);
    // The recorders come before the queue so that they are still there while its operations
    // report.
    OutcomeRecorder first;
    OutcomeRecorder other;
    test::LogCapture log("orv.download", true);
    {
        OperationQueue queue;
        queue.addOperation(std::make_unique<OrvVersionUpdateOperation>(&first, slow.url("/pkg.bin"),
                                                                       settings(folder, cache)));
        // The first download holds the cache folder before its partial file exists.
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return fs::is_directory(cache) && !listDir(cache).empty(); }));
        queue.addOperation(std::make_unique<OrvVersionUpdateOperation>(
            &other, second.url("/pkg.bin"), settings(folder, cache)));
        EXPECT_TRUE(test::processEventsUntil([&] { return !other.outcomes.empty(); }));
        // Tells a refusal at once from a download that waited for its turn and failed afterwards.
        EXPECT_TRUE(first.outcomes.empty())
            << "the second download must fail before the first ends";
        EXPECT_TRUE(test::processEventsUntil([&] { return queue.operationCount() == 0; }));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(other.outcomes, std::vector<std::string>{"finish 0"});
    EXPECT_EQ(first.outcomes,
              (std::vector<std::string>{"package " + (folder / "pkg.bin").string(), "finish 1"}));
    EXPECT_EQ(readFile(folder / "pkg.bin"), package_);
    log.expectReason(true, "download failed: another download is running", "second download");

    // Empties the folder for a third download with the same cache, which succeeds only if the
    // first one has given the cache up.
    fs::remove(folder / "pkg.bin");
    ScriptedTcpServer again({{headers(package_.size()) + package_}}, ScriptedTcpServer::End::Close);
    EXPECT_EQ(download(again.url("/pkg.bin"), folder, cache),
              (std::vector<std::string>{"package " + (folder / "pkg.bin").string(), "finish 1"}));
}

// Run by the `services_download_on_small_mounts` test (root only), which mounts a small tmpfs at
// ORV_TEST_SMALL_DISK and a read-only one holding "pkg.bin" at ORV_TEST_READ_ONLY_DIR.
TEST_F(DownloadFaultTest, OnSmallMountsAFullDiskOrReadOnlyFolderFailsAndKeepsTheEarlierPackage) {
    const char* small = std::getenv("ORV_TEST_SMALL_DISK");
    const char* readOnly = std::getenv("ORV_TEST_READ_ONLY_DIR");
    // Both mounts are needed; with either variable unset the test is skipped, not failed.
    if (small == nullptr || readOnly == nullptr) {
        GTEST_SKIP() << "runs in services_download_on_small_mounts";
    }
    struct Case {
        const char* what;
        fs::path folder;  // holds the earlier "pkg.bin" and must keep only it
        fs::path cache;
        const char* reason;
    };
    // The small disk has to have room for the few bytes of the earlier package but not for the
    // 400000 of the new one. The last row expects the download itself to succeed and storing the
    // package to fail.
    const Case cases[] = {
        // The cache is on another file system: the verified package is copied, and the copy fails.
        {"download folder on a full disk", fs::path(small) / "downloads", temp_.path() / "cache",
         "rename failed (ENOSPC: No space left on device)"},
        {"partial data on a full disk", temp_.path() / "downloads", fs::path(small) / "cache",
         "disk write failed (ENOSPC: No space left on device)"},
        {"read-only download folder", readOnly, temp_.path() / "cache",
         "rename failed (EROFS: Read-only file system)"},
    };
    for (const auto& [c, on] : test::casesWithLogging(cases)) {
        test::LogCapture log("orv.download", on);
        // The read-only mount cannot be written here, so the "pkg.bin" it brings along must
        // already contain exactly "earlier package" for the check below to pass.
        if (c.folder != readOnly) {
            fs::create_directories(c.folder);
            std::ofstream(c.folder / "pkg.bin", std::ios::binary) << "earlier package";
        }
        // These cache folders are named, not numbered, so leftovers of the run before must go. On
        // the small disk this also gives back their space.
        fs::remove_all(c.cache);
        ScriptedTcpServer server({{headers(package_.size()) + package_}},
                                 ScriptedTcpServer::End::Close);
        EXPECT_EQ(download(server.url("/pkg.bin"), c.folder, c.cache),
                  std::vector<std::string>{"finish 0"})
            << c.what;
        EXPECT_EQ(listDir(c.folder), std::vector<std::string>{"pkg.bin"}) << c.what;
        EXPECT_EQ(readFile(c.folder / "pkg.bin"), "earlier package") << c.what;
        log.expectReason(on, std::string("download failed: ") + c.reason, c.what);
    }
}

}  // namespace
}  // namespace orv

#include "DownloadFaultTest.moc"
