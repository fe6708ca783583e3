// The version check against an update service that misbehaves on the wire: a reply cut off by a
// dying server, a reply that drips in slowly, and an HTTPS server whose certificate does not
// verify. Each failure logs its reason when logging is on.

#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedTcpServer.h"
#include "tests/versioncheck/LoopbackServer.h"
#include "updater/versioncheck/VersionCheckClient.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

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

VersionInfo failure() {
    VersionInfo r;
    r.setIsConnectionError(true);
    return r;
}

VersionInfo check(const std::string& url, std::chrono::milliseconds idle = 5000ms) {
    VersionCheckClient::Settings settings;
    settings.serviceUrl = url;
    settings.uin = "20480512";
    settings.transport.idleTimeout = idle;
    return VersionCheckClient(settings).checkVersion("2.1.1620.400", 100608);
}

std::string headers(const std::string& extra) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + extra + "\r\n";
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
    const Case cases[] = {
        {"closed within the status line", "HTTP/1.1 20", End::Close, "no response"},
        {"closed within the headers", "HTTP/1.1 200 OK\r\nContent-Le", End::Reset,
         "connection error (libcurl 56)"},
        {"closed before the announced length", headers(announced) + body, End::Close,
         "body shorter than announced"},
        {"reset before the announced length", headers(announced) + body, End::Reset,
         "connection error (libcurl 56)"},
        {"killed before the announced length", headers(announced) + body, End::Kill,
         "body shorter than announced"},
        {"closed within a chunk", headers("Transfer-Encoding: chunked\r\n") + "40\r\n" + body,
         End::Close, "body shorter than announced"},
        {"closed before the last chunk",
         headers("Transfer-Encoding: chunked\r\n") + "1d\r\n" + body + "\r\n", End::Close,
         "body shorter than announced"},
    };
    for (const auto& [c, on] : orv::test::casesWithLogging(cases)) {
        LogCapture log("orv.check", on);
        ScriptedTcpServer server({{c.sent}}, c.end);
        EXPECT_EQ(check(server.url()), failure()) << c.what;
        log.expectReason(on, std::string("check failed: ") + c.reason, c.what);
    }
}

TEST(UpdateServiceFaults, AReplyDrippingFasterThanTheIdleTimeOutIsRead) {
    const std::string body = R"({"Flags": 1, "NewVer": "3.0.1", "Size": 7})";
    std::vector<ScriptedTcpServer::Piece> pieces = {
        {headers("Content-Length: " + std::to_string(body.size()) + "\r\n")}};
    for (const char c : body) {
        pieces.push_back({std::string(1, c), 100ms});
    }
    ScriptedTcpServer server(pieces, ScriptedTcpServer::End::Close);
    const auto idle = 3000ms;
    const auto start = std::chrono::steady_clock::now();
    const VersionInfo r = check(server.url(), idle);
    EXPECT_GT(std::chrono::steady_clock::now() - start, idle) << "the drip outlasts the time-out";
    EXPECT_FALSE(r.isConnectionError());
    EXPECT_TRUE(r.hasNewVersion());
    EXPECT_EQ(r.version(), "3.0.1");
    EXPECT_EQ(r.size(), 7u);
}

// A key and a self-signed certificate for 127.0.0.1 in PEM files, removed with the object.
class SelfSignedCertificate {
  public:
    SelfSignedCertificate() {
        char pattern[] = "/tmp/orv-tls-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
            EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
        std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
        X509* cert = certificate.get();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key.get());
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key.get(), EVP_sha256());
        if (FILE* file = std::fopen(keyPath().c_str(), "w")) {
            PEM_write_PrivateKey(file, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
            std::fclose(file);
        }
        if (FILE* file = std::fopen(certificatePath().c_str(), "w")) {
            PEM_write_X509(file, cert);
            std::fclose(file);
        }
    }
    ~SelfSignedCertificate() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string keyPath() const { return (folder_ / "key.pem").string(); }
    std::string certificatePath() const { return (folder_ / "cert.pem").string(); }

  private:
    std::filesystem::path folder_;
};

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
        log.expectReason(on, "check failed: TLS failure (libcurl 60)", "self-signed");
    }
    EXPECT_EQ(requests.load(), 1);

    server.stop();
    thread.join();
}

}  // namespace
