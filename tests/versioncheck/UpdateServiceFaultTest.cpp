// The version check against an update service that misbehaves on the wire: a reply cut off by a
// dying server, a reply that drips in slowly, an HTTPS server whose certificate does not verify
// or that redirects to plain HTTP. Each failure logs its reason when logging is on.

#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedTcpServer.h"
#include "tests/support/SelfSignedCertificate.h"
#include "tests/versioncheck/LoopbackServer.h"
#include "updater/versioncheck/VersionCheckClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using orv::VersionCheckClient;
using orv::VersionInfo;
using orv::test::LogCapture;
using orv::test::ScriptedTcpServer;
using orv::test::SelfSignedCertificate;

VersionInfo failure() {
    VersionInfo r;
    r.setIsConnectionError(true);
    return r;
}

VersionCheckClient::Settings settingsFor(const std::string& url,
                                         std::chrono::milliseconds idle = 5000ms) {
    VersionCheckClient::Settings settings;
    settings.serviceUrl = url;
    settings.uin = "20480512";
    settings.transport.idleTimeout = idle;
    return settings;
}

VersionInfo check(const std::string& url, std::chrono::milliseconds idle = 5000ms) {
    return VersionCheckClient(settingsFor(url, idle)).checkVersion("2.1.1620.400", 100608);
}

std::string headers(const std::string& extra) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + extra + "\r\n";
}

// A reply of `body` sent one byte every `pause` after its headers.
ScriptedTcpServer drip(const std::string& body, std::chrono::milliseconds pause) {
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
    const std::string body = R"({"Flags": 1, "NewVer": "3.0"})";
    const std::string announced = "Content-Length: " + std::to_string(body.size() + 50) + "\r\n";
    const char* const shortBody =
        "body shorter than announced (libcurl 18: transfer closed with 50 bytes remaining to read)";
    const char* const shortChunks =
        "body shorter than announced (libcurl 18: transfer closed with outstanding read data "
        "remaining)";
    const char* const reset = "connection lost (libcurl 56: Recv failure: *)";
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
        EXPECT_EQ(check(server.url()), failure()) << c.what;
        log.expectReason(on, std::string("check failed: ") + c.reason, c.what);
    }
}

TEST(UpdateServiceFaults, AReplyDrippingFasterThanTheIdleTimeOutIsRead) {
    ScriptedTcpServer server = drip(R"({"Flags": 1, "NewVer": "3.0.1", "Size": 7})", 100ms);
    const auto idle = 3000ms;
    const auto start = std::chrono::steady_clock::now();
    const VersionInfo r = check(server.url(), idle);
    EXPECT_GT(std::chrono::steady_clock::now() - start, idle) << "the drip outlasts the time-out";
    EXPECT_FALSE(r.isConnectionError());
    EXPECT_TRUE(r.hasNewVersion());
    EXPECT_EQ(r.version(), "3.0.1");
    EXPECT_EQ(r.size(), 7u);
}

TEST(UpdateServiceFaults, TheCheckHasADeadlineOf30Seconds) {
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
        auto settings = settingsFor(server.url(), 3000ms);
        settings.transport.deadline = 1000ms;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(VersionCheckClient(settings).checkVersion("2.1.1620.400", 100608), failure());
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, 1000ms);
        EXPECT_LT(took, 3000ms) << "ended by its deadline, not by the end of the reply";
        log.expectReason(on, "check failed: deadline passed", "drip");
    }
}

TEST(UpdateServiceFaults, HttpsWithACertificateThatDoesNotVerifyIsRefused) {
    SelfSignedCertificate certificate;
    httplib::SSLServer server(certificate.certificatePath().c_str(), certificate.keyPath().c_str());
    ASSERT_TRUE(server.is_valid());
    std::atomic<int> requests{0};
    server.Post("/", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.set_content(R"({"Flags": 1, "NewVer": "3.0"})", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) {
        std::this_thread::sleep_for(1ms);
    }

    // The server answers a client that skips verification ...
    httplib::SSLClient unchecked("127.0.0.1", port);
    unchecked.enable_server_certificate_verification(false);
    const auto answer = unchecked.Post("/", "{}", "text/plain");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    ASSERT_EQ(requests.load(), 1);

    // ... while the check refuses it before sending the request, and says why.
    for (const bool on : {true, false}) {
        LogCapture log("orv.check", on);
        EXPECT_EQ(check("https://127.0.0.1:" + std::to_string(port)), failure());
        log.expectReason(on,
                         "check failed: TLS failure (libcurl 60: SSL certificate problem: "
                         "self-signed certificate)",
                         "self-signed");
    }
    EXPECT_EQ(requests.load(), 1);

    server.stop();
    thread.join();
}

// An https service can redirect only to https: a redirect to plain http, where any network
// attacker could write the reply, is refused before anything is sent there.
TEST(UpdateServiceFaults, AnHttpsCheckIsNeverRedirectedToHttp) {
    SelfSignedCertificate certificate;
    LoopbackServer plain;
    std::atomic<int> plainRequests{0};
    plain.server.Post(".*", [&](const httplib::Request&, httplib::Response& response) {
        ++plainRequests;
        response.set_content(R"({"Flags": 1, "NewVer": "6.6.6"})", "application/json");
    });
    plain.start();
    httplib::SSLServer server(certificate.certificatePath().c_str(), certificate.keyPath().c_str());
    ASSERT_TRUE(server.is_valid());
    int port = 0;
    server.Post("/", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("https://127.0.0.1:" + std::to_string(port) + "/moved", 307);
    });
    server.Post("/plain", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(plain.url("/"), 307);
    });
    server.Post("/moved", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"Flags": 1, "NewVer": "3.0"})", "application/json");
    });
    port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) {
        std::this_thread::sleep_for(1ms);
    }
    const std::string base = "https://127.0.0.1:" + std::to_string(port);
    for (const bool on : {true, false}) {
        LogCapture log("orv.check", on);
        auto settings = settingsFor(base);
        settings.transport.caFile = certificate.certificatePath();
        const VersionInfo followed = VersionCheckClient(settings).checkVersion("2.1", 1);
        EXPECT_FALSE(followed.isConnectionError()) << "https to https is followed";
        EXPECT_EQ(followed.version(), "3.0");
        EXPECT_TRUE(log.take().empty());

        settings.serviceUrl = base + "/plain";
        EXPECT_EQ(VersionCheckClient(settings).checkVersion("2.1", 1), failure());
        log.expectReason(on,
                         "check failed: redirect refused (libcurl 1: Protocol \"http\" not "
                         "supported or disabled in libcurl)",
                         "https to http");
    }
    EXPECT_EQ(plainRequests.load(), 0);
    server.stop();
    thread.join();
}

}  // namespace
