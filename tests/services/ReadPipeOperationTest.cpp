/*
 * Checks a listener that waits on a named pipe and hands what a writer sends to an observer as one
 * message. Most tests put the operation on a queue, wait for the FIFO to appear, write to it as
 * the browser would and compare what the recorder collected. Reports arrive only while the test
 * thread processes events, so every wait pumps the event loop instead of just sleeping. A FIFO at
 * the path does not yet mean that anyone reads it, hence the order of waiting for the FIFO,
 * signalling with retries and then waiting for the message. Other tests cover who may remove the
 * FIFO, its owner and mode, strays at the path, shutdown and idle CPU use.
 */
#include "updater/services/pipe/ReadPipeOperation.h"

#include "tests/services/TestSupport.h"
#include "tests/support/SecondUser.h"
#include "updater/services/pipe/UpdatePipeSignal.h"
#include "updater/services/tasks/OperationQueue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QObject>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The vector has no lock, so reports have to be delivered on the thread that reads it, which is
// the test thread while it processes events.
class PipeRecorder : public QObject, public PipeObserver {
    Q_OBJECT
  public:
    std::vector<QString> messages;
    // Runs inside the report, after the message has been stored: during the first report
    // messages.size() is already 1.
    std::function<void()> whileHandling;
    void finishReadPipe(const QString& message) override {
        messages.push_back(message);
        if (whileHandling) {
            whileHandling();
        }
    }
};

// Uses lstat, so a symbolic link to a FIFO does not count as one, and neither does a path that
// cannot be examined.
bool isFifo(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// One signal as the browser sends it; errno of a failed open, else 0.
int signalPipe(const fs::path& path, const std::string& message) {
    // Without O_NONBLOCK the open would block until a reader comes. With it, a FIFO nobody reads
    // gives ENXIO and a missing path ENOENT. There is no O_CREAT, so a signal never leaves a
    // regular file at the path.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    // An empty message is an open and a close with no bytes written, which the listener is still
    // expected to report, as an empty string.
    if (!message.empty()) {
        [[maybe_unused]] const ssize_t n = ::write(fd, message.data(), message.size());
    }
    ::close(fd);
    // Zero only says that the open succeeded; the result of the write is not part of it.
    return 0;
}

// CPU time this process has used so far, user and system.
std::chrono::microseconds processCpuTime() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Joins the two parts of a timeval: 1 s and 250000 us become 1250000 us.
    const auto micros = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

// CPU time the process uses over `span` while this thread sleeps: what its other threads spend.
std::chrono::microseconds cpuWhileSleeping(std::chrono::milliseconds span) {
    const auto before = processCpuTime();
    std::this_thread::sleep_for(span);
    return processCpuTime() - before;
}

// Members are destroyed in reverse order, so queue_ goes before temp_ and its listener still has
// the directory while it ends. path_ is built from temp_ and must stay declared after it.
class PipeTest : public ::testing::Test {
  protected:
    void SetUp() override { test::application(); }

    // The operation lives on the fixture's queue, past the end of the test body. Tests that check
    // what a listener leaves behind use a queue in an inner scope instead. path_ is read here, so
    // a test that changes it must do so first.
    void start(ReportTarget<PipeObserver> observer) {
        queue_.addOperation(std::make_unique<ReadPipeOperation>(observer, path_.string()));
    }
    bool waitForFifo() {
        return test::processEventsUntil([&] { return isFifo(path_); });
    }
    // Signals once the listener has the FIFO open: between its mkfifo and its open a
    // non-blocking writer fails with ENXIO, without side effects, so that is retried.
    int signalListener(const std::string& message) {
        int error = 0;
        test::processEventsUntil([&] {
            error = signalPipe(path_, message);
            // Any result but ENXIO ends the retries, including ENOENT, so callers make sure first
            // that the FIFO exists. If the wait runs out, the last ENXIO is returned and the
            // caller's comparison with 0 fails.
            return error != ENXIO;
        });
        return error;
    }
    bool waitForMessages(PipeRecorder& recorder, std::size_t count) {
        // More messages than asked for also satisfy this, so tests compare the exact list or count
        // afterwards.
        return test::processEventsUntil([&] { return recorder.messages.size() >= count; });
    }

    test::TempDir temp_;
    fs::path path_ = temp_.path() / "update_pipe";
    OperationQueue queue_;
};

TEST(PipeMessage, BytesUpToNulDecodedAsUtf8) {
    struct Case {
        std::string bytes;
        bool isNull;
        QString expected;
    };
    // Inputs with a NUL inside are built with an explicit length, since a plain literal would end
    // there. The last one shows that the cut comes before the decoding: the invalid 0xff behind
    // the NUL does not make the message null.
    const Case cases[] = {
        {"", false, QString("")},
        {"update", false, QString("update")},
        {std::string("ab\0cd", 5), false, QString("ab")},
        {"caf\xc3\xa9", false, QString::fromUtf8("caf\xc3\xa9")},
        {"\xff\xfe", true, QString()},
        {"ok\xc3", true, QString()},        // cut sequence
        {"\xc0\x80", true, QString()},      // overlong
        {"\xed\xa0\x80", true, QString()},  // surrogate
        {std::string("\0\xff", 2), false, QString("")},
    };
    for (const auto& c : cases) {
        const QString message = ReadPipeOperation::messageFromBytes(c.bytes.data(), c.bytes.size());
        // A null QString compares equal to an empty one, so the comparison below could not tell
        // undecodable bytes from an empty message.
        EXPECT_EQ(message.isNull(), c.isNull) << c.bytes;
        EXPECT_EQ(message, c.expected) << c.bytes;
    }
}

TEST_F(PipeTest, EachSignalIsOneReport) {
    struct Case {
        std::string sent;
        QString received;
    };
    // A report holds at most 1024 bytes: of the 2000 sent, the other 976 are dropped and must not
    // come as a report of their own. Bytes that are not UTF-8 still count as a signal and arrive
    // as a null string.
    const Case cases[] = {
        {"", QString("")},
        {"hello", QString("hello")},
        {std::string(2000, 'x'), QString(1024, QChar('x'))},
        {"\xff", QString()},
    };
    PipeRecorder recorder;
    start(&recorder);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The listener removes its FIFO after a signal and makes another, so each round has to
        // wait for the next one.
        ASSERT_TRUE(waitForFifo());
        ASSERT_EQ(signalListener(cases[i].sent), 0);
        ASSERT_TRUE(waitForMessages(recorder, i + 1));
        EXPECT_EQ(recorder.messages[i], cases[i].received);
        EXPECT_EQ(recorder.messages[i].isNull(), cases[i].received.isNull());
    }
    EXPECT_EQ(recorder.messages.size(), std::size(cases));
}

TEST_F(PipeTest, SignalWhileHandlingFindsNoPipe) {
    PipeRecorder recorder;
    int secondOpen = 0;
    bool pathGone = false;
    recorder.whileHandling = [&] {
        // Only the first report probes the path; the later one for "third" must leave the results
        // alone.
        if (recorder.messages.size() == 1) {
            pathGone = !fs::exists(fs::symlink_status(path_));
            // Sent without retries, because the error of this single attempt is what is tested.
            // ENOENT tells the writer that its signal was not taken, whereas a successful open
            // could lose it unnoticed.
            secondOpen = signalPipe(path_, "second");
        }
    };
    start(&recorder);
    ASSERT_TRUE(waitForFifo());
    ASSERT_EQ(signalListener("first"), 0);
    ASSERT_TRUE(waitForMessages(recorder, 1));
    EXPECT_TRUE(pathGone);
    EXPECT_EQ(secondOpen, ENOENT);

    ASSERT_TRUE(waitForFifo());
    ASSERT_EQ(signalListener("third"), 0);
    ASSERT_TRUE(waitForMessages(recorder, 2));
    EXPECT_EQ(recorder.messages, (std::vector<QString>{"first", "third"}));
}

TEST_F(PipeTest, OnlyTheListenerThatMadeTheFifoRemovesIt) {
    PipeRecorder first;
    start(&first);
    ASSERT_TRUE(waitForFifo());
    struct stat made {};
    ASSERT_EQ(::lstat(path_.c_str(), &made), 0);
    {
        // A second listener finds the FIFO, waits on it too and leaves.
        PipeRecorder second;
        // Declared after its recorder and so destroyed before it: the second listener ends while
        // its observer still exists.
        OperationQueue other;
        other.addOperation(std::make_unique<ReadPipeOperation>(&second, path_.string()));
        // A condition that is never true makes this a pause of fixed length during which events,
        // and so any reports, are still handled.
        test::processEventsUntil([] { return false; }, 200ms);
    }
    struct stat kept {};
    ASSERT_EQ(::lstat(path_.c_str(), &kept), 0) << "the first listener lost its FIFO";
    // The same inode shows that the FIFO was not removed and made again in between, which a check
    // for mere existence would miss.
    EXPECT_EQ(kept.st_ino, made.st_ino);
    ASSERT_EQ(signalListener("still reachable"), 0);
    ASSERT_TRUE(waitForMessages(first, 1));
    EXPECT_EQ(first.messages, std::vector<QString>{"still reachable"});
}

TEST_F(PipeTest, FifoLeftByAnotherIsReadButNotRemoved) {
    // Mode 0600 is what the listener makes itself, so it accepts this FIFO; one with another mode
    // would be replaced.
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    struct stat made {};
    ASSERT_EQ(::lstat(path_.c_str(), &made), 0);
    PipeRecorder recorder;
    {
        OperationQueue queue;
        queue.addOperation(std::make_unique<ReadPipeOperation>(&recorder, path_.string()));
        ASSERT_EQ(signalListener("reused"), 0);
        ASSERT_TRUE(waitForMessages(recorder, 1));
    }
    EXPECT_EQ(recorder.messages, std::vector<QString>{"reused"});
    struct stat kept {};
    ASSERT_EQ(::lstat(path_.c_str(), &kept), 0);
    EXPECT_EQ(kept.st_ino, made.st_ino);
}

TEST_F(PipeTest, TheFifoIsOnlyForItsUser) {
    // Gives 0 while nothing is at the path, which never equals 0600, so the wait below simply goes
    // on.
    const auto mode = [&] {
        struct stat status {};
        return ::lstat(path_.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    };
    // Whatever the umask took from it.
    for (const mode_t mask : {022, 0277}) {
        // The umask holds for the whole process, the listener's thread included. 022 takes nothing
        // from 0600, but 0277 leaves only 0400, so the listener has to set the mode after making
        // the FIFO. That is also why the test waits for the mode rather than reading it once.
        const mode_t before = ::umask(mask);
        PipeRecorder recorder;
        OperationQueue queue;
        queue.addOperation(std::make_unique<ReadPipeOperation>(&recorder, path_.string()));
        ASSERT_TRUE(waitForFifo());
        EXPECT_TRUE(test::processEventsUntil([&] { return mode() == 0600u; })) << std::oct << mask;
        ::umask(before);
    }
}

// An own FIFO left by an earlier version with a mode others could open may hold their
// descriptors: the listener makes a fresh one, so that what is written to those reaches nothing,
// and no reader on it is taken for an updater of this user.
TEST_F(PipeTest, AnOwnFifoOpenToOthersIsMadeAfresh) {
    // Each mode differs from 0600. Even 0700, which gives nothing to group or others, is expected
    // to lead to a fresh FIFO.
    for (const mode_t mode : {0666, 0644, 0606, 0660, 0640, 0700}) {
        char label[8];
        std::snprintf(label, sizeof label, "%o", unsigned(mode));
        ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0) << label;
        // mkfifo's mode is reduced by the umask, so the exact mode is set separately.
        ASSERT_EQ(::chmod(path_.c_str(), mode), 0);
        struct stat left {};
        ASSERT_EQ(::lstat(path_.c_str(), &left), 0);
        // A descriptor opened before the listener starts, reading and writing, as another user
        // would hold it.
        const int earlier = ::open(path_.c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(earlier, 0);
        EXPECT_FALSE(UpdatePipeSignal::send(path_.string()))
            << label << ": a reader on a FIFO open to others counted as an updater";

        PipeRecorder recorder;
        {
            OperationQueue queue;
            queue.addOperation(std::make_unique<ReadPipeOperation>(&recorder, path_.string()));
            struct stat fresh {};
            ASSERT_TRUE(test::processEventsUntil([&] {
                // The descriptor held in earlier keeps the old inode in use, so its number cannot
                // be given to the new FIFO and a different number proves a replacement. A failed
                // lstat, between removal and creation, just continues the wait.
                return ::lstat(path_.c_str(), &fresh) == 0 && fresh.st_ino != left.st_ino;
            })) << label;
            EXPECT_TRUE(S_ISFIFO(fresh.st_mode));
            EXPECT_EQ(fresh.st_mode & 07777, 0600u) << label;
            // This succeeds though the listener has left the old FIFO: the descriptor is open for
            // reading too, so the pipe still has a reader.
            ASSERT_EQ(::write(earlier, "fed", 3), 3);
            test::processEventsUntil([] { return false; }, 300ms);
            EXPECT_TRUE(recorder.messages.empty()) << label << ": the old FIFO fed it";
            ASSERT_EQ(signalListener("browser"), 0);
            ASSERT_TRUE(waitForMessages(recorder, 1));
        }
        ::close(earlier);
        EXPECT_EQ(recorder.messages, std::vector<QString>{"browser"}) << label;
        // The queue has ended by now, and its listener removes the FIFO it made. That also frees
        // the path for the mkfifo of the next round.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path_))) << "the fresh FIFO is the listener's";
    }
}

// One write of up to PIPE_BUF bytes is all there when the listener reads: one signal, even on a
// FIFO it did not make (which stays at the path between reads) and with a writer that closes
// only a while after its write.
TEST_F(PipeTest, OneWriteOfUpToPipeBufBytesIsOneSignal) {
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    PipeRecorder recorder;
    start(&recorder);
    std::size_t expected = 0;
    // 1025 is one byte more than a report holds, and PIPE_BUF is the largest write the system
    // keeps in one piece. A listener that left the rest in the pipe would report it as a second
    // signal.
    for (const std::size_t size : {std::size_t(1025), std::size_t(2000), std::size_t(PIPE_BUF)}) {
        int writer = -1;
        ASSERT_TRUE(test::processEventsUntil([&] {
            writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            return writer >= 0;
        }));
        const std::string bytes(size, 'x');
        ASSERT_EQ(::write(writer, bytes.data(), size), ssize_t(size));
        // Closes from another thread so that the test thread can go on processing events while the
        // writer is still open.
        std::thread closing([writer] {
            std::this_thread::sleep_for(300ms);
            ::close(writer);
        });
        ASSERT_TRUE(waitForMessages(recorder, ++expected)) << size;
        closing.join();
        // Goes on past the close, so that leftover bytes or the hang-up itself would have time to
        // show as an extra report.
        test::processEventsUntil([] { return false; }, 500ms);
        EXPECT_EQ(recorder.messages.size(), expected) << size << " bytes gave more than one signal";
        EXPECT_EQ(recorder.messages.back(), QString(1024, QChar('x'))) << size;
        // Takes over the actual count, so that an extra report at one size does not fail the sizes
        // after it.
        expected = recorder.messages.size();
    }
}

TEST_F(PipeTest, AnotherUsersFifoIsNeitherReadNorSignalledNorRemoved) {
    const auto other = test::secondUser();
    if (!other) {
        GTEST_SKIP() << test::kNoSecondUserReason;
    }
    ASSERT_EQ(::mkfifo(path_.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(path_.c_str(), 0666), 0);
    ASSERT_EQ(::chown(path_.c_str(), other->uid, other->gid), 0);
    struct stat made {};
    ASSERT_EQ(::lstat(path_.c_str(), &made), 0);

    const ReadPipeOperation::PipeRead read = ReadPipeOperation::readPipe(path_.string(), -1);
    EXPECT_EQ(read.status, ReadPipeOperation::PipeRead::Status::Unavailable);
    ASSERT_NE(read.refusal, nullptr);
    EXPECT_STREQ(read.refusal, "the FIFO there belongs to another user");

    PipeRecorder recorder;
    start(&recorder);
    test::processEventsUntil([] { return false; }, 300ms);
    // One direct attempt: ENXIO means that the FIFO is there but nobody has it open for reading.
    EXPECT_EQ(signalPipe(path_, "fed by another user"), ENXIO) << "the listener read it";

    // A reader there is the other user's, not an updater of this one.
    const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(UpdatePipeSignal::send(path_.string()));
    ::close(reader);

    // Ends the listener before the checks below, so that they also cover whatever it does on
    // leaving.
    queue_.cancelAllAndWait();
    EXPECT_TRUE(recorder.messages.empty());
    struct stat kept {};
    ASSERT_EQ(::lstat(path_.c_str(), &kept), 0);
    EXPECT_EQ(kept.st_ino, made.st_ino);
    EXPECT_EQ(kept.st_uid, other->uid);
}

TEST_F(PipeTest, StrayFileOrLinkAtPathIsReplacedByFifo) {
    const fs::path target = temp_.path() / "target";
    std::ofstream(target) << "keep";
    for (const bool link : {false, true}) {
        // The path is free again in the second round because the first listener removed its FIFO
        // when its queue ended.
        if (link) {
            fs::create_symlink(target, path_);
        } else {
            std::ofstream(path_) << "stray";
        }
        PipeRecorder recorder;
        {
            OperationQueue queue;
            queue.addOperation(std::make_unique<ReadPipeOperation>(&recorder, path_.string()));
            ASSERT_TRUE(waitForFifo()) << link;
            ASSERT_EQ(signalListener("after"), 0);
            ASSERT_TRUE(waitForMessages(recorder, 1));
        }
        EXPECT_EQ(recorder.messages, std::vector<QString>{"after"});
        std::ifstream kept(target);
        std::string content;
        kept >> content;
        EXPECT_EQ(content, "keep") << "the link's target is never written or removed";
    }
}

TEST_F(PipeTest, DirectoryAtPathIsLeftAloneWithoutSpinning) {
    fs::create_directory(path_);
    std::ofstream(path_ / "inside") << "x";
    PipeRecorder recorder;
    start(&recorder);
    // The listener backs off: no report, the directory untouched.
    test::processEventsUntil([] { return false; }, 300ms);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_TRUE(fs::exists(path_ / "inside"));

    // Once the directory is gone the same listener must recover by itself; nothing starts it
    // again.
    fs::remove_all(path_);
    ASSERT_TRUE(waitForFifo());
    ASSERT_EQ(signalListener("back"), 0);
    ASSERT_TRUE(waitForMessages(recorder, 1));
    EXPECT_EQ(recorder.messages, std::vector<QString>{"back"});
}

TEST_F(PipeTest, UnusablePathNeverReports) {
    path_ = temp_.path() / "missing-dir" / "pipe";
    // The parent directory does not exist, so no FIFO can be made. The direct call returns a null
    // string, while the listener started below must stay silent instead of reporting one.
    EXPECT_TRUE(ReadPipeOperation::readPipe(path_.string()).isNull());
    PipeRecorder recorder;
    start(&recorder);
    test::processEventsUntil([] { return false; }, 300ms);
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(PipeTest, QuittingWhileWaitingEndsTheListener) {
    PipeRecorder recorder;
    auto queue = std::make_unique<OperationQueue>();
    queue->addOperation(std::make_unique<ReadPipeOperation>(&recorder, path_.string()));
    ASSERT_TRUE(test::processEventsUntil([&] { return isFifo(path_); }));
    // Destroys the queue on another thread, so that a listener that does not wake fails the timed
    // wait below.
    auto quit = std::async(std::launch::async, [&] { queue.reset(); });
    ASSERT_EQ(quit.wait_for(10s), std::future_status::ready) << "listener did not wake";
    EXPECT_FALSE(fs::exists(fs::symlink_status(path_)));
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(PipeTest, WritersHoldingThePipeOpenDelayNoOtherSignal) {
    PipeRecorder recorder;
    start(&recorder);
    ASSERT_TRUE(waitForFifo());
    std::vector<int> holders;
    // Each pass opens at most one more writer; passes before the listener reads fail and add
    // nothing.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            holders.push_back(fd);
        }
        return holders.size() == 20;
    }));
    // A spinning listener would use about the whole 1500 ms, so 200 ms leaves room for other work
    // in the process.
    EXPECT_LT(cpuWhileSleeping(1500ms), 200ms) << "the listener spins while writers hold the pipe";
    test::processEventsUntil([] { return false; }, 200ms);
    EXPECT_TRUE(recorder.messages.empty()) << "an open without a write and close is no signal";

    // The 20 holders are still open here, so the pipe does not reach its end when this writer
    // closes. The report must come without waiting for them.
    ASSERT_EQ(signalListener("through"), 0);
    ASSERT_TRUE(waitForMessages(recorder, 1));
    for (const int fd : holders) {
        ::close(fd);
    }
    ASSERT_TRUE(waitForFifo());
    ASSERT_EQ(signalListener("next"), 0);
    ASSERT_TRUE(waitForMessages(recorder, 2));
    test::processEventsUntil([] { return false; }, 200ms);
    // Closing the holders must add no report, neither an empty one between the two messages nor
    // one after them.
    EXPECT_EQ(recorder.messages, (std::vector<QString>{"through", "next"}));
}

TEST_F(PipeTest, ThePathReplacedWhileWaitingIsTakenBack) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> replace;
    };
    const Case cases[] = {
        {"removed", [](const fs::path& path) { fs::remove(path); }},
        {"replaced by another FIFO",
         [](const fs::path& path) {
             // Removing the name leaves the listener's open descriptor on the old FIFO, where no
             // new writer can arrive, so it has to notice the change at the path.
             fs::remove(path);
             ::mkfifo(path.c_str(), 0600);
         }},
        {"replaced by a file",
         [](const fs::path& path) {
             fs::remove(path);
             std::ofstream(path) << "stray";
         }},
    };
    for (const Case& c : cases) {
        PipeRecorder recorder;
        OperationQueue queue;
        queue.addOperation(std::make_unique<ReadPipeOperation>(&recorder, path_.string()));
        ASSERT_TRUE(waitForFifo()) << c.what;
        test::processEventsUntil([] { return false; }, 100ms);  // the listener waits in poll
        c.replace(path_);
        // Until the listener has moved, a writer finds no pipe, a pipe without reader (retried)
        // or a file, which it must not write to.
        ASSERT_TRUE(waitForFifo()) << c.what;
        // The case's name is the message, so a report can be matched to its own round.
        ASSERT_EQ(signalListener(c.what), 0) << c.what;
        ASSERT_TRUE(waitForMessages(recorder, 1)) << c.what;
        EXPECT_EQ(recorder.messages, std::vector<QString>{c.what});
    }
}

TEST_F(PipeTest, AnIdleListenerUsesNearlyNoCpu) {
    struct Case {
        const char* what;
        bool unusablePath;
    };
    for (const Case c : {Case{"waiting for a writer", false}, Case{"backing off", true}}) {
        if (c.unusablePath) {
            // A directory at the path keeps the listener from making its FIFO, so this round
            // measures the retries and has no FIFO to wait for.
            fs::create_directory(path_);
        }
        PipeRecorder recorder;
        OperationQueue queue;
        queue.addOperation(std::make_unique<ReadPipeOperation>(&recorder, path_.string()));
        if (!c.unusablePath) {
            ASSERT_TRUE(waitForFifo());
        }
        // A listener that spins would use about the whole span.
        EXPECT_LT(cpuWhileSleeping(3000ms), 200ms) << c.what;
        EXPECT_TRUE(recorder.messages.empty()) << c.what;
    }
}

TEST_F(PipeTest, BrowserStandInSignals) {
    const std::string command = std::string(ORV_BROWSER_STANDIN) + " --signal --pipe " +
                                path_.string() + " --message from-browser >/dev/null 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0) << "no listener yet: the stand-in must fail";

    PipeRecorder recorder;
    start(&recorder);
    ASSERT_TRUE(waitForFifo());
    // The FIFO can exist before the listener has opened it, so the command is repeated until it
    // exits with 0. The single message expected below also shows that failed attempts deliver
    // nothing.
    EXPECT_TRUE(test::processEventsUntil([&] { return std::system(command.c_str()) == 0; }));
    ASSERT_TRUE(waitForMessages(recorder, 1));
    EXPECT_EQ(recorder.messages, std::vector<QString>{"from-browser"});
}

}  // namespace
}  // namespace orv

#include "ReadPipeOperationTest.moc"
