/*
 * Checks the client side of a framed request and reply over a Unix socket. ScriptedPortServer
 * plays the other end: it takes one connection, keeps the request and sends prepared chunks, so a
 * test chooses how a reply is split, cut short or delayed. The client must return the body without
 * its four-byte length, or nothing, with a failure kind for callers that pass a place for it. The
 * last group puts links or another user's socket at the expected path and uses SilentListener to
 * see whether the client connected.
 */
#include "plugin/MessagePortClient.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "plugin/MessageFrame.h"
#include "tests/plugin/TemporaryRuntimeDir.h"

namespace orv {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Builds the four-byte length that precedes a reply, highest byte first: 300 is 0x12C and becomes
// 00 00 01 2C.
std::string bigEndianLength(uint32_t length) {
    return {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
            static_cast<char>(length >> 8), static_cast<char>(length)};
}

// Accepts one connection, records the request bytes, then writes the scripted chunks with a pause
// before each, and closes.
class ScriptedPortServer {
  public:
    // Binds and listens before the thread starts, so a client may connect as soon as the
    // constructor returns; the kernel queues it until accept runs. If binding fails no thread is
    // started, and both request and the destructor allow for that.
    ScriptedPortServer(const std::string& path, std::vector<std::string> chunks,
                       std::chrono::milliseconds pause = 0ms)
        : chunks_(std::move(chunks)), pause_(pause) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 4) != 0) {
            return;
        }
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedPortServer() {
        // Wakes a thread still blocked in accept when no client ever came; without it the join
        // would hang. The descriptor is closed only after the join, so the thread never uses a
        // number that has been reused.
        shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) {
            thread_.join();
        }
        close(listener_);
    }
    std::string request() {
        // Joining waits until the one connection has been served and makes request_ readable from
        // this thread. It blocks if no client connects, so call it after the client's request.
        if (thread_.joinable()) {
            thread_.join();
        }
        return request_;
    }

  private:
    void serve() {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) {
            return;
        }
        char buffer[8];
        size_t got = 0;
        // A stream read may return fewer bytes than asked for, hence the loop. A client that
        // closes early ends it, and the bytes received so far are kept.
        while (got < sizeof buffer) {
            const ssize_t n = read(connection, buffer + got, sizeof buffer - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        request_.assign(buffer, got);
        for (const std::string& chunk : chunks_) {
            std::this_thread::sleep_for(pause_);
            // A client that has given up may already have closed its end. MSG_NOSIGNAL turns that
            // into an error return instead of a SIGPIPE that would end the test process.
            if (send(connection, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) {
                break;
            }
        }
        close(connection);
    }

    int listener_ = -1;
    std::vector<std::string> chunks_;
    std::chrono::milliseconds pause_;
    std::thread thread_;
    std::string request_;
};

class MessagePortClientTest : public ::testing::Test {
  protected:
    TemporaryRuntimeDir dir_;
    std::string path_ = dir_.socketPath();
};

TEST_F(MessagePortClientTest, SendsTheFramedRequestAndReturnsTheReplyBytes) {
    // The explicit length 5 keeps the zero byte and what follows; as a plain C string the body
    // would end after "ab".
    ScriptedPortServer server(path_, {bigEndianLength(5) + std::string("ab\0cd", 5)});
    EXPECT_EQ(MessagePortClient(path_).request(106), std::string("ab\0cd", 5));
    const auto frame = MessageFrame::encodeRequest(106);
    EXPECT_EQ(server.request(), std::string(frame.begin(), frame.end()));
}

TEST_F(MessagePortClientTest, AssemblesAReplyThatArrivesInPieces) {
    // The length 00 00 00 06 is spread over three chunks, and the third also carries the first two
    // body bytes. The literal is split after \x06 because a hex escape would otherwise swallow the
    // digits "12".
    ScriptedPortServer server(path_,
                              {"\0"s, "\0\0"s,
                               "\x06"
                               "12"s,
                               "3", "456"},
                              20ms);
    EXPECT_EQ(MessagePortClient(path_).request(103), "123456");
}

TEST_F(MessagePortClientTest, AcceptsAReplyOfExactlyTheLimit) {
    const std::string body(MessageFrame::kMaxReplyLength, 'x');
    ScriptedPortServer server(path_, {bigEndianLength(MessageFrame::kMaxReplyLength), body});
    const auto reply = MessagePortClient(path_).request(109);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->size(), MessageFrame::kMaxReplyLength);
}

TEST_F(MessagePortClientTest, RefusesAReplyAnnouncedOverTheLimit) {
    const std::string body(MessageFrame::kMaxReplyLength + 1, 'x');
    // The whole body is sent, so the refusal comes from the announced length and not from missing
    // bytes.
    ScriptedPortServer server(path_, {bigEndianLength(MessageFrame::kMaxReplyLength + 1), body});
    EXPECT_EQ(MessagePortClient(path_).request(109), std::nullopt);
}

TEST_F(MessagePortClientTest, FailsWhenTheReplyEndsEarly) {
    const std::vector<std::vector<std::string>> replies = {
        {},                               // closed without a byte
        {"\0\0"s},                        // half a length
        {bigEndianLength(10) + "short"},  // fewer bytes than announced
    };
    for (const auto& chunks : replies) {
        ScriptedPortServer server(path_, chunks);
        MessagePortClient::Failure failure = MessagePortClient::Failure::None;
        EXPECT_EQ(MessagePortClient(path_).request(103, &failure), std::nullopt);
        // Cut off, not late: the client answered, so nothing waits out a time-out.
        EXPECT_EQ(failure, MessagePortClient::Failure::Receive);
        // The socket file outlives its server, and the next round could not bind to the same path
        // while it exists.
        unlink(path_.c_str());
    }
}

TEST_F(MessagePortClientTest, GivesUpWhenTheReplyIsLaterThanTheReceiveTimeOut) {
    // The server waits 600ms before its first byte while the client allows 150ms for receiving, so
    // the time-out comes first by a wide margin.
    ScriptedPortServer server(path_, {bigEndianLength(1) + "1"}, 600ms);
    const auto start = std::chrono::steady_clock::now();
    MessagePortClient::Failure failure = MessagePortClient::Failure::None;
    EXPECT_EQ(MessagePortClient(path_, 1000ms, 150ms).request(102, &failure), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // bound against a hang
    EXPECT_EQ(failure, MessagePortClient::Failure::ReceiveTimedOut);
    EXPECT_TRUE(MessagePortClient::timedOut(failure));
}

TEST_F(MessagePortClientTest, FailsWithoutAListeningSocket) {
    const std::string tooLong = dir_.path() + "/" + std::string(120, 'p');
    std::ofstream(dir_.path() + "/plain-file") << "not a socket";
    // In order: no file at all, a name longer than a socket address can hold (108 bytes on Linux),
    // a regular file, and an empty path.
    for (const std::string& path : {path_, tooLong, dir_.path() + "/plain-file", std::string()}) {
        EXPECT_EQ(MessagePortClient(path).request(103), std::nullopt) << path;
    }
}

// A listening socket that never accepts: a client that connected shows as a pending connection.
class SilentListener {
  public:
    explicit SilentListener(const std::string& path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        listening_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     listen(fd_, 4) == 0;
    }
    ~SilentListener() { close(fd_); }
    bool listening() const { return listening_; }
    bool contacted() const {
        // A connection to a Unix stream socket completes without accept and waits in the queue,
        // which makes the listener readable. The zero time-out only looks and does not wait.
        pollfd entry{fd_, POLLIN, 0};
        return poll(&entry, 1, 0) > 0;
    }

  private:
    int fd_ = -1;
    bool listening_ = false;
};

struct ForeignPathCase {
    const char* what;
    bool needsRoot;
    // Puts something at path, given a live socket of this user at socketPath.
    void (*plant)(const std::string& socketPath, const std::string& path);
};

void PrintTo(const ForeignPathCase& c, std::ostream* out) {
    *out << c.what;
}

class ForeignPathTest : public ::testing::TestWithParam<ForeignPathCase> {};

TEST_P(ForeignPathTest, IsNotConnectedTo) {
    // Giving a file to another user needs privileges, so without root the case is skipped and not
    // counted as a failure.
    if (GetParam().needsRoot && geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a socket to another user";
    }
    TemporaryRuntimeDir dir;
    const std::string socketPath = dir.path() + "/users-socket";
    const std::string path = dir.socketPath();
    const SilentListener listener(socketPath);
    // Without this check the test could pass merely because nothing was listening.
    ASSERT_TRUE(listener.listening());
    GetParam().plant(socketPath, path);

    EXPECT_EQ(MessagePortClient(path, 200ms, 200ms).request(103), std::nullopt) << GetParam().what;
    // The decisive check: a client that did connect would get no reply from the silent listener
    // and also return nothing, after its time-out.
    EXPECT_FALSE(listener.contacted()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ForeignPathTest,
    ::testing::Values(ForeignPathCase{"a link to a socket of the user", false,
                                      [](const std::string& socketPath, const std::string& path) {
                                          ASSERT_EQ(symlink(socketPath.c_str(), path.c_str()), 0);
                                      }},
                      ForeignPathCase{"a link to a link to it", false,
                                      [](const std::string& socketPath, const std::string& path) {
                                          // Two links in a row catch a check that follows just one
                                          // level and then looks at the result.
                                          const std::string middle = path + "-middle";
                                          ASSERT_EQ(symlink(socketPath.c_str(), middle.c_str()), 0);
                                          ASSERT_EQ(symlink(middle.c_str(), path.c_str()), 0);
                                      }},
                      // The server runs as this user, so only the file's owner tells.
                      ForeignPathCase{"the socket itself, owned by another user", true,
                                      [](const std::string& socketPath, const std::string& path) {
                                          // Renaming moves the name but not the socket, so
                                          // connecting through the new path would still reach the
                                          // listener.
                                          ASSERT_EQ(rename(socketPath.c_str(), path.c_str()), 0);
                                          ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
                                      }}));

}  // namespace
}  // namespace orv
