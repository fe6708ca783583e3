// What the messaging client sends back on the message port, through the real client over a Unix
// socket: the frame (length and body), then the text and integer decoding of the body.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "fuzz/FuzzCheck.h"
#include "plugin/MessageFrame.h"
#include "plugin/MessagePortClient.h"
#include "plugin/ReplyDecoder.h"

namespace {

using orv::MessageFrame;

// A messaging client that reads each request and answers it with the bytes of the current input,
// then closes the connection.
class ReplayingPort {
  public:
    ReplayingPort() {
        char folder[] = "/tmp/orv-fuzz-port-XXXXXX";
        ORV_FUZZ_CHECK(::mkdtemp(folder) != nullptr);
        folder_ = folder;
        path_ = folder_ + "/port";
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path_.c_str(), path_.size());
        ORV_FUZZ_CHECK(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) ==
                           0 &&
                       ::listen(listener_, 4) == 0);
        std::thread([this] { serve(); }).detach();
    }

    ~ReplayingPort() {
        ::unlink(path_.c_str());
        ::rmdir(folder_.c_str());
    }

    const std::string& path() const { return path_; }

    void setReply(std::string_view reply) {
        const std::lock_guard<std::mutex> lock(mutex_);
        reply_.assign(reply);
    }

  private:
    void serve() {
        for (;;) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            char request[8];
            std::size_t got = 0;
            while (got < sizeof request) {
                const ssize_t n = ::read(connection, request + got, sizeof request - got);
                if (n <= 0) {
                    break;
                }
                got += std::size_t(n);
            }
            std::string reply;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                reply = reply_;
            }
            std::size_t sent = 0;
            while (sent < reply.size()) {
                const ssize_t n =
                    ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    break;
                }
                sent += std::size_t(n);
            }
            ::close(connection);
        }
    }

    std::string folder_;
    std::string path_;
    int listener_ = -1;
    std::mutex mutex_;
    std::string reply_;
};

std::uint32_t bigEndianLength(std::string_view bytes) {
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        length = (length << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return length;
}

// atoi's reading of the text, held within the 32-bit range.
std::int32_t referenceInteger(std::string_view bytes) {
    const std::string text(bytes);
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(value < INT32_MIN ? INT32_MIN
                                                       : (value > INT32_MAX ? INT32_MAX : value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ReplayingPort port;
    const std::string_view sent(reinterpret_cast<const char*>(data), size);
    port.setReply(sent);
    // The port always answers at once and then closes; the long time-outs only keep a slow,
    // loaded machine from passing for a client that failed to answer.
    const std::optional<std::string> reply =
        orv::MessagePortClient(port.path(), std::chrono::seconds(30), std::chrono::seconds(30))
            .request(103);

    const bool complete = sent.size() >= 4 &&
                          bigEndianLength(sent) <= MessageFrame::kMaxReplyLength &&
                          sent.size() - 4 >= bigEndianLength(sent);
    ORV_FUZZ_CHECK(reply.has_value() == complete);
    if (!reply) {
        return 0;
    }
    ORV_FUZZ_CHECK(*reply == sent.substr(4, bigEndianLength(sent)));

    char* const text = orv::ReplyDecoder::decodeText(*reply);
    ORV_FUZZ_CHECK(text != nullptr);
    ORV_FUZZ_CHECK(std::memcmp(text, reply->data(), reply->size()) == 0 &&
                   text[reply->size()] == '\0');
    std::free(text);

    ORV_FUZZ_CHECK(orv::ReplyDecoder::decodeInteger(*reply) == referenceInteger(*reply));
    return 0;
}
