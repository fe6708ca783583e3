// The version check against an update service that misbehaves on the wire: a reply cut off by a
// dying server, a reply that drips in slowly, an HTTPS server whose certificate does not verify
// or that redirects to plain HTTP. Each failure logs its reason when logging is on.

#include "tests/support/CheckSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScriptedTcpServer.h"
#include "tests/support/SelfSignedCertificate.h"
#include "updater/versioncheck/VersionCheckClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using orv::VersionCheckClient;
using orv::VersionInfo;
using orv::test::checkFailure;
using orv::test::checkSettings;
using orv::test::LogCapture;
using orv::test::LoopbackHttpServer;
using orv::test::ScriptedTcpServer;
using orv::test::SelfSignedCertificate;

// Runs one check and blocks until it has ended, so callers can time it from outside.
VersionInfo check(const std::string& url, std::chrono::milliseconds idle = 5000ms) {
    return VersionCheckClient(checkSettings(url, idle)).checkVersion("2.1.1620.400", 100608);
}

// Ends with the blank line that closes the headers. Anything passed in extra has to bring its own
// "\r\n", or it would run into that line.
std::string headers(const std::string& extra) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + extra + "\r\n";
}

// A reply of `body` sent one byte every `pause` after its headers.
ScriptedTcpServer drip(const std::string& body, std::chrono::milliseconds pause) {
    // The announced length is the true one, so the reply is complete only when the last byte has
    // arrived.
    std::vector<ScriptedTcpServer::Piece> pieces = {
        {headers("Content-Length: " + std::to_string(body.size()) + "\r\n")}};
    for (const char c : body) {
        pieces.push_back({std::string(1, c), pause});
    }
    return ScriptedTcpServer(pieces, ScriptedTcpServer::End::Close);
}

TEST(UpdateServiceFaults, AReplyCutOffByADyingServerFails) {
    using End = ScriptedTcpServer::End;
    struct Case {
        const char* what;
        std::string sent;
        End end;
        const char* reason;
    };
    // A complete JSON object that offers an update. In the cases that send it whole, a client that
    // overlooked the broken transfer would report version 3.0 and not a failure.
    const std::string body = R"({"Flags": 1, "NewVer": "3.0"})";
    // Promises 50 bytes more than are sent, the same 50 that the expected reason names as
    // remaining.
    const std::string announced = "Content-Length: " + std::to_string(body.size() + 50) + "\r\n";
    const char* const shortBody =
        "body shorter than announced (libcurl 18: transfer closed with 50 bytes remaining to read)";
    const char* const shortChunks =
        "body shorter than announced (libcurl 18: transfer closed with outstanding read data "
        "remaining)";
    // What follows "Recv failure: " is the system's own error text, so it is left open.
    const char* const reset = "connection lost (libcurl 56: Recv failure: *)";
    // Chunk sizes are hexadecimal. "40" announces 64 bytes, of which the body supplies 29, so the
    // chunk itself is cut short. "1d" is exactly 29, so that chunk is whole and only the closing
    // chunk of size zero is absent; this must fail just the same.
    const Case cases[] = {
        {"closed within the status line", "HTTP/1.1 20", End::Close,
         "no response (libcurl 52: Empty reply from server)"},
        {"closed within the headers", "HTTP/1.1 200 OK\r\nContent-Le", End::Reset, reset},
        {"closed before the announced length", headers(announced) + body, End::Close, shortBody},
        {"reset before the announced length", headers(announced) + body, End::Reset, reset},
        {"killed before the announced length", headers(announced) + body, End::Kill, shortBody},
        {"closed within a chunk", headers("Transfer-Encoding: chunked\r\n") + "40\r\n" + body,
         End::Close, shortChunks},
        {"closed before the last chunk",
         headers("Transfer-Encoding: chunked\r\n") + "1d\r\n" + body + "\r\n", End::Close,
         shortChunks},
    };
    for (const auto& [c, on] : orv::test::casesWithLogging(cases)) {
        LogCapture log("orv.check", on);
        ScriptedTcpServer server({{c.sent}}, c.end);
        // The result must be the same with logging on or off; only the logged reason depends on
        // it.
        EXPECT_EQ(check(server.url()), checkFailure()) << c.what;
        log.expectReason(on, std::string("check failed: ") + c.reason, c.what);
    }
}

TEST(UpdateServiceFaults, AReplyDrippingFasterThanTheIdleTimeOutIsRead) {
    // The body has 42 bytes, so the drip takes about 4.2 s. That is longer than the idle time-out
    // of 3 s, although each single gap is only 0.1 s.
    ScriptedTcpServer server = drip(R"({"Flags": 1, "NewVer": "3.0.1", "Size": 7})", 100ms);
    const auto idle = 3000ms;
    const auto start = std::chrono::steady_clock::now();
    const VersionInfo r = check(server.url(), idle);
    // Guards the test itself: if the reply were over sooner, a time-out wrongly applied to the
    // whole transfer would go unnoticed.
    EXPECT_GT(std::chrono::steady_clock::now() - start, idle) << "the drip outlasts the time-out";
    EXPECT_FALSE(r.isConnectionError());
    EXPECT_TRUE(r.hasNewVersion());
    EXPECT_EQ(r.version(), "3.0.1");
    EXPECT_EQ(r.size(), 7u);
}

TEST(UpdateServiceFaults, TheCheckHasADeadlineOf30Seconds) {
    // Both ways of getting settings are checked, so a client built from either one has the
    // deadline.
    EXPECT_EQ(VersionCheckClient::Settings().transport.deadline, 30s);
    EXPECT_EQ(VersionCheckClient::defaultSettings().transport.deadline, 30s);
    EXPECT_EQ(VersionCheckClient::defaultSettings().transport.idleTimeout, 5s);
}

// A reply that keeps dripping, never idle for long, fails at the check's deadline (1 s here
// instead of 30) instead of holding the only check that may run.
TEST(UpdateServiceFaults, AReplyDrippingPastTheDeadlineFails) {
    for (const bool on : {true, false}) {
        LogCapture log("orv.check", on);
        ScriptedTcpServer server = drip(R"({"Flags": 1, "NewVer": "3.0.1", "Size": 7})", 100ms);
        // The idle time-out is far above the gaps of 100 ms, which leaves the deadline as the only
        // limit this drip can run into.
        auto settings = checkSettings(server.url(), 3000ms);
        settings.transport.deadline = 1000ms;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(VersionCheckClient(settings).checkVersion("2.1.1620.400", 100608),
                  checkFailure());
        const auto took = std::chrono::steady_clock::now() - start;
        // The lower bound shows that the check did not give up early. The upper one lies below the
        // 4.2 s that the whole reply would take.
        EXPECT_GE(took, 1000ms);
        EXPECT_LT(took, 3000ms) << "ended by its deadline, not by the end of the reply";
        log.expectReason(on, "check failed: deadline passed", "drip");
    }
}

TEST(UpdateServiceFaults, HttpsWithACertificateThatDoesNotVerifyIsRefused) {
    SelfSignedCertificate certificate;
    LoopbackHttpServer server(certificate.certificatePath(), certificate.keyPath());
    // Counts over the whole test, so the requests of both clients add up here.
    std::atomic<int> requests{0};
    server.server().Post("/", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.set_content(R"({"Flags": 1, "NewVer": "3.0"})", "application/json");
    });
    ASSERT_TRUE(server.start());

    // The server answers a client that skips verification ...
    httplib::SSLClient unchecked("127.0.0.1", server.port());
    // The control: it shows that the server is up and answers, so the refusals below can only come
    // from verifying the certificate.
    unchecked.enable_server_certificate_verification(false);
    const auto answer = unchecked.Post("/", "{}", "text/plain");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    ASSERT_EQ(requests.load(), 1);

    // ... while the check refuses it before sending the request, and says why.
    for (const bool on : {true, false}) {
        LogCapture log("orv.check", on);
        EXPECT_EQ(check(server.url()), checkFailure());
        log.expectReason(on,
                         "check failed: TLS failure (libcurl 60: SSL certificate problem: "
                         "self-signed certificate)",
                         "self-signed");
    }
    // Still the one request of the unchecked client. The TLS handshake comes before the HTTP
    // request, so a check that fails there has sent no version data.
    EXPECT_EQ(requests.load(), 1);
}

// An https service can redirect only to https: a redirect to plain http, where any network
// attacker could write the reply, is refused before anything is sent there.
TEST(UpdateServiceFaults, AnHttpsCheckIsNeverRedirectedToHttp) {
    SelfSignedCertificate certificate;
    LoopbackHttpServer plain;
    std::atomic<int> plainRequests{0};
    // Matches every path, so a request that strays here is counted wherever it was aimed.
    plain.server().Post(".*", [&](const httplib::Request&, httplib::Response& response) {
        ++plainRequests;
        response.set_content(R"({"Flags": 1, "NewVer": "6.6.6"})", "application/json");
    });
    ASSERT_TRUE(plain.start());
    LoopbackHttpServer server(certificate.certificatePath(), certificate.keyPath());
    server.server().Post("/", [&](const httplib::Request&, httplib::Response& response) {
        // Status 307 keeps the method and the body, so the followed request is again a POST and
        // finds the handler for "/moved".
        response.set_redirect(server.url("/moved"), 307);
    });
    server.server().Post("/plain", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(plain.url("/"), 307);
    });
    server.server().Post("/moved", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"Flags": 1, "NewVer": "3.0"})", "application/json");
    });
    ASSERT_TRUE(server.start());
    for (const bool on : {true, false}) {
        LogCapture log("orv.check", on);
        auto settings = checkSettings(server.url());
        // Makes the self-signed certificate verify. Without it the check would already fail in the
        // TLS handshake, and the redirects would never be tried.
        settings.transport.caFile = certificate.certificatePath();
        // The control for the refusal below: with the same settings a redirect that stays on https
        // succeeds, so redirects as such are not what fails.
        const VersionInfo followed = VersionCheckClient(settings).checkVersion("2.1", 1);
        EXPECT_FALSE(followed.isConnectionError()) << "https to https is followed";
        EXPECT_EQ(followed.version(), "3.0");
        // A check that succeeds logs nothing, even with logging on.
        EXPECT_TRUE(log.take().empty());

        // Only the URL changes from the check before, so the target of the redirect is what makes
        // this one fail.
        settings.serviceUrl = server.url("/plain");
        EXPECT_EQ(VersionCheckClient(settings).checkVersion("2.1", 1), checkFailure());
        log.expectReason(on,
                         "check failed: redirect refused (libcurl 1: Protocol \"http\" not "
                         "supported or disabled in libcurl)",
                         "https to http");
    }
    // Checked after both passes: refusing the protocol has to happen before a request goes out,
    // not once the reply is in.
    EXPECT_EQ(plainRequests.load(), 0);
}

}  // namespace
