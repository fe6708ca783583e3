// Each failure keeps its cause where it happens: the kind names what went wrong, the detail keeps
// the status, libcurl's code and message, or the errno of the failing call, and the text logged
// says which of them it is.

#include "tests/services/TestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "updater/services/download/PackageFileWriter.h"
#include "updater/services/failure/FailureReason.h"
#include "updater/services/files/FileLock.h"
#include "updater/services/files/PrivateFolder.h"
#include "updater/services/net/CurlFailure.h"
#include "updater/services/net/HttpTransfer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace orv {

// GoogleTest finds this through the argument's namespace, so it has to stay in orv and outside the
// unnamed namespace. A failed comparison then shows the reason's text instead of raw bytes.
void PrintTo(const FailureReason& reason, std::ostream* out) {
    *out << reason.text();
}

namespace {

namespace fs = std::filesystem;
using Reason = FailureReason;
using Libcurl = FailureReason::Libcurl;
using LibcurlMulti = FailureReason::LibcurlMulti;
using SystemError = FailureReason::SystemError;

// Covers the three sources of a detail: an HTTP status, a libcurl code with its message, and an
// errno. A change to a kind's wording has to be made in this table as well.
TEST(FailureReason, EachCauseKeepsItsKindDetailAndText) {
    struct Case {
        const char* label;
        FailureReason reason;
        FailureReason::Kind kind;
        FailureReason::Detail detail;
        const char* text;
    };
    // The same libcurl code can lead to different kinds: code 1 is a bad address when the flag is
    // false and a refused redirect when it is true. An empty message is replaced by libcurl's text
    // for the code. CURLE_OK gives no reason even with a message, and errno 0 leaves the detail
    // empty, so the text ends without brackets.
    const Case cases[] = {
        {"HTTP status", Reason::httpStatus(404), Reason::HttpStatus, Reason::Status{404},
         "HTTP status 404"},
        {"libcurl's message kept", CurlFailure::reason(CURLE_COULDNT_CONNECT, false, "port 1: no"),
         Reason::ConnectionRefused, Libcurl{7, "port 1: no"},
         "connection refused (libcurl 7: port 1: no)"},
        {"empty error buffer: the code's text", CurlFailure::reason(CURLE_RECV_ERROR, false, ""),
         Reason::ConnectionLost, Libcurl{56, "Failure when receiving data from the peer"},
         "connection lost (libcurl 56: Failure when receiving data from the peer)"},
        {"unsupported scheme asked for",
         CurlFailure::reason(CURLE_UNSUPPORTED_PROTOCOL, false, "x"), Reason::BadAddress,
         Libcurl{1, "x"}, "bad address (libcurl 1: x)"},
        {"unsupported scheme redirected to",
         CurlFailure::reason(CURLE_UNSUPPORTED_PROTOCOL, true, "x"), Reason::RedirectRefused,
         Libcurl{1, "x"}, "redirect refused (libcurl 1: x)"},
        {"certificate", CurlFailure::reason(CURLE_PEER_FAILED_VERIFICATION, false, "x"),
         Reason::TlsFailure, Libcurl{60, "x"}, "TLS failure (libcurl 60: x)"},
        {"cut body", CurlFailure::reason(CURLE_PARTIAL_FILE, false, "x"), Reason::ShortBody,
         Libcurl{18, "x"}, "body shorter than announced (libcurl 18: x)"},
        {"libcurl out of memory", CurlFailure::reason(CURLE_OUT_OF_MEMORY, false, "x"),
         Reason::OutOfMemory, Libcurl{27, "x"}, "out of memory (libcurl 27: x)"},
        {"libcurl not initialised", CurlFailure::reason(CURLE_FAILED_INIT, false, "x"),
         Reason::TransferSetup, Libcurl{2, "x"}, "transfer setup failed (libcurl 2: x)"},
        {"other libcurl error", CurlFailure::reason(CURLE_WEIRD_SERVER_REPLY, false, "x"),
         Reason::TransferFailed, Libcurl{8, "x"}, "transfer failed (libcurl 8: x)"},
        {"no libcurl error", CurlFailure::reason(CURLE_OK, false, "x"), Reason::None, {}, "none"},
        {"multi interface out of memory", CurlFailure::reason(CURLM_OUT_OF_MEMORY),
         Reason::OutOfMemory, LibcurlMulti{3, "Out of memory"},
         "out of memory (libcurl multi 3: Out of memory)"},
        {"multi interface failed", CurlFailure::reason(CURLM_INTERNAL_ERROR),
         Reason::LibcurlInternal, LibcurlMulti{4, "Internal error"},
         "libcurl internal error (libcurl multi 4: Internal error)"},
        {"errno",
         {Reason::DiskWrite, SystemError{ENOSPC}},
         Reason::DiskWrite,
         SystemError{ENOSPC},
         "disk write failed (ENOSPC: No space left on device)"},
        {"errno unknown to the C library",
         {Reason::Rename, SystemError{4242}},
         Reason::Rename,
         SystemError{4242},
         "rename failed (errno 4242)"},
        {"no errno",
         {Reason::DiskWrite, SystemError{0}},
         Reason::DiskWrite,
         {},
         "disk write failed"},
        {"a kind that says it all",
         Reason::DigestMismatch,
         Reason::DigestMismatch,
         {},
         "digest mismatch"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.reason.kind(), c.kind) << c.label;
        // Compared inside EXPECT_TRUE, with the reason's text added to show what was found.
        EXPECT_TRUE(c.reason.detail() == c.detail) << c.label << ": " << c.reason.text();
        EXPECT_EQ(c.reason.text(), c.text) << c.label;
    }
}

// The writer keeps the errno of the system call that failed, whatever errno says afterwards.
TEST(PackageFileWriterError, EachFailingCallKeepsItsErrno) {
    test::TempDir temp;
    const std::string file = (temp.path() / "package.part").string();
    // One block is 614400 bytes and the limit is 524288. A single block still fits in the writer's
    // buffer, so the limit is met only when close() flushes it; with two blocks the buffer
    // overflows and write() itself fails.
    const std::vector<char> block(600 * 1024,
                                  'x');  // more than the limit below, less than a buffer
    // Stops at the first write that fails, so that no later call follows the failure.
    const auto writeBlocks = [&](PackageFileWriter& writer, int count) {
        for (int i = 0; i < count; ++i) {
            if (!writer.write(block.data(), block.size())) {
                return false;
            }
        }
        return true;
    };
    struct Case {
        const char* label;
        std::function<bool(PackageFileWriter&)> call;  // the call that fails
        // 0 stands for a failure without an errno, as with the device, which is refused although
        // no system call failed.
        int error;
        const char* text;  // of the download's failure
    };
    const Case cases[] = {
        {"open in a missing folder",
         [&](PackageFileWriter& writer) {
             return writer.open((temp.path() / "missing" / "p.part").string(), 0);
         },
         ENOENT, "disk write failed (ENOENT: No such file or directory)"},
        {"open a folder",
         [&](PackageFileWriter& writer) { return writer.open(temp.path().string(), 0); }, EISDIR,
         "disk write failed (EISDIR: Is a directory)"},
        {"open through a link",
         [&](PackageFileWriter& writer) {
             // The link's target does not exist at this point. ELOOP rather than ENOENT shows that
             // the link itself is refused and not followed.
             fs::create_symlink(file, temp.path() / "link");
             return writer.open((temp.path() / "link").string(), 0);
         },
         ELOOP, "disk write failed (ELOOP: Too many levels of symbolic links)"},
        {"open a device", [&](PackageFileWriter& writer) { return writer.open("/dev/null", 0); }, 0,
         "disk write failed"},
        {"write past the size limit",
         [&](PackageFileWriter& writer) {
             // The limit ends with the lambda, so it does not reach the open that follows or the
             // later rows.
             const test::FileSizeLimit limit(512 * 1024);
             return writer.open(file, 0) && writeBlocks(writer, 2);
         },
         EFBIG, "disk write failed (EFBIG: File too large)"},
        {"close flushing past the size limit",
         [&](PackageFileWriter& writer) {
             // Both open and write have to succeed under the limit here, or close() would not be
             // reached and the errno would belong to another call.
             const test::FileSizeLimit limit(512 * 1024);
             return writer.open(file, 0) && writeBlocks(writer, 1) && writer.close();
         },
         EFBIG, "disk write failed (EFBIG: File too large)"},
        {"write after close",
         [&](PackageFileWriter& writer) {
             return writer.open(file, 0) && writer.close() && writeBlocks(writer, 1);
         },
         EBADF, "disk write failed (EBADF: Bad file descriptor)"},
    };
    for (const Case& c : cases) {
        // Starts each row from an empty folder, without the package file or link of the row
        // before.
        fs::remove_all(temp.path());
        fs::create_directories(temp.path());
        PackageFileWriter writer;
        EXPECT_FALSE(c.call(writer)) << c.label;
        // Clearing errno shows that error() returns a value kept at the time of the failure
        // instead of reading errno now.
        errno = 0;
        EXPECT_EQ(writer.error(), c.error) << c.label;
        const FailureReason reason(FailureReason::DiskWrite, SystemError{writer.error()});
        EXPECT_EQ(reason.text(), c.text) << c.label;

        // A later open that works starts without the failure.
        ASSERT_TRUE(writer.open(file, 0)) << c.label;
        // A writer can thus be used again after a failure without reporting the old one.
        EXPECT_EQ(writer.error(), 0) << c.label;
    }
}

// A private folder that cannot be made, and a lock that cannot be taken, keep the errno of the
// call that failed; a lock held elsewhere is no failure.
TEST(FolderAndLockError, EachFailingCallKeepsItsErrno) {
    test::TempDir temp;
    const fs::path file = temp.path() / "file";
    // One character over the longest name allowed, so creating the folder fails with ENAMETOOLONG.
    const std::string longName(NAME_MAX + 1, 'n');
    // Lives outside the row that uses it, so its lock is still held while the second lock is
    // tried.
    FileLock holder;
    struct Case {
        const char* label;
        // The lambda checks the status itself and hands the errno out through the parameter,
        // because folders and locks report it in different ways.
        std::function<bool(int& error)> call;  // true when it answered as expected
        int error;
    };
    const Case cases[] = {
        {"folder inside a file",
         [&](int& error) {
             // The path runs through a regular file, which is why the loop creates that file
             // before each call.
             return PrivateFolder::prepare((file / "cache").string(), &error) ==
                    PrivateFolder::Status::CannotCreate;
         },
         ENOTDIR},
        {"folder with too long a name",
         [&](int& error) {
             return PrivateFolder::prepare((temp.path() / longName).string(), &error) ==
                    PrivateFolder::Status::CannotCreate;
         },
         ENAMETOOLONG},
        {"no folder named",
         [&](int& error) {
             return PrivateFolder::prepare("", &error) == PrivateFolder::Status::CannotCreate;
         },
         ENOENT},
        {"lock on a missing file",
         [&](int& error) {
             FileLock lock;
             const bool failed =
                 lock.tryLock((temp.path() / "missing").string()) == FileLock::Result::Failed;
             error = lock.error();
             return failed;
         },
         ENOENT},
        {"private lock file that is a folder",
         [&](int& error) {
             // The path names an existing folder, which cannot be opened for writing as a file.
             FileLock lock;
             const bool failed =
                 lock.tryLockPrivateFile(temp.path().string(), false) == FileLock::Result::Failed;
             error = lock.error();
             return failed;
         },
         EISDIR},
        {"private lock file in a missing folder",
         [&](int& error) {
             FileLock lock;
             const bool failed =
                 lock.tryLockPrivateFile((temp.path() / "missing" / "lock").string(), false) ==
                 FileLock::Result::Failed;
             error = lock.error();
             return failed;
         },
         ENOENT},
        {"lock held elsewhere",
         [&](int& error) {
             FileLock lock;
             // Both locks are taken in one process. Busy is possible only if the lock belongs to
             // the open file; a lock owned by the process, as with plain fcntl locks, would be
             // granted twice.
             const bool busy = holder.tryLock(file.string()) == FileLock::Result::Locked &&
                               lock.tryLock(file.string()) == FileLock::Result::Busy;
             error = lock.error();
             return busy;
         },
         0},
    };
    for (const Case& c : cases) {
        std::ofstream(file) << "a file";
        // Starts at -1, which no row expects, so a call that leaves the error unset cannot pass,
        // not even where 0 is right.
        int error = -1;
        EXPECT_TRUE(c.call(error)) << c.label;
        EXPECT_EQ(error, c.error) << c.label;
    }
}

// A transfer keeps libcurl's own message (its error buffer), which says more than the code.
TEST(HttpTransferFailure, KeepsLibcurlsMessage) {
    struct Case {
        std::string url;
        FailureReason::Kind kind;
        int code;
        // Only the start is compared, because the message about the refused connection goes on
        // with the time it took.
        const char* message;  // how it starts
    };
    // The first row relies on nothing listening on port 1 of this machine. The second uses the
    // reserved "invalid" domain, which never resolves, so neither row needs a server.
    const Case cases[] = {
        {"http://127.0.0.1:1/p.bin", FailureReason::ConnectionRefused, CURLE_COULDNT_CONNECT,
         "Failed to connect to 127.0.0.1 port 1 after "},
        {"http://host.invalid/p.bin", FailureReason::NameNotResolved, CURLE_COULDNT_RESOLVE_HOST,
         "Could not resolve host: host.invalid"},
    };
    ::setenv("no_proxy", "*", 1);  // a proxy from the environment must not answer instead
    for (const Case& c : cases) {
        HttpTransfer transfer;
        const FailureReason failure = transfer.perform({c.url, {}, std::nullopt}).failure;
        EXPECT_EQ(failure.kind(), c.kind) << failure.text();
        const auto* libcurl = std::get_if<Libcurl>(&failure.detail());
        // Has to stop the test here, as the lines below use the pointer.
        ASSERT_NE(libcurl, nullptr) << failure.text();
        EXPECT_EQ(libcurl->code, c.code) << failure.text();
        EXPECT_TRUE(libcurl->message.starts_with(c.message)) << failure.text();
        // The general text for the code would mean that the error buffer was empty or ignored, so
        // the message must differ from it.
        EXPECT_NE(libcurl->message, curl_easy_strerror(CURLcode(c.code))) << failure.text();
    }
}

}  // namespace
}  // namespace orv
