#include "updater/services/HttpTransfer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

// Keeps what the transfer hands over: each final response's headers of interest and the body.
class RecordingReceiver : public HttpTransfer::Receiver {
  public:
    struct Seen {
        long status;
        std::string etag;
        std::string disposition;
        std::int64_t length;
        std::string url;
    };
    std::vector<Seen> responses;
    std::string body;

    bool onResponse(const HttpTransfer::Response& response) override {
        responses.push_back({response.status(), response.header("ETag"),
                             response.header("Content-Disposition"), response.contentLength(),
                             response.effectiveUrl()});
        return true;
    }
    bool onData(const char* bytes, std::size_t length) override {
        body.append(bytes, length);
        return true;
    }
};

class HttpTransferTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("no_proxy", "127.0.0.1", 1);
        server_.Get("/moved", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(url("/final"), 302);
            response.set_header("ETag", "\"redirect\"");
            response.set_header("Content-Disposition", "attachment; filename=redirect.bin");
            response.set_content("the redirect's own body", "text/plain");
        });
        server_.Get("/final", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("ETag", "\"final\"");
            response.set_content("package", "application/octet-stream");
        });
        server_.Get("/chunked", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("application/octet-stream",
                                                  [](std::size_t offset, httplib::DataSink& sink) {
                                                      if (offset == 0) {
                                                          sink.write("chunk", 5);
                                                      } else {
                                                          sink.done();
                                                      }
                                                      return true;
                                                  });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void TearDown() override {
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(HttpTransferTest, TheReceiverSeesOnlyTheFinalResponseAfterARedirect) {
    HttpTransfer transfer;
    RecordingReceiver receiver;
    const auto result = transfer.perform({url("/moved"), {}, std::nullopt}, &receiver);
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.status, 200);
    ASSERT_EQ(receiver.responses.size(), 1u);
    const auto& seen = receiver.responses[0];
    EXPECT_EQ(seen.status, 200);
    EXPECT_EQ(seen.etag, "\"final\"");
    EXPECT_EQ(seen.disposition, "");
    EXPECT_EQ(seen.length, 7);
    EXPECT_EQ(seen.url, url("/final"));
    EXPECT_EQ(receiver.body, "package");
}

TEST_F(HttpTransferTest, AChunkedBodyHasNoLength) {
    HttpTransfer transfer;
    RecordingReceiver receiver;
    EXPECT_FALSE(transfer.perform({url("/chunked"), {}, std::nullopt}, &receiver).failure);
    ASSERT_EQ(receiver.responses.size(), 1u);
    EXPECT_EQ(receiver.responses[0].length, -1);
    EXPECT_EQ(receiver.body, "chunk");
}

TEST_F(HttpTransferTest, WithoutAReceiverTheFinalBodyIsTheResult) {
    HttpTransfer transfer;
    const auto result = transfer.perform({url("/moved"), {}, std::nullopt});
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.body, "package");
}

}  // namespace
}  // namespace orv
