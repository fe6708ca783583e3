/*
 * Runs HttpTransfer against loopback servers and checks which responses and bytes reach a
 * receiver, what the result holds without one, and which protocols a redirect may lead to. The
 * fixture registers its routes and starts a plain http server before each test; a test then
 * performs a request and compares what was collected with what the route sent. The https test adds
 * a TLS server whose redirects lead either back to itself or to the plain one.
 */
#include "updater/services/net/HttpTransfer.h"

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SelfSignedCertificate.h"

#include <gtest/gtest.h>

#include <string>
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
    // Blocks are appended across all responses, so a redirect body that slipped through would
    // stand in front of "package".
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
        server_.server().Get(
            "/moved", [this](const httplib::Request&, httplib::Response& response) {
                response.set_redirect(url("/final"), 302);
                // Both headers are bait: /final sends another ETag and no Content-Disposition, so
                // a value carried over from the 302 shows up in either field.
                response.set_header("ETag", "\"redirect\"");
                response.set_header("Content-Disposition", "attachment; filename=redirect.bin");
                response.set_content("the redirect's own body", "text/plain");
            });
        server_.server().Get("/final", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("ETag", "\"final\"");
            response.set_content("package", "application/octet-stream");
        });
        server_.server().Get("/chunked", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("application/octet-stream",
                                                  [](std::size_t offset, httplib::DataSink& sink) {
                                                      // The offset counts the bytes already sent: the
                                                      // first call gets 0 and writes 5 bytes, a later call
                                                      // gets 5 and ends the body.
                                                      if (offset == 0) {
                                                          sink.write("chunk", 5);
                                                      } else {
                                                          sink.done();
                                                      }
                                                      return true;
                                                  });
        });
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server_.start());
    }
    std::string url(const std::string& path) const { return server_.url(path); }

    test::LoopbackHttpServer server_;
};

// libcurl hands a followed redirect's headers to the transfer, which keeps them from the
// receiver; the redirect's body libcurl drops itself (the transfer counts on that, and the body
// check below fails on a libcurl that does not).
TEST_F(HttpTransferTest, TheReceiverSeesOnlyTheFinalResponseAfterARedirect) {
    HttpTransfer transfer;
    RecordingReceiver receiver;
    const auto result = transfer.perform({url("/moved"), {}, std::nullopt}, &receiver);
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.status, 200);
    // Fatal, because the next line indexes the first entry.
    ASSERT_EQ(receiver.responses.size(), 1u);
    const auto& seen = receiver.responses[0];
    EXPECT_EQ(seen.status, 200);
    EXPECT_EQ(seen.etag, "\"final\"");
    EXPECT_EQ(seen.disposition, "");
    // "package" has 7 bytes; the redirect's own body has 23.
    EXPECT_EQ(seen.length, 7);
    EXPECT_EQ(seen.url, url("/final"));
    EXPECT_EQ(receiver.body, "package");
}

TEST_F(HttpTransferTest, AChunkedBodyHasNoLength) {
    HttpTransfer transfer;
    RecordingReceiver receiver;
    EXPECT_FALSE(transfer.perform({url("/chunked"), {}, std::nullopt}, &receiver).failure);
    ASSERT_EQ(receiver.responses.size(), 1u);
    // Without a Content-Length the transfer reports -1, which keeps an unknown length apart from
    // an empty body's 0.
    EXPECT_EQ(receiver.responses[0].length, -1);
    EXPECT_EQ(receiver.body, "chunk");
}

TEST_F(HttpTransferTest, WithoutAReceiverTheFinalBodyIsTheResult) {
    HttpTransfer transfer;
    const auto result = transfer.perform({url("/moved"), {}, std::nullopt});
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.body, "package");
}

TEST(HttpTransferRedirects, FromHttpsOnlyToHttps) {
    struct Case {
        const char* url;
        const char* protocols;
    };
    // URL schemes ignore case, so the upper-case row must get the same restriction as the
    // lower-case one.
    const Case cases[] = {
        {"https://update.orvbrowser.example", "https"},
        {"HTTPS://dl.orvbrowser.example/p.pkg", "https"},
        {"http://127.0.0.1:8080/", "http,https"},
        {"", "http,https"},  // fails at the start anyway
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(HttpTransfer::redirectProtocols(c.url), c.protocols) << c.url;
    }
}

// A package at an https address never comes from plain http: the redirect there is refused and
// the receiver hears nothing; a redirect to https is followed.
TEST_F(HttpTransferTest, AnHttpsDownloadIsNeverRedirectedToHttp) {
    // Declared before the TLS server, so it is destroyed after it.
    test::SelfSignedCertificate certificate;
    test::LoopbackHttpServer tls(certificate.certificatePath(), certificate.keyPath());
    // The target exists on the plain server and would answer 200, so an empty receiver below
    // cannot come from a missing page.
    tls.server().Get("/to-http", [this](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(url("/final"), 302);
    });
    tls.server().Get("/to-https", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(tls.url("/package"), 302);
    });
    tls.server().Get("/package", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("signed bytes", "application/octet-stream");
    });
    ASSERT_TRUE(tls.start());
    HttpTransfer::Options options;
    // A self-signed certificate chains to no public authority, so it is named as its own CA.
    options.caFile = certificate.certificatePath();
    HttpTransfer transfer(options);

    // The permitted redirect goes first: it shows that the certificate and redirects work with
    // this transfer, leaving the protocol as the difference in the second request.
    RecordingReceiver followed;
    EXPECT_FALSE(transfer.perform({tls.url("/to-https"), {}, std::nullopt}, &followed).failure);
    EXPECT_EQ(followed.body, "signed bytes");

    RecordingReceiver refused;
    const auto result = transfer.perform({tls.url("/to-http"), {}, std::nullopt}, &refused);
    // Checking the kind keeps a failed connection or handshake from passing as a refusal.
    EXPECT_EQ(result.failure.kind(), FailureReason::RedirectRefused) << result.failure.text();
    EXPECT_TRUE(refused.responses.empty());
    EXPECT_TRUE(refused.body.empty());
}

}  // namespace
}  // namespace orv
