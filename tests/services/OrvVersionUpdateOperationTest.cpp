#include "updater/services/download/OrvVersionUpdateOperation.h"

#include "tests/services/TestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScriptedTcpServer.h"
#include "tests/support/SecondUser.h"
#include "tests/support/Sha256Hex.h"
#include "tools/update_service_simulator/PackageRoutes.h"
#include "updater/services/digest/DigestCheckpoint.h"
#include "updater/services/digest/ResumableSha256.h"
#include "updater/services/tasks/OperationQueue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QObject>
#include <QString>

#include <cctype>
#include <climits>
#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::listDir;
using test::readFile;
using test::sha256Hex;

// Records every report, in order, as text: "refresh N", "package PATH", "finish 0|1".
class DownloadRecorder : public QObject, public DownloadObserver {
    Q_OBJECT
  public:
    std::vector<std::string> events;
    std::vector<int> percentages;
    std::vector<int> kept;  // startTransfer's percentages
    bool finished = false;
    std::function<void()> onRefresh;

    void refreshUpdate(int percentage) override {
        events.push_back("refresh " + std::to_string(percentage));
        percentages.push_back(percentage);
        if (onRefresh) {
            onRefresh();
        }
    }
    void startTransfer(int percentage) override { kept.push_back(percentage); }
    void finishPackage(const QString& path) override {
        events.push_back("package " + path.toStdString());
    }
    void finishDownload(bool ok) override {
        events.push_back(std::string("finish ") + (ok ? "1" : "0"));
        finished = true;
    }
};

// Takes only the outcome.
class FinishOnlyObserver : public QObject, public DownloadObserver {
    Q_OBJECT
  public:
    std::vector<bool> results;
    void startTransfer(int) override {}
    void refreshUpdate(int) override {}
    void finishPackage(const QString&) override {}
    void finishDownload(bool ok) override { results.push_back(ok); }
};

void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string patternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = char((i * 131 + i / 251) & 0xFF);
    }
    return bytes;
}

class DownloadTest : public ::testing::Test {
  protected:
    static constexpr std::size_t kPackageSize = 300000;

    void SetUp() override {
        test::application();
        ::setenv("no_proxy", "127.0.0.1", 1);  // a proxy from the environment must not interfere
        packages_ = temp_.path() / "packages";
        downloads_ = temp_.path() / "downloads";
        cache_ = temp_.path() / "cache" / "OrvBrowser";
        fs::create_directories(packages_);
        fs::create_directories(downloads_);
        package_ = patternBytes(kPackageSize);
        writeFile(packages_ / "pkg.bin", package_);
        writeFile(packages_ / "empty.bin", "");
        sim::addPackageRoutes(server_.server(), packages_.string(), &traffic_);
        ASSERT_TRUE(server_.start());
    }

    std::string url(const std::string& path) const { return server_.url(path); }

    // A download into downloads_ that expects `content`.
    OrvVersionUpdateOperation::Settings expecting(const std::string& content) const {
        OrvVersionUpdateOperation::Settings settings;
        settings.verdict = PackageVerdict(content.size(), sha256Hex(content));
        settings.downloadFolder = downloads_.string();
        settings.cacheFolder = cache_.string();
        settings.idleTimeout = 10.0;
        return settings;
    }
    OrvVersionUpdateOperation::Settings expectingPackage() const { return expecting(package_); }

    // Runs one download to its end and drains the reports still queued afterwards.
    void download(ReportTarget<DownloadObserver> observer, const std::string& address,
                  OrvVersionUpdateOperation::Settings settings) {
        OperationQueue queue;
        queue.addOperation(
            std::make_unique<OrvVersionUpdateOperation>(observer, address, std::move(settings)));
        ASSERT_TRUE(test::processEventsUntil([&] { return queue.operationCount() == 0; }));
        QCoreApplication::processEvents();
    }
    void download(ReportTarget<DownloadObserver> observer, const std::string& address) {
        download(observer, address, expectingPackage());
    }

    test::TempDir temp_;
    fs::path packages_;
    fs::path downloads_;
    fs::path cache_;
    std::string package_;
    sim::PackageTraffic traffic_;
    test::LoopbackHttpServer server_;
};

TEST(DownloadPercentage, SinglePrecisionTruncatedAndUnclamped) {
    struct Case {
        std::int64_t received;
        std::int64_t length;
        int expected;
    };
    const Case cases[] = {
        {0, 100, 0},       {29, 100, 29},
        {57, 100, 57},     {2, 3, 66},
        {100, 100, 100},   {150, 100, 150},
        {7, 0, 0},         {0, 0, 0},
        {5000, -1, 0},     {1LL << 40, 1, INT_MAX},
        {1, 1LL << 40, 0}, {(1LL << 30) - 1, 1LL << 30, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrvVersionUpdateOperation::percentage(c.received, c.length), c.expected)
            << c.received << " of " << c.length;
    }
}

TEST_F(DownloadTest, StoresPackageAndReportsInOrder) {
    const fs::path folder = downloads_ / "not" / "yet";  // created when missing
    DownloadRecorder recorder;
    auto settings = expectingPackage();
    settings.downloadFolder = folder.string();
    download(&recorder, url("/packages/pkg.bin"), settings);

    ASSERT_GE(recorder.events.size(), 4u);
    EXPECT_EQ(recorder.events.front(), "refresh 0");
    const std::size_t n = recorder.events.size();
    EXPECT_EQ(recorder.events[n - 3], "refresh 100");
    EXPECT_EQ(recorder.events[n - 2], "package " + (folder / "pkg.bin").string());
    EXPECT_EQ(recorder.events[n - 1], "finish 1");
    EXPECT_TRUE(std::is_sorted(recorder.percentages.begin(), recorder.percentages.end()));
    EXPECT_EQ(readFile(folder / "pkg.bin"), package_);
    EXPECT_EQ(listDir(folder), std::vector<std::string>{"pkg.bin"});
    EXPECT_TRUE(listDir(cache_).empty()) << "the partial file is the package now";
    EXPECT_EQ(fs::status(cache_).permissions() & fs::perms::all, fs::perms::owner_all);
}

// Far more blocks than percentages (at least 128 of the largest a receive hands over): the window
// hears of each percentage once, and again only when a block comes in a later second (its line
// shows the time).
TEST_F(DownloadTest, ReportsOnlyWhatChangesTheWindow) {
    const std::string big = patternBytes(64 << 20);
    writeFile(packages_ / "big.bin", big);
    DownloadRecorder recorder;
    const auto started = std::chrono::steady_clock::now();
    download(&recorder, url("/packages/big.bin"), expecting(big));
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
            .count();

    ASSERT_EQ(recorder.events.back(), "finish 1");
    ASSERT_GE(recorder.percentages.size(), 2u);
    EXPECT_EQ(recorder.percentages.front(), 0);
    EXPECT_EQ(recorder.percentages.back(), 100);
    EXPECT_TRUE(std::is_sorted(recorder.percentages.begin(), recorder.percentages.end()));
    // The response's report, one per percentage from 1 to 100, one per second the clock turned.
    EXPECT_LE(recorder.percentages.size(), std::size_t(1 + 100 + seconds + 1));
}

TEST_F(DownloadTest, UnknownLengthReportsProgressAgainstTheRecordedSize) {
    DownloadRecorder recorder;
    download(&recorder, url("/packages/pkg.bin?nolength=1"));

    // The blocks between may reach the observer as their newest value only.
    ASSERT_GE(recorder.percentages.size(), 2u);
    EXPECT_EQ(recorder.percentages.front(), 0);
    EXPECT_EQ(recorder.percentages.back(), 100);
    EXPECT_TRUE(std::is_sorted(recorder.percentages.begin(), recorder.percentages.end()));
    EXPECT_EQ(recorder.events.back(), "finish 1");
    EXPECT_EQ(readFile(downloads_ / "pkg.bin"), package_);
}

TEST_F(DownloadTest, NeitherLengthNorRecordedSizeReportsUnknownProgress) {
    DownloadRecorder recorder;
    auto settings = expectingPackage();
    settings.verdict = PackageVerdict(0, sha256Hex(package_));
    download(&recorder, url("/packages/pkg.bin?nolength=1"), settings);

    ASSERT_FALSE(recorder.percentages.empty());
    for (int percentage : recorder.percentages) {
        EXPECT_EQ(percentage, OrvVersionUpdateOperation::kUnknownProgress);
    }
    // The record's size of 0 does not describe the package, so it fails verification.
    EXPECT_EQ(recorder.events.back(), "finish 0");
    EXPECT_TRUE(listDir(downloads_).empty());
}

TEST_F(DownloadTest, EmptyPackageIsStored) {
    DownloadRecorder recorder;
    download(&recorder, url("/packages/empty.bin"), expecting(""));

    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{
                  "refresh 0", "package " + (downloads_ / "empty.bin").string(), "finish 1"}));
    EXPECT_TRUE(fs::exists(downloads_ / "empty.bin"));
}

TEST_F(DownloadTest, FollowsRedirectChainAndNamesFileAfterFinalAddress) {
    DownloadRecorder recorder;
    download(&recorder, url("/redirect/3/packages/pkg.bin"));

    EXPECT_EQ(recorder.events.front(), "refresh 0");
    EXPECT_EQ(recorder.events.back(), "finish 1");
    EXPECT_EQ(std::count(recorder.percentages.begin(), recorder.percentages.end(), 100), 1);
    EXPECT_EQ(readFile(downloads_ / "pkg.bin"), package_);
    EXPECT_EQ(listDir(downloads_), std::vector<std::string>{"pkg.bin"});
}

// Only the offer's own name may already hold the package (an earlier copy): that file is
// replaced. A name the response chose replaces nothing of the user's; neither does a link or a
// numbered name: the package takes the next free name.
TEST_F(DownloadTest, OnlyAnEarlierCopyAtTheOffersNameIsReplaced) {
    struct Case {
        const char* label;
        std::string offered;  // the offer's "File"; empty: none
        std::function<void()> prepare;
        std::string stored;
        std::vector<std::string> left;  // everything in the download folder afterwards
    };
    const Case cases[] = {
        {"earlier copy at the offer's name",
         "pkg.bin",
         [&] { writeFile(downloads_ / "pkg.bin", "old package"); },
         "pkg.bin",
         {"pkg.bin"}},
        {"the user's file at the response's name",
         "",
         [&] { writeFile(downloads_ / "pkg.bin", "my file"); },
         "pkg (2).bin",
         {"pkg (2).bin", "pkg.bin"}},
        {"a link at the offer's name",
         "OrvBrowser-2.2.pkg",
         [&] {
             writeFile(downloads_ / "target", "my file");
             fs::create_symlink("target", downloads_ / "OrvBrowser-2.2.pkg");
         },
         "OrvBrowser-2.2 (2).pkg",
         {"OrvBrowser-2.2 (2).pkg", "OrvBrowser-2.2.pkg", "target"}},
        {"a folder at the offer's name, a file at the next",
         "pkg.bin",
         [&] {
             fs::create_directories(downloads_ / "pkg.bin");
             writeFile(downloads_ / "pkg (2).bin", "my file");
         },
         "pkg (3).bin",
         {"pkg (2).bin", "pkg (3).bin", "pkg.bin"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(downloads_);
        fs::create_directories(downloads_);
        c.prepare();
        std::map<std::string, std::string> before;
        for (const std::string& name : listDir(downloads_)) {
            if (fs::is_regular_file(downloads_ / name)) {
                before[name] = readFile(downloads_ / name);
            }
        }
        DownloadRecorder recorder;
        auto settings = expectingPackage();
        settings.fileName = c.offered;
        download(&recorder, url("/packages/pkg.bin"), settings);

        ASSERT_EQ(recorder.events.back(), "finish 1") << c.label;
        EXPECT_EQ(recorder.events[recorder.events.size() - 2],
                  "package " + (downloads_ / c.stored).string())
            << c.label;
        EXPECT_EQ(readFile(downloads_ / c.stored), package_) << c.label;
        EXPECT_EQ(listDir(downloads_), c.left) << c.label;
        for (const auto& [name, content] : before) {
            if (name != c.stored) {
                EXPECT_EQ(readFile(downloads_ / name), content) << c.label << ": " << name;
            }
        }
    }
}

// The offer names the package, not the mirror: a response that suggests the name of a file of
// the user's leaves that file alone, and the package is stored under the offer's name, made safe.
TEST_F(DownloadTest, TheOfferNamesThePackageNotTheMirror) {
    const std::string thesis = "attachment%3B%20filename%3D%22thesis-final.pdf%22";
    struct Case {
        std::string offered;
        std::string query;
        std::string stored;
    };
    const Case cases[] = {
        {"OrvBrowser-2.2.pkg", "?disposition=" + thesis, "OrvBrowser-2.2.pkg"},
        {"OrvBrowser-2.2.pkg", "", "OrvBrowser-2.2.pkg"},  // the address names pkg.bin
        {"../../escape.pkg", "?disposition=" + thesis, "escape.pkg"},
        {"/etc/passwd", "", "passwd"},
        // Without a name in the offer the response names it, but replaces nothing.
        {"", "?disposition=" + thesis, "thesis-final (2).pdf"},
    };
    for (const Case& c : cases) {
        const fs::path folder = temp_.path() / "d" / "downloads";
        fs::remove_all(temp_.path() / "d");
        fs::create_directories(folder);
        writeFile(folder / "thesis-final.pdf", "my thesis");
        DownloadRecorder recorder;
        auto settings = expectingPackage();
        settings.fileName = c.offered;
        settings.downloadFolder = folder.string();
        download(&recorder, url("/packages/pkg.bin" + c.query), settings);

        ASSERT_EQ(recorder.events.back(), "finish 1") << c.offered << c.query;
        EXPECT_EQ(recorder.events[recorder.events.size() - 2],
                  "package " + (folder / c.stored).string());
        EXPECT_EQ(readFile(folder / "thesis-final.pdf"), "my thesis") << c.offered << c.query;
        EXPECT_EQ(readFile(folder / c.stored), package_) << c.offered << c.query;
        EXPECT_EQ(listDir(folder).size(), 2u) << c.offered << c.query;
        EXPECT_EQ(listDir(temp_.path() / "d"), std::vector<std::string>{"downloads"});
    }
}

TEST_F(DownloadTest, HostileSuggestedNameStaysInDownloadFolder) {
    struct Case {
        std::string disposition;  // URL-encoded query value
        std::string stored;
    };
    const Case cases[] = {
        {"attachment%3B%20filename%3D%22..%2F..%2Fescape.bin%22", "escape.bin"},
        {"attachment%3B%20filename%3D..", "package"},
        {"attachment%3B%20filename*%3DUTF-8''..%252F..%252Fdeep.bin", "deep.bin"},
        {"attachment%3B%20filename%3D%22%2Fetc%2Fpasswd%22", "passwd"},
    };
    for (const auto& c : cases) {
        const fs::path folder = temp_.path() / "d" / "downloads";
        fs::remove_all(temp_.path() / "d");
        DownloadRecorder recorder;
        auto settings = expectingPackage();
        settings.downloadFolder = folder.string();
        download(&recorder, url("/packages/pkg.bin?disposition=" + c.disposition), settings);

        EXPECT_EQ(recorder.events.back(), "finish 1") << c.disposition;
        EXPECT_EQ(listDir(folder), std::vector<std::string>{c.stored}) << c.disposition;
        EXPECT_EQ(listDir(temp_.path() / "d"), std::vector<std::string>{"downloads"});
    }
}

// Every failure: one report, finishDownload(false), after at most progress reports, for the
// reason it logs; the file already in the folder is untouched and nothing else is left there.
TEST_F(DownloadTest, FailuresReportOnceAndKeepExistingFile) {
    struct Case {
        const char* label;
        std::string address;
        double idleTimeout;
        const char* reason;
    };
    const char* const shortBody =
        "body shorter than announced (libcurl 18: transfer closed with 200000 bytes remaining to "
        "read)";
    const Case cases[] = {
        {"missing package", url("/packages/absent.bin"), 10.0, "HTTP status 404"},
        {"not found status", url("/packages/pkg.bin?status=404"), 10.0, "HTTP status 404"},
        {"server error", url("/packages/pkg.bin?status=500"), 10.0, "HTTP status 500"},
        {"dropped mid-body", url("/packages/pkg.bin?drop=100000"), 10.0, shortBody},
        {"dropped without length", url("/packages/pkg.bin?nolength=1&drop=100000"), 10.0,
         "body shorter than announced (libcurl 18: transfer closed with outstanding read data "
         "remaining)"},
        {"stalled past idle time-out", url("/packages/pkg.bin?stall=70000&stallms=1200"), 0.3,
         "timed out"},
        {"too many redirects", url("/redirect/12/packages/pkg.bin"), 10.0,
         "redirect refused (libcurl 47: Maximum (10) redirects followed)"},
        {"redirect to file", url("/packages/pkg.bin?location=file%3A%2F%2F%2Fetc%2Fpasswd"), 10.0,
         "redirect refused (libcurl 1: Protocol \"file\" not supported or disabled in libcurl)"},
        {"redirect to ftp", url("/packages/pkg.bin?location=ftp%3A%2F%2F127.0.0.1%2Fpkg.bin"), 10.0,
         "redirect refused (libcurl 1: Protocol \"ftp\" not supported or disabled in libcurl)"},
        {"empty address", "", 10.0, "bad address"},
        {"file address", "file:///etc/hostname", 10.0, "bad address"},
        {"nothing listening", "http://127.0.0.1:1/pkg.bin", 10.0,
         "connection refused (libcurl 7: Failed to connect to 127.0.0.1 port 1 after * ms: "
         "Couldn't connect to server)"},
    };
    for (const auto& c : cases) {
        writeFile(downloads_ / "pkg.bin", "old package");
        test::LogCapture log("orv.download", true);
        DownloadRecorder recorder;
        auto settings = expectingPackage();
        settings.idleTimeout = c.idleTimeout;
        download(&recorder, c.address, settings);

        ASSERT_FALSE(recorder.events.empty()) << c.label;
        EXPECT_EQ(recorder.events.back(), "finish 0") << c.label;
        EXPECT_EQ(std::count_if(recorder.events.begin(), recorder.events.end(),
                                [](const std::string& e) { return e.rfind("refresh", 0) != 0; }),
                  1)
            << c.label;
        log.expectReason(true, std::string("download failed: ") + c.reason, c.label);
        EXPECT_EQ(readFile(downloads_ / "pkg.bin"), "old package") << c.label;
        EXPECT_EQ(listDir(downloads_), std::vector<std::string>{"pkg.bin"}) << c.label;
    }
}

TEST_F(DownloadTest, ErrorStatusWritesNothingAndReportsNoProgress) {
    DownloadRecorder recorder;
    download(&recorder, url("/packages/pkg.bin?status=403"));

    EXPECT_EQ(recorder.events, std::vector<std::string>{"finish 0"});
    EXPECT_TRUE(listDir(downloads_).empty());
    EXPECT_TRUE(listDir(cache_).empty()) << "nothing to resume is kept";
}

TEST_F(DownloadTest, WriteErrorFailsAndRemovesTemporaryFile) {
    const std::string big = patternBytes(3 << 20);
    writeFile(packages_ / "big.bin", big);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 512 * 1024;  // writes beyond this fail with EFBIG, like a full disk
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    DownloadRecorder recorder;
    download(&recorder, url("/packages/big.bin"));

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.back(), "finish 0");
    EXPECT_TRUE(listDir(downloads_).empty());
}

TEST_F(DownloadTest, ObserverIgnoringProgressStillGetsOutcome) {
    FinishOnlyObserver observer;
    download(&observer, url("/packages/pkg.bin"));
    EXPECT_EQ(observer.results, std::vector<bool>{true});
    EXPECT_EQ(readFile(downloads_ / "pkg.bin"), package_);

    download(nullptr, url("/redirect/1/packages/empty.bin"), expecting(""));
    EXPECT_TRUE(fs::exists(downloads_ / "empty.bin"));
}

TEST_F(DownloadTest, ChunkTrailersStartNoNewResponse) {
    test::ScriptedTcpServer canned(
        {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Check\r\n"
          "Connection: close\r\n\r\n5\r\nhello\r\n0\r\nX-Check: 1\r\n\r\n"}},
        test::ScriptedTcpServer::End::Close);
    DownloadRecorder recorder;
    download(&recorder, canned.url("/trailer.bin"), expecting("hello"));

    EXPECT_EQ(
        recorder.events,
        (std::vector<std::string>{"refresh 0", "refresh 100",
                                  "package " + (downloads_ / "trailer.bin").string(), "finish 1"}));
    EXPECT_EQ(readFile(downloads_ / "trailer.bin"), "hello");
}

TEST_F(DownloadTest, QuittingMidTransferLeavesNoPartialFileAndReportsNothingMore) {
    writeFile(downloads_ / "pkg.bin", "old package");
    DownloadRecorder recorder;
    std::size_t eventsAtQuit = 0;
    {
        OperationQueue queue;
        auto settings = expectingPackage();
        settings.idleTimeout = 60.0;
        queue.addOperation(std::make_unique<OrvVersionUpdateOperation>(
            &recorder, url("/packages/pkg.bin?stall=100000&stallms=2000"), std::move(settings)));
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return !recorder.percentages.empty() && recorder.percentages.back() > 0; }));
        eventsAtQuit = recorder.events.size();
        // ~OperationQueue cancels; the stalled transfer must end without waiting for the server.
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.events.size(), eventsAtQuit);
    EXPECT_FALSE(recorder.finished);
    EXPECT_EQ(listDir(downloads_), std::vector<std::string>{"pkg.bin"});
    EXPECT_EQ(readFile(downloads_ / "pkg.bin"), "old package");
}

// A package that fails its verdict is never moved into the download folder: a file of that name
// stays as it was, nothing else appears there, and the partial data is dropped.
TEST_F(DownloadTest, RejectedPackageLeavesDownloadFolderUntouched) {
    const std::string half = std::to_string(kPackageSize / 2);
    struct Case {
        const char* label;
        std::string query;
        std::uint64_t size;
        std::string hash;
        const char* reason;
    };
    const std::string hash = sha256Hex(package_);
    const Case cases[] = {
        {"short body", "?nolength=close&drop=" + half, kPackageSize, hash, "wrong size"},
        {"wrong digest", "", kPackageSize, sha256Hex(package_ + "x"), "digest mismatch"},
        {"wrong size", "", kPackageSize + 1, hash, "wrong size"},
        {"no hash", "", kPackageSize, "", "digest mismatch"},
        {"204", "?status=204", kPackageSize, hash, "wrong size"},
    };
    for (const auto& c : cases) {
        for (const bool existing : {false, true}) {
            test::LogCapture log("orv.download", !existing);  // on, then off
            fs::remove_all(downloads_);
            fs::create_directories(downloads_);
            if (existing) {
                writeFile(downloads_ / "pkg.bin", "old package");
            }
            auto settings = expectingPackage();
            settings.verdict = PackageVerdict(c.size, c.hash);
            DownloadRecorder recorder;
            download(&recorder, url("/packages/pkg.bin" + c.query), settings);

            ASSERT_FALSE(recorder.events.empty()) << c.label;
            EXPECT_EQ(recorder.events.back(), "finish 0") << c.label;
            EXPECT_EQ(
                std::count_if(recorder.events.begin(), recorder.events.end(),
                              [](const std::string& e) { return e.rfind("package", 0) == 0; }),
                0)
                << c.label;
            if (existing) {
                EXPECT_EQ(readFile(downloads_ / "pkg.bin"), "old package") << c.label;
                EXPECT_EQ(listDir(downloads_), std::vector<std::string>{"pkg.bin"}) << c.label;
            } else {
                EXPECT_TRUE(listDir(downloads_).empty()) << c.label;
            }
            EXPECT_TRUE(listDir(cache_).empty()) << c.label;
            log.expectReason(!existing, std::string("download failed: ") + c.reason, c.label);
        }
    }
}

// Transfers that fail before a package is there log their reason (when logging is on).
TEST_F(DownloadTest, EachTransferFailureLogsItsReasonOnlyWhenLoggingIsOn) {
    struct Case {
        const char* label;
        std::string address;
        double idleTimeout;
        const char* reason;
    };
    const Case cases[] = {
        {"not found", url("/packages/absent.bin"), 10.0, "HTTP status 404"},
        {"server error", url("/packages/pkg.bin?status=500"), 10.0, "HTTP status 500"},
        {"dropped", url("/packages/pkg.bin?drop=100000"), 10.0,
         "body shorter than announced (libcurl 18: transfer closed with 200000 bytes remaining to "
         "read)"},
        {"nothing listening", "http://127.0.0.1:1/pkg.bin", 10.0,
         "connection refused (libcurl 7: Failed to connect to 127.0.0.1 port 1 after * ms: "
         "Couldn't connect to server)"},
        {"stalled", url("/packages/pkg.bin?stall=70000&stallms=1200"), 0.3, "timed out"},
        {"too many redirects", url("/redirect/12/packages/pkg.bin"), 10.0,
         "redirect refused (libcurl 47: Maximum (10) redirects followed)"},
        {"redirect to ftp", url("/packages/pkg.bin?location=ftp%3A%2F%2F127.0.0.1%2Fpkg.bin"), 10.0,
         "redirect refused (libcurl 1: Protocol \"ftp\" not supported or disabled in libcurl)"},
        {"file address", "file:///etc/hostname", 10.0, "bad address"},
    };
    for (const auto& [c, on] : test::casesWithLogging(cases)) {
        test::LogCapture log("orv.download", on);
        fs::remove_all(cache_);  // no case continues the bytes an earlier one kept
        auto settings = expectingPackage();
        settings.idleTimeout = c.idleTimeout;
        DownloadRecorder recorder;
        download(&recorder, c.address, settings);
        ASSERT_FALSE(recorder.events.empty()) << c.label;
        ASSERT_EQ(recorder.events.back(), "finish 0") << c.label;
        log.expectReason(on, std::string("download failed: ") + c.reason, c.label);
    }
}

TEST_F(DownloadTest, SuccessLogsNothing) {
    test::LogCapture log("orv.download", true);
    DownloadRecorder recorder;
    download(&recorder, url("/packages/pkg.bin"));
    ASSERT_EQ(recorder.events.back(), "finish 1");
    EXPECT_TRUE(log.take().empty());
}

// A transfer dropped half way keeps its bytes in the cache; the next attempt at the same
// package (even from another address) asks only for the rest, as long as the server can tell
// that its file is still the one those bytes came from.
TEST_F(DownloadTest, DroppedTransferResumesWhereItStopped) {
    struct Case {
        const char* validator;
        bool resumes;
    };
    const Case cases[] = {{"both", true}, {"etag", true}, {"date", true}, {"none", false}};
    const std::uint64_t half = kPackageSize / 2;
    for (const auto& c : cases) {
        fs::remove_all(cache_);
        fs::remove_all(downloads_);
        const std::string query = std::string("?validator=") + c.validator;
        DownloadRecorder dropped;
        download(&dropped, url("/packages/pkg.bin" + query + "&drop=" + std::to_string(half)));
        ASSERT_EQ(dropped.events.back(), "finish 0") << c.validator;
        EXPECT_TRUE(listDir(downloads_).empty()) << c.validator;

        traffic_.bodyBytes = 0;
        traffic_.rangeResponses = 0;
        traffic_.fullResponses = 0;
        DownloadRecorder resumed;
        download(&resumed, url("/packages/pkg.bin" + query));
        EXPECT_EQ(resumed.events.back(), "finish 1") << c.validator;
        EXPECT_EQ(readFile(downloads_ / "pkg.bin"), package_) << c.validator;
        EXPECT_EQ(traffic_.rangeResponses, c.resumes ? 1 : 0) << c.validator;
        EXPECT_EQ(traffic_.bodyBytes, c.resumes ? kPackageSize - half : kPackageSize)
            << c.validator;
        if (c.resumes) {
            // Progress continues from the kept half instead of starting at 0, and the window
            // is told that half came before this transfer.
            EXPECT_EQ(resumed.percentages.front(), 50) << c.validator;
        }
        EXPECT_EQ(dropped.kept, std::vector<int>{0}) << c.validator;
        EXPECT_EQ(resumed.kept, std::vector<int>{c.resumes ? 50 : 0}) << c.validator;
        EXPECT_TRUE(listDir(cache_).empty()) << c.validator;
    }
}

// A dropped transfer keeps its digest's state beside its bytes (cut at a length that is not whole
// 64-byte blocks here). A state that no longer belongs to the kept bytes as they are is not used:
// they are read again and the verdict stays right, failing only when the bytes are spoiled.
TEST_F(DownloadTest, ResumedDigestUsesOnlyAStateOfTheKeptBytesAsTheyAre) {
    const std::uint64_t half = kPackageSize / 2;
    struct Case {
        const char* label;
        std::function<void(const fs::path& part, const fs::path& state)> change;
        bool succeeds;
    };
    const Case cases[] = {
        {"kept as they were", [](const fs::path&, const fs::path&) {}, true},
        {"state cut short",
         [](const fs::path&, const fs::path& state) { fs::resize_file(state, 40); }, true},
        {"state damaged",
         [](const fs::path&, const fs::path& state) {
             std::string bytes = readFile(state);
             bytes[70] = char(bytes[70] ^ 1);
             writeFile(state, bytes);
         },
         true},
        {"data of another length",
         [this, half](const fs::path& part, const fs::path&) {
             std::ofstream(part, std::ios::binary | std::ios::app) << package_.substr(half, 64);
         },
         true},
        {"data in another file",
         [](const fs::path& part, const fs::path&) {
             fs::copy_file(part, part.string() + ".copy");
             fs::rename(part.string() + ".copy", part);
         },
         true},
        {"data spoiled",
         [half](const fs::path& part, const fs::path&) {
             const auto modified = fs::last_write_time(part);
             writeFile(part, std::string(half, 'X'));
             fs::last_write_time(part, modified + std::chrono::seconds(5));
         },
         false},
    };
    for (const auto& c : cases) {
        fs::remove_all(cache_);
        fs::remove_all(downloads_);
        DownloadRecorder dropped;
        download(&dropped, url("/packages/pkg.bin?drop=" + std::to_string(half)));
        ASSERT_EQ(dropped.events.back(), "finish 0") << c.label;
        const auto kept = listDir(cache_);
        ASSERT_EQ(kept.size(), 3u) << c.label;
        ASSERT_EQ(fs::path(kept[1]).extension(), ".sha256") << c.label;
        c.change(cache_ / kept[0], cache_ / kept[1]);

        DownloadRecorder resumed;
        download(&resumed, url("/packages/pkg.bin"));
        EXPECT_EQ(resumed.events.back(), c.succeeds ? "finish 1" : "finish 0") << c.label;
        if (c.succeeds) {
            EXPECT_EQ(readFile(downloads_ / "pkg.bin"), package_) << c.label;
        }
        EXPECT_TRUE(listDir(cache_).empty()) << c.label;
    }
}

// When the kept bytes cannot be continued, the server's whole body replaces them. The kept bytes
// are spoiled here, so a download that appended to them would fail its verdict.
TEST_F(DownloadTest, ChangedFileOrServerWithoutRangesStartsOver) {
    const std::uint64_t half = kPackageSize / 2;
    struct Case {
        const char* label;
        bool touchFile;
        std::string query;
    };
    const Case cases[] = {
        {"validator changed", true, ""},
        {"ranges not supported", false, "?norange=1"},
    };
    for (const auto& c : cases) {
        fs::remove_all(cache_);
        fs::remove_all(downloads_);
        DownloadRecorder dropped;
        download(&dropped, url("/packages/pkg.bin?drop=" + std::to_string(half)));
        ASSERT_EQ(dropped.events.back(), "finish 0");
        const auto parts = listDir(cache_);
        const auto part = std::find_if(parts.begin(), parts.end(), [](const std::string& name) {
            return name.size() > 5 && name.substr(name.size() - 5) == ".part";
        });
        ASSERT_NE(part, parts.end());
        ASSERT_EQ(fs::file_size(cache_ / *part), half);
        writeFile(cache_ / *part, std::string(half, 'X'));
        if (c.touchFile) {
            fs::last_write_time(packages_ / "pkg.bin", fs::last_write_time(packages_ / "pkg.bin") +
                                                           std::chrono::seconds(5));
        }

        traffic_.bodyBytes = 0;
        traffic_.rangeResponses = 0;
        DownloadRecorder restarted;
        download(&restarted, url("/packages/pkg.bin" + c.query));
        EXPECT_EQ(restarted.events.back(), "finish 1") << c.label;
        EXPECT_EQ(readFile(downloads_ / "pkg.bin"), package_) << c.label;
        EXPECT_EQ(traffic_.rangeResponses, 0) << c.label;
        EXPECT_EQ(traffic_.bodyBytes, kPackageSize) << c.label;
        EXPECT_EQ(restarted.percentages.front(), 0) << c.label;
    }
}

// Kept bytes reaching past the server's file (416) are useless: the download starts over.
TEST_F(DownloadTest, RefusedRangeStartsOverOnce) {
    DownloadRecorder dropped;
    download(&dropped, url("/packages/pkg.bin?drop=1000"));
    ASSERT_EQ(dropped.events.back(), "finish 0");
    const auto parts = listDir(cache_);
    ASSERT_EQ(parts.size(), 3u);                            // data, digest state, validator
    fs::resize_file(cache_ / parts[0], kPackageSize + 50);  // "<key>.part" sorts first

    traffic_.fullResponses = 0;
    traffic_.rangeResponses = 0;
    DownloadRecorder restarted;
    auto settings = expectingPackage();
    // A recorded size above the kept bytes lets them be offered; it cannot match the file.
    settings.verdict = PackageVerdict(kPackageSize + 100, sha256Hex(package_));
    download(&restarted, url("/packages/pkg.bin"), settings);
    EXPECT_EQ(restarted.events.back(), "finish 0");
    EXPECT_EQ(traffic_.rangeResponses, 0);
    EXPECT_EQ(traffic_.fullResponses, 1);
    EXPECT_TRUE(listDir(cache_).empty());
    EXPECT_TRUE(listDir(downloads_).empty());
}

// Bytes that come without a final response (after a 101, or under a status line libcurl reads as
// one but that starts no response, as "http/1.1") are no continuation of the kept bytes: the
// attempt fails, the kept bytes stay as they were, and the next attempt resumes them.
TEST_F(DownloadTest, BytesWithoutAFinalResponseNeverJoinTheKeptBytes) {
    const std::uint64_t half = kPackageSize / 2;
    const std::string junk(1000, 'J');
    const std::string range = "Content-Range: bytes " + std::to_string(half) + "-" +
                              std::to_string(half + junk.size() - 1) + "/" +
                              std::to_string(kPackageSize) + "\r\n";
    const std::string replies[] = {
        "HTTP/1.1 101 Switching Protocols\r\nConnection: close\r\n\r\n" + junk,
        "http/1.1 206 Partial Content\r\n" + range + "ETag: \"x\"\r\nContent-Length: 1000\r\n\r\n" +
            junk,
    };
    for (const std::string& reply : replies) {
        const std::string label = reply.substr(0, reply.find('\r'));
        fs::remove_all(cache_);
        fs::remove_all(downloads_);
        DownloadRecorder dropped;
        download(&dropped, url("/packages/pkg.bin?drop=" + std::to_string(half)));
        ASSERT_EQ(dropped.events.back(), "finish 0") << label;

        test::ScriptedTcpServer hostile({{reply}}, test::ScriptedTcpServer::End::Close);
        DownloadRecorder refused;
        download(&refused, hostile.url("/pkg.bin"));
        EXPECT_EQ(refused.events, std::vector<std::string>{"finish 0"}) << label;

        traffic_.bodyBytes = 0;
        DownloadRecorder resumed;
        download(&resumed, url("/packages/pkg.bin"));
        EXPECT_EQ(resumed.events.back(), "finish 1") << label;
        EXPECT_TRUE(readFile(downloads_ / "pkg.bin") == package_) << label;
        EXPECT_EQ(traffic_.bodyBytes, kPackageSize - half) << label;
    }
}

TEST_F(DownloadTest, PartialFilesOfOtherPackagesAreRemoved) {
    fs::create_directories(cache_);
    writeFile(cache_ / "0123456789abcdef0123456789abcdef.part", "old bytes");
    writeFile(cache_ / "0123456789abcdef0123456789abcdef.validator", "\"x\"\n");
    writeFile(cache_ / "0123456789abcdef0123456789abcdef.sha256", "state");
    writeFile(cache_ / "notes.txt", "not ours to remove");
    DownloadRecorder recorder;
    download(&recorder, url("/packages/pkg.bin?drop=1000"));
    ASSERT_EQ(recorder.events.back(), "finish 0");

    // This package's partial data, digest state and validator stay beside the file that is not
    // ours.
    auto left = listDir(cache_);
    for (std::string& name : left) {
        name = name.rfind("0123456789abcdef", 0) == 0 ? "other " + name.substr(32)
               : name == "notes.txt"                  ? name
                                                      : "ours " + name.substr(32);
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"notes.txt", "ours .part", "ours .sha256",
                                              "ours .validator"}));
}

TEST_F(DownloadTest, PackageModeFollowsTheUmask) {
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    const Case cases[] = {{022, 0644}, {027, 0640}, {077, 0600}, {002, 0664}};
    for (const auto& c : cases) {
        fs::remove_all(downloads_);
        const mode_t saved = ::umask(c.umask);
        DownloadRecorder recorder;
        download(&recorder, url("/packages/pkg.bin"));
        ::umask(saved);
        ASSERT_EQ(recorder.events.back(), "finish 1");
        struct stat info {};
        ASSERT_EQ(::stat((downloads_ / "pkg.bin").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.mode) << std::oct << c.umask;
    }
}

// Another user who can change the cache folder could swap the partial file for their own.
TEST_F(DownloadTest, ACacheFolderOthersCanChangeIsNotUsed) {
    const fs::path privateFolder = temp_.path() / "private";
    struct Case {
        const char* label;
        std::function<bool()> make;  // false: not possible for this user
        const char* reason;
    };
    const Case cases[] = {
        {"group-writable",
         [&] { return ::mkdir(cache_.c_str(), 0700) == 0 && ::chmod(cache_.c_str(), 0770) == 0; },
         "writable by group or others"},
        {"writable by all, sticky",
         [&] { return ::mkdir(cache_.c_str(), 0700) == 0 && ::chmod(cache_.c_str(), 01777) == 0; },
         "writable by group or others"},
        {"a link to a private folder",
         [&] {
             return ::mkdir(privateFolder.c_str(), 0700) == 0 &&
                    ::symlink(privateFolder.c_str(), cache_.c_str()) == 0;
         },
         "not a folder (or a link)"},
        {"another user's",
         [&] {
             const auto other = test::secondUser();
             return other && ::mkdir(cache_.c_str(), 0700) == 0 &&
                    ::chown(cache_.c_str(), other->uid, other->gid) == 0;
         },
         "owned by another user"},
    };
    for (const Case& c : cases) {
        fs::remove_all(cache_);
        fs::remove_all(privateFolder);
        fs::create_directories(cache_.parent_path());
        if (!c.make()) {
            std::cout << "case skipped: " << c.label << ": " << test::kNoSecondUserReason << "\n";
            continue;
        }
        test::LogCapture log("orv.download", true);
        DownloadRecorder recorder;
        download(&recorder, url("/packages/pkg.bin"));
        EXPECT_EQ(recorder.events, std::vector<std::string>{"finish 0"}) << c.label;
        EXPECT_TRUE(listDir(downloads_).empty()) << c.label;
        EXPECT_TRUE(listDir(cache_).empty()) << c.label;
        EXPECT_EQ(log.take(), (std::vector<std::string>{
                                  "cache folder " + cache_.string() + " not used: " + c.reason,
                                  "download failed: no usable folder"}))
            << c.label;
    }
}

// A cache folder that cannot be made, or whose lock cannot be taken, fails the download with the
// errno of the call that failed.
TEST_F(DownloadTest, ACacheFolderThatCannotBeUsedFailsWithItsErrno) {
    struct Case {
        const char* label;
        std::function<void()> make;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"inside a file",
         [&] { writeFile(cache_.parent_path(), "a file"); },
         {"cache folder " + cache_.string() + " not used: cannot be created",
          "download failed: no usable folder (ENOTDIR: Not a directory)"}},
        {"its lock file a folder",
         [&] {
             fs::create_directories(cache_ / "download.lock");
             fs::permissions(cache_, fs::perms::owner_all);
         },
         {"download failed: no usable folder (EISDIR: Is a directory)"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(cache_.parent_path());
        c.make();
        test::LogCapture log("orv.download", true);
        DownloadRecorder recorder;
        download(&recorder, url("/packages/pkg.bin"));
        EXPECT_EQ(recorder.events, std::vector<std::string>{"finish 0"}) << c.label;
        EXPECT_TRUE(listDir(downloads_).empty()) << c.label;
        EXPECT_EQ(log.take(), c.log) << c.label;
    }
}

// The cache folder is private now, but was open to another user for a while (or is reached through
// a folder they can change): the partial data of this very package that they left there is never
// continued. They plant their own bytes, the service's validator and a digest state that claims the
// genuine bytes' (the package is public): continued, the digest would come out right and their
// file, which they can still write, would be published as the verified package. The same with the
// user's own partial file that has a second name through which someone else can write it.
TEST_F(DownloadTest, PartialDataThatIsNotTheUsersAloneIsNeverContinued) {
    constexpr std::size_t kKept = 64 * 1024;  // whole digest blocks
    const auto other = test::secondUser();
    for (const bool foreign : {false, true}) {
        const char* label = foreign ? "another user's files" : "a file with a second name";
        if (foreign && !other) {
            std::cout << "case skipped: " << label << ": " << test::kNoSecondUserReason << "\n";
            continue;
        }
        fs::remove_all(cache_);
        fs::remove_all(downloads_);
        fs::remove(temp_.path() / "second-name");
        DownloadRecorder dropped;
        download(&dropped, url("/packages/pkg.bin?drop=" + std::to_string(kKept)));
        ASSERT_EQ(dropped.events.back(), "finish 0");
        const auto names = listDir(cache_);
        ASSERT_EQ(names.size(), 3u);  // "<key>.part", "<key>.sha256", "<key>.validator"
        const fs::path part = cache_ / names[0];
        const fs::path state = cache_ / names[1];
        ASSERT_EQ(fs::file_size(part), kKept);

        std::string planted = "#!/bin/sh\necho planted\n";
        planted.resize(kKept, '#');
        fs::remove(part);
        writeFile(part, planted);
        if (foreign) {
            for (const std::string& name : names) {
                ASSERT_EQ(::chown((cache_ / name).c_str(), other->uid, other->gid), 0);
            }
            ASSERT_EQ(::chmod(part.c_str(), 0666), 0);
        } else {
            fs::create_hard_link(part, temp_.path() / "second-name");
        }
        ResumableSha256 genuine;
        genuine.update(package_.data(), kKept);
        struct stat info {};
        ASSERT_EQ(::lstat(part.c_str(), &info), 0);
        const DigestCheckpoint::FileStamp stamp{
            std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::uint64_t(info.st_size),
            info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
        {
            // Written in place, so that it stays the planter's file.
            std::ofstream out(state, std::ios::binary | std::ios::trunc);
            out << DigestCheckpoint::encode(stamp, *genuine.state());
        }

        test::LogCapture log("orv.download", true);
        DownloadRecorder recorder;
        download(&recorder, url("/packages/pkg.bin"));
        ASSERT_EQ(recorder.events.back(), "finish 1") << label;
        EXPECT_EQ(sha256Hex(readFile(downloads_ / "pkg.bin")), sha256Hex(package_)) << label;
        struct stat published {};
        ASSERT_EQ(::lstat((downloads_ / "pkg.bin").c_str(), &published), 0);
        EXPECT_EQ(published.st_uid, ::geteuid()) << label;
        EXPECT_EQ(published.st_nlink, 1u) << label;
        if (!foreign) {
            EXPECT_TRUE(readFile(temp_.path() / "second-name") == planted) << "left as it was";
        }
        EXPECT_TRUE(listDir(cache_).empty()) << label;
        const auto lines = log.take();
        EXPECT_NE(
            std::find(lines.begin(), lines.end(),
                      "partial data " + part.string() + " not used: not this user's own file"),
            lines.end())
            << label;
    }
}

// The lock that keeps a second download out of the cache folder is one no other user can hold:
// not the folder itself (anyone who opened it while it was readable to them can lock it, and a
// descriptor outlives a chmod), nor a lock file others could have opened.
TEST_F(DownloadTest, NoDescriptorOfAnotherUserHoldsTheDownloadBack) {
    fs::create_directories(cache_);
    ASSERT_EQ(::chmod(cache_.c_str(), 0755), 0);
    const int folder = ::open(cache_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::chmod(cache_.c_str(), 0700), 0);
    // A lock file left open to others, held through a descriptor of its own.
    const fs::path lockFile = cache_ / "download.lock";
    writeFile(lockFile, "");
    ASSERT_EQ(::chmod(lockFile.c_str(), 0644), 0);
    const int held = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    test::LogCapture log("orv.download", true);
    DownloadRecorder recorder;
    download(&recorder, url("/packages/pkg.bin"));
    EXPECT_EQ(recorder.events.back(), "finish 1");
    EXPECT_EQ(readFile(downloads_ / "pkg.bin"), package_);
    EXPECT_TRUE(log.take().empty());
    EXPECT_TRUE(listDir(cache_).empty()) << "the lock file goes with the download";
    ::close(held);
    ::close(folder);
}

// Whatever lies at the partial path when the download ends, only the file written and verified
// is published.
TEST_F(DownloadTest, APartialFileSwappedMidDownloadNeverReachesTheDownloadFolder) {
    test::LogCapture log("orv.download", true);
    DownloadRecorder recorder;
    bool swapped = false;
    recorder.onRefresh = [&] {
        if (swapped || recorder.percentages.back() <= 0) {
            return;
        }
        for (const std::string& name : listDir(cache_)) {
            if (name.size() > 5 && name.substr(name.size() - 5) == ".part") {
                writeFile(cache_ / "planted", "#!/bin/sh\necho not yours\n");
                fs::rename(cache_ / "planted", cache_ / name);
                swapped = true;
            }
        }
    };
    auto settings = expectingPackage();
    settings.idleTimeout = 30.0;
    download(&recorder, url("/packages/pkg.bin?stall=100000&stallms=1000"), settings);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(recorder.events.back(), "finish 0");
    EXPECT_TRUE(listDir(downloads_).empty());
    EXPECT_EQ(log.take(), (std::vector<std::string>{"the partial file was replaced during the "
                                                    "download",
                                                    "download failed: rename failed"}));
}

TEST_F(DownloadTest, FoldersInTheWayOfTheNameGiveTheNextFreeName) {
    struct Case {
        std::vector<std::string> folders;
        std::string file;  // a file of that name already there, kept
        std::string stored;
    };
    const Case cases[] = {
        {{"pkg.bin"}, "", "pkg (2).bin"},
        {{"pkg.bin", "pkg (2).bin"}, "", "pkg (3).bin"},
        {{"pkg.bin"}, "pkg (2).bin", "pkg (3).bin"},
    };
    for (const Case& c : cases) {
        for (const std::string offered : {"", "pkg.bin"}) {
            fs::remove_all(downloads_);
            for (const std::string& folder : c.folders) {
                fs::create_directories(downloads_ / folder);
                writeFile(downloads_ / folder / "inside", "kept");
            }
            if (!c.file.empty()) {
                writeFile(downloads_ / c.file, "my file");
            }
            DownloadRecorder recorder;
            auto settings = expectingPackage();
            settings.fileName = offered;
            download(&recorder, url("/packages/pkg.bin"), settings);
            ASSERT_EQ(recorder.events.back(), "finish 1") << c.stored;
            EXPECT_EQ(recorder.events[recorder.events.size() - 2],
                      "package " + (downloads_ / c.stored).string());
            EXPECT_EQ(readFile(downloads_ / c.stored), package_);
            for (const std::string& folder : c.folders) {
                EXPECT_EQ(readFile(downloads_ / folder / "inside"), "kept") << folder;
            }
            if (!c.file.empty()) {
                EXPECT_EQ(readFile(downloads_ / c.file), "my file") << c.stored;
            }
        }
    }
}

TEST_F(DownloadTest, DownloadThatCannotStartIsReportedAsFailed) {
    DownloadRecorder recorder;
    OrvVersionUpdateOperation operation(&recorder, url("/packages/pkg.bin"), expectingPackage());
    operation.cannotStart();  // on the observer's thread: must not wait for itself
    ASSERT_TRUE(test::processEventsUntil([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"finish 0"});
    EXPECT_TRUE(listDir(downloads_).empty());
}

TEST(DownloadSettings, LowestSpeedIsOneKibibytePerSecondOverAMinute) {
    const OrvVersionUpdateOperation::Settings settings;
    EXPECT_EQ(settings.lowSpeedLimit, 1024);
    EXPECT_EQ(settings.lowSpeedTime, std::chrono::seconds(60));
}

// A body that never ends is cut at the first block that would take it past the record's size:
// no byte past the size is stored (the progress never passes 100), the server is left long before
// it could send what it has, and nothing is kept to continue.
TEST_F(DownloadTest, EndlessBodyStopsWithinOneBlockPastTheSize) {
    test::LogCapture log("orv.download", true);
    DownloadRecorder recorder;
    download(&recorder, url("/packages/pkg.bin?endless=1"));

    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.back(), "finish 0");
    EXPECT_LE(*std::max_element(recorder.percentages.begin(), recorder.percentages.end()), 100);
    EXPECT_LT(traffic_.bodyBytes, kPackageSize + 32u * 1024 * 1024);
    log.expectReason(true, "download failed: reply too large", "endless");
    EXPECT_TRUE(listDir(cache_).empty());
    EXPECT_TRUE(listDir(downloads_).empty());
}

// A response announcing more than the record's size, as its length or, for a continuation, as the
// whole file of its Content-Range, is refused before any of its body is taken: not even the
// progress report of a response is sent.
TEST_F(DownloadTest, ResponseAnnouncingMoreThanTheSizeIsRefusedBeforeItsBody) {
    const std::uint64_t half = kPackageSize / 2;
    for (const bool continuation : {false, true}) {
        fs::remove_all(cache_);
        if (continuation) {
            DownloadRecorder dropped;
            download(&dropped, url("/packages/pkg.bin?drop=" + std::to_string(half)));
            ASSERT_EQ(dropped.events.back(), "finish 0");
        }
        test::LogCapture log("orv.download", true);
        traffic_.rangeResponses = 0;
        auto settings = expectingPackage();
        settings.verdict = PackageVerdict(kPackageSize - 1, sha256Hex(package_));
        DownloadRecorder recorder;
        download(&recorder, url("/packages/pkg.bin"), settings);

        EXPECT_EQ(recorder.events, std::vector<std::string>{"finish 0"}) << continuation;
        EXPECT_EQ(traffic_.rangeResponses, continuation ? 1 : 0);
        log.expectReason(true, "download failed: reply too large", "announced");
        EXPECT_TRUE(listDir(cache_).empty()) << continuation;
        EXPECT_TRUE(listDir(downloads_).empty()) << continuation;
    }
}

// A download slower than the lowest speed fails (here over 1 s instead of 60) and keeps what it
// has; Retry continues from there.
TEST_F(DownloadTest, SlowDownloadFailsAndRetryResumesIt) {
    test::LogCapture log("orv.download", true);
    auto settings = expectingPackage();
    settings.lowSpeedTime = std::chrono::seconds(1);
    DownloadRecorder slow;
    download(&slow, url("/packages/pkg.bin?rate=600"), settings);
    ASSERT_EQ(slow.events.back(), "finish 0");
    log.expectReason(true,
                     "download failed: too slow (libcurl 28: Operation too slow. Less than 1024 "
                     "bytes/sec transferred the last 1 seconds)",
                     "slow");
    EXPECT_FALSE(listDir(cache_).empty()) << "the partial data stays";

    traffic_.rangeResponses = 0;
    traffic_.bodyBytes = 0;
    DownloadRecorder retry;
    download(&retry, url("/packages/pkg.bin"), settings);
    EXPECT_EQ(retry.events.back(), "finish 1");
    EXPECT_EQ(traffic_.rangeResponses, 1);
    EXPECT_LT(traffic_.bodyBytes, kPackageSize);
    EXPECT_EQ(readFile(downloads_ / "pkg.bin"), package_);
}

}  // namespace
}  // namespace orv

#include "OrvVersionUpdateOperationTest.moc"
