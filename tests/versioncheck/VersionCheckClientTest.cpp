/*
 * Runs VersionCheckClient against an HTTP server on the loopback address and compares the record
 * it returns, the request it sent and the lines it logged under "orv.check". A test registers its
 * handlers, starts the server and only then builds settings from the server's address. Failed
 * checks return one and the same record whatever the cause, so the log line is what tells the
 * causes apart. Tests with signing or reply keys make their own signers and put the public keys
 * into the settings. Handlers run on the server's threads, which is why several tests share data
 * with them through a mutex or an atomic.
 */
#include "tests/support/CheckSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/LoopbackPort.h"
#include "tools/package_signer/PackageSigner.h"
#include "tools/update_service_simulator/CheckReplyBuilder.h"
#include "updater/BuildSettings.h"
#include "updater/versioncheck/ReplyProof.h"
#include "updater/versioncheck/VersionCheckClient.h"
#include "updater/versioncheck/VersionCheckRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using orv::VersionCheckClient;
using orv::VersionInfo;
using orv::test::casesWithLogging;
using orv::test::checkFailure;
using orv::test::checkSettings;
using orv::test::LogCapture;
using orv::test::LoopbackHttpServer;

// A signer with a key made for the test; the key file is gone once it is loaded.
orv::sim::PackageSigner newSigner() {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/orv-client-key-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(pattern);
    const std::string keyFile = (folder / "key.pem").string();
    const bool made = orv::sim::PackageSigner::generate(keyFile);
    auto signer = orv::sim::PackageSigner::load(keyFile);
    // The folder is removed before the result is looked at, so a failed attempt leaves no key
    // behind either.
    std::filesystem::remove_all(folder);
    if (!made || !signer) {
        // GoogleTest's ASSERT macros need a function that returns void; an exception ends the
        // calling test instead.
        throw std::runtime_error("cannot make a key");
    }
    return *signer;
}

// A reply that offers an update whenever it is accepted, which makes it a telling body for cases
// that must fail for another reason. "Size" is a string here, and the record still has to hold it
// as a number.
const std::string kWorkedReply =
    R"({"ErrCode": 0, "Flags": 1, "NewVer": "2.2.1700.400", "Size": "31457280", "InstallType": 1,
        "DownloadUrl": "http://127.0.0.1/p.dmg", "Desp": "http://127.0.0.1/notes", "Extra": "x"})";

TEST(VersionCheckClient, SendsTheExactRequest) {
    LoopbackHttpServer loopback;
    std::mutex mutex;
    httplib::Request seen;
    // The pattern matches whatever path the client asks for, so a wrong path shows up in the
    // comparison below and not as a 404.
    loopback.server().Post(".*", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        // The request object belongs to the server and lasts only for this call, so the test keeps
        // a copy.
        seen = request;
        response.set_content("{}", "application/json");
    });
    ASSERT_TRUE(loopback.start());

    VersionCheckClient client(checkSettings(loopback.url()));
    const VersionInfo r = client.checkVersion("2.1.1620.400", 100608);
    EXPECT_FALSE(r.isConnectionError());

    std::lock_guard lock(mutex);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/");
    const std::string body =
        orv::VersionCheckRequest::text(100608, "2.1.1620.400", orv::test::kCheckUin);
    EXPECT_EQ(seen.body, body);
    // The expected body comes from the program's own function. The literal length also catches a
    // change in that function that makes the text longer or shorter.
    EXPECT_EQ(seen.body.size(), 164u);
    // libcurl gives a POST a form content type of its own unless it is replaced; a count of one
    // shows that the header was replaced and not sent twice.
    EXPECT_EQ(seen.get_header_value_count("Content-Type"), 1u);
    EXPECT_EQ(seen.get_header_value("Content-Type"), "text/plain");
    EXPECT_EQ(seen.get_header_value("Content-Length"), "164");
    // libcurl can add "Expect: 100-continue" to a POST, which makes the client wait for an interim
    // answer before it sends the body.
    EXPECT_FALSE(seen.has_header("Expect"));
    EXPECT_TRUE(seen.has_header("Host"));
    // Only the beginning is compared, since the libcurl version after it depends on the machine.
    EXPECT_TRUE(seen.get_header_value("User-Agent")
                    .starts_with(std::string("OrvUpdater/") + orv::kProjectVersion + " libcurl/"))
        << seen.get_header_value("User-Agent");
}

TEST(VersionCheckClient, InstalledVersionWithSlashIsSentEscaped) {
    LoopbackHttpServer loopback;
    std::string body;
    loopback.server().Post("/", [&](const httplib::Request& request, httplib::Response& response) {
        body = request.body;
        response.set_content("{}", "application/json");
    });
    ASSERT_TRUE(loopback.start());
    VersionCheckClient(checkSettings(loopback.url())).checkVersion("2.1/beta", 0);
    // JSON reads "\/" and "/" as the same character. The test looks for the escaped form because
    // it searches the raw bytes of the body.
    EXPECT_NE(body.find(R"("CVer": "2.1\/beta")"), std::string::npos) << body;
    // A system number of 0 is sent as the string "0" and not left out.
    EXPECT_NE(body.find(R"("COS": "0")"), std::string::npos) << body;
}

TEST(VersionCheckClient, ReplyOutcomes) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        const char* reason;  // logged when the check fails; nullptr for a success
    };
    // The reply limit in bytes, 1048576. The object takes 12 of them and 1048564 blanks fill the
    // rest; blanks after a JSON value are allowed, so the padded body still parses. One more blank
    // puts it over the limit.
    const std::size_t cap = 1024 * 1024;
    std::string exactlyCap = R"({"Flags": 1})";
    exactlyCap += std::string(cap - exactlyCap.size(), ' ');
    // The cases with status 404 and 500 carry a complete offer, so the status alone must fail
    // them. The array is valid JSON, which shows that the reply has to be an object.
    const Case cases[] = {
        {"200 worked example", 200, kWorkedReply, nullptr},
        {"200 empty object", 200, "{}", nullptr},
        {"404 with JSON", 404, kWorkedReply, "HTTP status 404"},
        {"500", 500, kWorkedReply, "HTTP status 500"},
        {"invalid UTF-8", 200, "{\"NewVer\": \"\xff\xfe\", \"Flags\": 1}", "reply not UTF-8"},
        {"empty body", 200, "", "malformed reply"},
        {"not JSON", 200, "<html>busy</html>", "malformed reply"},
        {"not an object", 200, "[{\"Flags\": 1}]", "malformed reply"},
        {"body of exactly 1 MiB", 200, exactlyCap, nullptr},
        {"body above 1 MiB", 200, exactlyCap + " ",
         "reply too large (libcurl 63: Maximum file size exceeded)"},
    };
    // The returned record must be the same with the log on and off; only the captured lines may
    // differ.
    for (const auto& [c, on] : casesWithLogging(cases)) {
        LogCapture log("orv.check", on);
        LoopbackHttpServer loopback;
        loopback.server().Post("/", [&](const httplib::Request&, httplib::Response& response) {
            response.status = c.status;
            response.set_content(c.body, "application/json");
        });
        ASSERT_TRUE(loopback.start());
        const VersionInfo r =
            VersionCheckClient(checkSettings(loopback.url())).checkVersion("2.1", 1);
        EXPECT_EQ(r.isConnectionError(), c.reason != nullptr) << c.name;
        if (c.reason != nullptr) {
            // The whole record is compared, so nothing of a refused reply may remain in it, such
            // as the version in the body of the 404 case.
            EXPECT_EQ(r, checkFailure()) << c.name;
            log.expectReason(on, std::string("check failed: ") + c.reason, c.name);
        } else {
            EXPECT_TRUE(log.take().empty()) << c.name;
        }
    }
}

// With signing keys the client verifies the offer before it gives the record back, and logs its
// verdict: the signed offer, one that is not signed, and a signed one of an older version.
TEST(VersionCheckClient, WithSigningKeysTheOfferIsVerifiedAndItsVerdictLogged) {
    // One signer plays the service here, and its public key is the only one the client gets.
    const orv::sim::PackageSigner signer = newSigner();
    auto reply = [&](const std::string& version, bool sign) {
        orv::sim::CheckReplyBuilder builder;
        builder.flags(1).newVersion(version).size(7).hash(std::string(64, 'a')).file("p.pkg");
        builder.desp("http://127.0.0.1/notes").downloadUrl("http://127.0.0.1/p.pkg");
        if (sign) {
            // The signature covers the offer's text as built so far, so signing has to come after
            // the fields that the text is made from.
            builder.sign(signer.sign(*builder.offerText()));
        }
        return builder.text();
    };
    struct Case {
        const char* name;
        std::string body;
        bool offered;
        bool failed;
        const char* logged;
    };
    // The installed version is 2.1 in these cases. A missing signature fails the check, while a
    // valid signature on 2.0.9 leaves a good reply without an update.
    const Case cases[] = {
        {"signed", reply("2.2", true), true, false, "offer of 2.2 verified"},
        {"not signed", reply("2.2", false), false, true, "check failed: offer not signed"},
        {"signed, older", reply("2.0.9", true), false, false,
         "signed offer of 2.0.9 is not newer than 2.1: no update"},
    };
    for (const auto& [c, on] : casesWithLogging(cases)) {
        LogCapture log("orv.check", on);
        LoopbackHttpServer loopback;
        loopback.server().Post("/", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(c.body, "application/json");
        });
        ASSERT_TRUE(loopback.start());
        auto settings = checkSettings(loopback.url());
        settings.signingKeys = {signer.publicKeyBase64()};
        const VersionInfo r = VersionCheckClient(settings).checkVersion("2.1", 1);
        EXPECT_EQ(r.hasNewVersion(), c.offered) << c.name;
        EXPECT_EQ(r.isConnectionError(), c.failed) << c.name;
        log.expectReason(on, c.logged, c.name);
    }
}

// With reply keys a status-200 reply counts only with one proof over this request, this reply as
// received and this check's nonce, by a held key; the verdict is logged. Without keys the same
// replies pass (ReplyOutcomes).
TEST(VersionCheckClient, WithReplyKeysOnlyAProvedReplyCounts) {
    const orv::sim::PackageSigner key = newSigner();
    const orv::sim::PackageSigner stranger = newSigner();
    // A builder on which nothing is set gives a reply that offers no update.
    const std::string noUpdate = orv::sim::CheckReplyBuilder().text();
    using Proofs = std::function<std::vector<std::string>(
        const std::string& request, const std::string& body, const std::string& nonce)>;
    // The honest service: one proof over the request as received, the body and the nonce from the
    // address. Most cases below bend one of these parts.
    const Proofs fresh = [&](const std::string& request, const std::string& body,
                             const std::string& nonce) {
        return std::vector<std::string>{key.signReply(request, body, nonce)};
    };
    // Wraps another source of proofs and alters each value it gives. The inner lambda captures by
    // copy, because both parameters are gone by the time the server calls it.
    const auto changed = [](std::function<std::string(std::string)> change, const Proofs& proofs) {
        return Proofs(
            [=](const std::string& request, const std::string& body, const std::string& nonce) {
                std::vector<std::string> values = proofs(request, body, nonce);
                for (std::string& value : values) {
                    value = change(value);
                }
                return values;
            });
    };
    const std::string verified = "reply proof verified";
    const std::string bad = "check failed: reply proof bad";
    struct Case {
        const char* name;
        int status;
        std::string body;
        Proofs proofs;
        std::vector<std::string> logged;
        bool failed;
        std::string sent = {};  // the body sent, when not `body` (changed after the proof)
    };
    // The expected lines show the order of the steps. The status comes first, so the 404 is
    // reported although its proof is good. The proof comes next, so an empty body with a proof
    // logs "verified" before it is found malformed, and one without a proof is never parsed. An
    // empty function in the proofs column sends no header at all.
    const Case cases[] = {
        {"no update, proved", 200, noUpdate, fresh, {verified}, false},
        {"offer, proved", 200, kWorkedReply, fresh, {verified}, false},
        {"no proof", 200, noUpdate, {}, {"check failed: reply proof missing"}, true},
        {"empty proof", 200, noUpdate, changed([](std::string) { return ""; }, fresh), {bad}, true},
        {"proof repeated",
         200,
         noUpdate,
         [&](const std::string& r, const std::string& b, const std::string& n) {
             // Both values are valid and equal, yet the reply is refused: there has to be exactly
             // one proof.
             return std::vector<std::string>(2, key.signReply(r, b, n));
         },
         {bad},
         true},
        {"blanks around the proof",
         200,
         noUpdate,
         changed([](std::string v) { return "  " + v + "  "; }, fresh),
         {verified},
         false},
        {"a blank inside the proof",
         200,
         noUpdate,
         changed([](std::string v) { return v.insert(40, " "); }, fresh),
         {bad},
         true},
        {"huge proof",
         200,
         noUpdate,
         changed([](std::string v) { return v + std::string(64 * 1024, 'A'); }, fresh),
         {bad},
         true},
        {"another nonce (stale)",
         200,
         noUpdate,
         [&](const std::string& r, const std::string& b, const std::string&) {
             // This nonce has the right length and the signature is genuine, so only the value of
             // the nonce is wrong.
             return std::vector<std::string>{key.signReply(r, b, std::string(43, 'A'))};
         },
         {bad},
         true},
        {"another request",
         200,
         noUpdate,
         [&](const std::string& r, const std::string& b, const std::string& n) {
             // One blank added to the signed request is enough, since the proof is over the exact
             // bytes that were sent.
             return std::vector<std::string>{key.signReply(r + " ", b, n)};
         },
         {bad},
         true},
        {"body changed after the proof", 200, noUpdate, fresh, {bad}, true, noUpdate + " "},
        {"offer swapped in after a proved no update",
         200,
         noUpdate,
         fresh,
         {bad},
         true,
         kWorkedReply},
        {"a key the build does not hold",
         200,
         noUpdate,
         [&](const std::string& r, const std::string& b, const std::string& n) {
             // Correct in every part but the signer, whose public key is not among the client's
             // reply keys.
             return std::vector<std::string>{stranger.signReply(r, b, n)};
         },
         {bad},
         true},
        {"200 with an empty body, proved",
         200,
         "",
         fresh,
         {verified, "check failed: malformed reply"},
         true},
        {"200 with an empty body, no proof",
         200,
         "",
         {},
         {"check failed: reply proof missing"},
         true},
        {"404 with a proof", 404, noUpdate, fresh, {"check failed: HTTP status 404"}, true},
    };
    for (const auto& [c, on] : casesWithLogging(cases)) {
        LogCapture log("orv.check", on);
        LoopbackHttpServer loopback;
        loopback.server().Post("/", [&](const httplib::Request& request,
                                        httplib::Response& response) {
            if (c.proofs) {
                const std::string nonce = request.get_param_value(orv::ReplyProof::kNonceParameter);
                // The proof is made over c.body even when c.sent goes out below; that difference
                // is what the cases with a changed or swapped body test.
                for (const std::string& proof : c.proofs(request.body, c.body, nonce)) {
                    // emplace adds a header beside one of the same name and does not replace it,
                    // so the "proof repeated" case really sends two.
                    response.headers.emplace(orv::ReplyProof::kProofHeader, proof);
                }
            }
            response.status = c.status;
            response.set_content(c.sent.empty() ? c.body : c.sent, "application/json");
        });
        ASSERT_TRUE(loopback.start());
        auto settings = checkSettings(loopback.url());
        settings.replyKeys = {key.publicKeyBase64()};
        const VersionInfo r = VersionCheckClient(settings).checkVersion("2.1", 1);
        EXPECT_EQ(r.isConnectionError(), c.failed) << c.name;
        if (c.failed) {
            EXPECT_EQ(r, checkFailure()) << c.name;
        } else {
            EXPECT_EQ(r.hasNewVersion(), c.body == kWorkedReply) << c.name;
        }
        // All captured lines are compared in order, so a second verdict or a missing one fails the
        // case too.
        EXPECT_EQ(log.take(), on ? c.logged : std::vector<std::string>{}) << c.name;
    }
}

// A man in the middle that answers a later check with the proved "no update" of an earlier
// exchange (body and proof byte for byte) fails that check, in the same run and in another.
TEST(VersionCheckClient, AReplayedNoUpdateFromAnEarlierExchangeFails) {
    const orv::sim::PackageSigner key = newSigner();
    const std::string noUpdate = orv::sim::CheckReplyBuilder().text();
    std::mutex mutex;
    std::string recorded;  // the proof of the first exchange
    LoopbackHttpServer loopback;
    loopback.server().Post("/", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        // Only the first request gets a proof of its own; later ones are answered with the
        // recorded one. The three checks send the same body and receive the same reply, so the
        // nonce is the only thing that makes the old proof bad.
        if (recorded.empty()) {
            recorded = key.signReply(request.body, noUpdate,
                                     request.get_param_value(orv::ReplyProof::kNonceParameter));
        }
        response.set_header(orv::ReplyProof::kProofHeader, recorded);
        response.set_content(noUpdate, "application/json");
    });
    ASSERT_TRUE(loopback.start());
    auto settings = checkSettings(loopback.url());
    settings.replyKeys = {key.publicKeyBase64()};
    LogCapture log("orv.check", true);
    VersionCheckClient client(settings);
    EXPECT_FALSE(client.checkVersion("2.1", 1).isConnectionError());
    EXPECT_EQ(client.checkVersion("2.1", 1), checkFailure());
    EXPECT_EQ(VersionCheckClient(settings).checkVersion("2.1", 1), checkFailure());
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{"reply proof verified", "check failed: reply proof bad",
                                        "check failed: reply proof bad"}));
}

// Reply keys add a fresh nonce to the address of each check and change nothing else: the body
// and the headers are byte for byte those of a build without them.
TEST(VersionCheckClient, WithReplyKeysEachCheckAddsAFreshNonceAndNothingElse) {
    struct Seen {
        std::string target;
        std::multimap<std::string, std::string> params;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };
    std::mutex mutex;
    std::vector<Seen> seen;
    LoopbackHttpServer loopback;
    loopback.server().Post("/", [&](const httplib::Request& request, httplib::Response& response) {
        Seen s{request.target, {request.params.begin(), request.params.end()}, {}, request.body};
        for (const auto& [name, value] : request.headers) {
            // The server library adds these entries to describe the connection. The client did not
            // send them, and the remote port can change with each connection, which would spoil
            // the comparison of headers.
            if (!name.starts_with("REMOTE_") && !name.starts_with("LOCAL_")) {
                s.headers.emplace_back(name, value);
            }
        }
        std::lock_guard lock(mutex);
        seen.push_back(std::move(s));
        response.set_content("{}", "application/json");
    });
    ASSERT_TRUE(loopback.start());
    auto settings = checkSettings(loopback.url());
    // This check without reply keys is the baseline, seen[0], for the two that follow.
    VersionCheckClient(settings).checkVersion("2.1.1620.400", 100608);
    settings.replyKeys = {newSigner().publicKeyBase64()};
    // Both checks go through one client, so the test shows that the nonce is made for a check and
    // not for a client. The server sends no proof, so these checks fail, but only their requests
    // matter here.
    VersionCheckClient client(settings);
    client.checkVersion("2.1.1620.400", 100608);
    client.checkVersion("2.1.1620.400", 100608);

    std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].target, "/");
    EXPECT_TRUE(seen[0].params.empty());
    std::set<std::string> nonces;
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].body, seen[0].body);
        EXPECT_EQ(seen[i].headers, seen[0].headers);
        // The nonce is the only parameter added, which the comparison of the whole target below
        // confirms.
        ASSERT_EQ(seen[i].params.size(), 1u);
        const std::string nonce = seen[i].params.find("orvnonce")->second;
        EXPECT_EQ(seen[i].target, "/?orvnonce=" + nonce);
        EXPECT_EQ(nonce.size(), 43u);
        nonces.insert(nonce);
    }
    EXPECT_EQ(nonces.size(), 2u) << "two checks, two nonces";
}

// A redirect that keeps the address's query takes the nonce along, and the service there can
// prove its reply; one that drops it leaves nothing to prove.
TEST(VersionCheckClient, ARedirectedCheckNeedsTheProofOverItsNonce) {
    const orv::sim::PackageSigner key = newSigner();
    struct Case {
        const char* name;
        int status;
        bool keepQuery;
        const char* logged;
    };
    // A 307 repeats the POST with its body. After a 302 libcurl sends a GET without one, so the
    // service signs an empty request while the client verifies the one it sent, and the proof is
    // bad although the nonce arrived.
    const Case cases[] = {
        {"307 keeping the query", 307, true, "reply proof verified"},
        {"307 dropping the query", 307, false, "check failed: reply proof bad"},
        {"302 keeping the query (the body is dropped)", 302, true, "check failed: reply proof bad"},
    };
    for (const auto& c : cases) {
        LogCapture log("orv.check", true);
        LoopbackHttpServer loopback;
        loopback.server().Post("/", [&](const httplib::Request& request,
                                        httplib::Response& response) {
            // The query is taken with its "?", ready to be appended to the new path. It is there
            // because the settings below hold a reply key, which puts the nonce into the address.
            const std::string query = request.target.substr(request.target.find('?'));
            response.set_redirect(loopback.url("/moved" + (c.keepQuery ? query : "")), c.status);
        });
        // Signs what arrives at the new address. When the query was dropped, get_param_value gives
        // an empty string, so the proof is over an empty nonce.
        const auto answer = [&](const httplib::Request& request, httplib::Response& response) {
            const std::string body = "{}";
            response.set_header(
                orv::ReplyProof::kProofHeader,
                key.signReply(request.body, body,
                              request.get_param_value(orv::ReplyProof::kNonceParameter)));
            response.set_content(body, "application/json");
        };
        // The new address is reached by POST after a 307 and by GET after a 302, so the handler is
        // registered for both.
        loopback.server().Post("/moved", answer);
        loopback.server().Get("/moved", answer);
        ASSERT_TRUE(loopback.start());
        auto settings = checkSettings(loopback.url());
        settings.replyKeys = {key.publicKeyBase64()};
        VersionCheckClient(settings).checkVersion("2.1", 1);
        EXPECT_EQ(log.take(), std::vector<std::string>{c.logged}) << c.name;
    }
}

TEST(VersionCheckClient, WorkedExampleFillsTheRecord) {
    LoopbackHttpServer loopback;
    loopback.server().Post("/", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(kWorkedReply, "application/json");
    });
    ASSERT_TRUE(loopback.start());
    const VersionInfo r = VersionCheckClient(checkSettings(loopback.url())).checkVersion("2.1", 1);
    EXPECT_FALSE(r.isConnectionError());
    EXPECT_TRUE(r.hasNewVersion());
    EXPECT_EQ(r.version(), "2.2.1700.400");
    EXPECT_EQ(r.size(), 31457280u);
    EXPECT_EQ(r.versionURL(), "http://127.0.0.1/p.dmg");
    EXPECT_EQ(r.description(), "http://127.0.0.1/notes");
    EXPECT_EQ(r.installType(), 1);
}

// A chunked body without a length that never ends: the transport must stop reading at the cap.
TEST(VersionCheckClient, EndlessChunkedBodyIsCutAtTheCap) {
    LoopbackHttpServer loopback;
    // Counted on a server thread and read by the test, hence atomic.
    std::atomic<std::size_t> sent{0};
    loopback.server().Post("/", [&](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "application/json", [&](std::size_t, httplib::DataSink& sink) {
                // Blanks may precede a JSON value, so only the size of the body can end this
                // check, not its content.
                const std::string block(64 * 1024, ' ');
                sent += block.size();
                // write fails once the client has closed the connection. The limit of 64 MiB, 1024
                // blocks, ends the body if the client reads on, so a missing cap shows as a failed
                // test and not as one that never returns.
                return sink.write(block.data(), block.size()) && sent < 64u * 1024 * 1024;
            });
    });
    ASSERT_TRUE(loopback.start());
    const VersionInfo r = VersionCheckClient(checkSettings(loopback.url())).checkVersion("2.1", 1);
    EXPECT_EQ(r, checkFailure());
    // The bound is loose on purpose: socket buffers take in more than the 1 MiB that the client
    // reads before it gives up.
    EXPECT_LT(sent.load(), 64u * 1024 * 1024);
}

TEST(VersionCheckClient, StalledServerFailsAfterTheIdleTimeout) {
    struct Case {
        const char* name;
        bool sendHeadersFirst;
    };
    // The second case shows that bytes already received do not protect a check: silence after them
    // counts as idle as well.
    const Case cases[] = {{"nothing sent", false}, {"stall after first bytes", true}};
    for (const auto& [c, on] : casesWithLogging(cases)) {
        LogCapture log("orv.check", on);
        LoopbackHttpServer loopback;
        loopback.server().Post("/", [&](const httplib::Request&, httplib::Response& response) {
            if (!c.sendHeadersFirst) {
                // The handler must not answer before the client's 300 ms have passed, or the check
                // would succeed.
                loopback.holdUntilReleased();
                response.set_content("{}", "application/json");
                return;
            }
            response.set_chunked_content_provider("application/json",
                                                  [&](std::size_t offset, httplib::DataSink& sink) {
                                                      // The offset is the number of bytes delivered so
                                                      // far. The first call sees 0 and sends five, the
                                                      // next sees 5 and stalls.
                                                      if (offset == 0) {
                                                          return sink.write("{\"Fla", 5);
                                                      }
                                                      loopback.holdUntilReleased();
                                                      return false;
                                                  });
        });
        ASSERT_TRUE(loopback.start());
        const VersionInfo r =
            VersionCheckClient(checkSettings(loopback.url(), 300ms)).checkVersion("2.1", 1);
        EXPECT_EQ(r, checkFailure()) << c.name;
        log.expectReason(on, "check failed: timed out", c.name);
    }
}

TEST(VersionCheckClient, UnreachableUnresolvableOrForbiddenServiceAddressFails) {
    struct Case {
        std::string url;
        const char* reason;
    };
    // Nothing listens on the free port, so the connection is refused. Names under ".invalid" are
    // reserved and do not resolve. The "*" stand for the port and the elapsed time, which change
    // from run to run.
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(orv::test::freePort()),
         "connection refused (libcurl 7: Failed to connect to 127.0.0.1 port * after * ms: "
         "Couldn't connect to server)"},
        {"http://host.invalid",
         "host name not resolved (libcurl 6: Could not resolve host: host.invalid)"},
        {"ftp://127.0.0.1/",
         "bad address (libcurl 1: Protocol \"ftp\" not supported or disabled in libcurl)"},
        {"file:///etc/passwd",
         "bad address (libcurl 1: Protocol \"file\" not supported or disabled in libcurl)"},
        {"", "bad address (libcurl 3: URL using bad/illegal format or missing URL)"},
        {"not a url", "bad address (libcurl 3: URL using bad/illegal format or missing URL)"},
    };
    for (const auto& [c, on] : casesWithLogging(cases)) {
        LogCapture log("orv.check", on);
        EXPECT_EQ(VersionCheckClient(checkSettings(c.url, 2000ms)).checkVersion("2.1", 1),
                  checkFailure())
            << c.url;
        log.expectReason(on, std::string("check failed: ") + c.reason, c.url);
    }
}

TEST(VersionCheckClient, RedirectsFollowHttpOnly) {
    struct Case {
        std::string location;  // "SELF" stands for this server's /moved
        const char* reason;    // logged when the check fails; nullptr when it follows
    };
    // The file, ftp and gopher targets show that the limit on protocols holds for redirects as
    // well as for the first address, with a reason of its own in the log.
    const Case cases[] = {
        {"SELF", nullptr},
        {"file:///etc/passwd",
         "redirect refused (libcurl 1: Protocol \"file\" not supported or disabled in libcurl)"},
        {"ftp://127.0.0.1/reply.json",
         "redirect refused (libcurl 1: Protocol \"ftp\" not supported or disabled in libcurl)"},
        {"gopher://127.0.0.1/",
         "redirect refused (libcurl 1: Protocol \"gopher\" not supported or disabled in "
         "libcurl)"},
        {"LOOP", "redirect refused (libcurl 47: Maximum (10) redirects followed)"},
    };
    for (const auto& [c, on] : casesWithLogging(cases)) {
        LogCapture log("orv.check", on);
        LoopbackHttpServer loopback;
        loopback.server().Post("/", [&](const httplib::Request&, httplib::Response& response) {
            // The server's address is not known when the table is written, so SELF and LOOP are
            // turned into addresses here.
            const std::string target = c.location == "SELF"   ? loopback.url("/moved")
                                       : c.location == "LOOP" ? loopback.url("/loop")
                                                              : c.location;
            response.set_redirect(target, 302);
        });
        // Registered for GET because libcurl turns the POST into a GET when it follows a 302.
        loopback.server().Get("/moved", [&](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"Flags": 1, "NewVer": "3.0"})", "application/json");
        });
        // Redirects to itself without end. The hop from "/" is the first of the ten that are
        // followed, so this handler answers ten times and its last redirect is refused.
        loopback.server().Get("/loop", [&](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(loopback.url("/loop"), 302);
        });
        ASSERT_TRUE(loopback.start());
        const VersionInfo r =
            VersionCheckClient(checkSettings(loopback.url())).checkVersion("2.1", 1);
        EXPECT_EQ(r.isConnectionError(), c.reason != nullptr) << c.location;
        if (c.reason == nullptr) {
            EXPECT_EQ(r.version(), "3.0");
            EXPECT_TRUE(r.hasNewVersion());
            // A check that succeeds without any keys logs nothing, even when it followed a
            // redirect.
            EXPECT_TRUE(log.take().empty());
        } else {
            log.expectReason(on, std::string("check failed: ") + c.reason, c.location);
        }
    }
}

TEST(VersionCheckClient, ARedirectsOwnBodyIsNoPartOfTheReply) {
    LoopbackHttpServer loopback;
    loopback.server().Post("/", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(loopback.url("/moved"), 302);
        // This body would pass as a reply of its own, with version 1.0. If the client kept it or
        // put the next body behind it, the version would be wrong or the reply malformed.
        response.set_content(R"({"Flags": 0, "NewVer": "1.0"})", "application/json");
    });
    loopback.server().Get("/moved", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"Flags": 1, "NewVer": "3.0"})", "application/json");
    });
    ASSERT_TRUE(loopback.start());
    const VersionInfo r = VersionCheckClient(checkSettings(loopback.url())).checkVersion("2.1", 1);
    EXPECT_FALSE(r.isConnectionError());
    EXPECT_EQ(r.version(), "3.0");
}

TEST(VersionCheckClient, CancelEndsARunningCheck) {
    LoopbackHttpServer loopback;
    // Tells the test that the request has reached the server, so that cancel() meets a check in
    // progress and not one that has yet to start. A promise can be fulfilled once only, so the
    // handler must run just once.
    std::promise<void> arrived;
    loopback.server().Post("/", [&](const httplib::Request&, httplib::Response& response) {
        arrived.set_value();
        loopback.holdUntilReleased();
        response.set_content("{}", "application/json");
    });
    ASSERT_TRUE(loopback.start());
    // The idle time-out is far longer than the test may take: only cancel can end the check.
    VersionCheckClient client(checkSettings(loopback.url(), 600000ms));
    // checkVersion blocks, so it needs a thread of its own while the test's thread calls cancel()
    // on the same client.
    auto result = std::async(std::launch::async, [&] { return client.checkVersion("2.1", 1); });
    ASSERT_EQ(arrived.get_future().wait_for(30s), std::future_status::ready);
    client.cancel();
    // The bounded wait turns a cancel without effect into a failed test long before the idle
    // time-out of ten minutes.
    ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(result.get(), checkFailure());
}

TEST(VersionCheckClient, CancelledClientSendsNothing) {
    LoopbackHttpServer loopback;
    std::atomic<int> requests{0};
    loopback.server().Post("/", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.set_content("{}", "application/json");
    });
    ASSERT_TRUE(loopback.start());
    VersionCheckClient client(checkSettings(loopback.url()));
    // No check is running yet, so the cancel has to be remembered: the checkVersion that follows
    // does not clear it and fails without contacting the server.
    client.cancel();
    EXPECT_EQ(client.checkVersion("2.1", 1), checkFailure());
    EXPECT_EQ(requests.load(), 0);
}

}  // namespace
