/*
 * Checks the proof that binds a reply to one request and one nonce: the text that is signed, the
 * way the nonce gets into the URL, and the verdict on the proofs received. The tests play the
 * service, signing with PackageSigner and freshly generated keys, and then pass the proofs to
 * ReplyProof::check() along with the public keys that a build would hold. The signature covers
 * digests of the exact bytes, so a single added blank in the request or reply has to change the
 * verdict.
 */
#include "updater/versioncheck/ReplyProof.h"

#include "tools/package_signer/PackageSigner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using orv::FailureReason;
using orv::ReplyProof;
using orv::sim::PackageSigner;

const std::string kRequest = R"({ "COS": "100608", "Cmd": 1, "CVer": "2.1.1620.400" })";
const std::string kReply = R"({ "ErrCode": 0, "Flags": 0 })";
// The encoding of the bytes 0 to 31, so it has the length and alphabet of a drawn nonce.
const std::string kNonce = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";

TEST(ReplyProofText, FourLinesOfLowerCaseDigestsAndTheNonce) {
    // The digests are SHA-256 in 64 hex digits. An empty request still gets its line, and the
    // newline after the nonce belongs to the signed text.
    EXPECT_EQ(ReplyProof::text("", "{}", kNonce),
              "orv-reply-proof-v1\n"
              "request=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"
              "reply=44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a\n"
              "nonce=AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8\n");
}

TEST(ReplyProofText, TheNonceGoesIntoTheQueryBeforeAFragment) {
    const struct {
        const char* url;
        const char* expected;
    } cases[] = {
        {"https://update.orvbrowser.example", "https://update.orvbrowser.example?orvnonce=N"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/?orvnonce=N"},
        {"http://h/check?v=2", "http://h/check?v=2&orvnonce=N"},
        {"http://h/#part", "http://h/?orvnonce=N#part"},
        {"http://h/c?v=2#part?x", "http://h/c?v=2&orvnonce=N#part?x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplyProof::withNonce(c.url, "N"), c.expected) << c.url;
    }
}

// Gives each test a temporary folder for its key files, which TearDown() removes even when an
// expectation has failed.
class ReplyProofTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp() writes the folder's final name over the X's, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/orv-reply-proof-XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(folder_); }
    // Writes a new key file and loads the signer back from it. Signers share the folder, so each
    // needs its own name. The check is EXPECT_TRUE because the fatal ASSERT macros work only in
    // functions that return void.
    PackageSigner newSigner(const char* name) {
        const fs::path path = folder_ / name;
        EXPECT_TRUE(PackageSigner::generate(path.string()));
        return *PackageSigner::load(path.string());
    }
    fs::path folder_;
};

// Only a single proof over this very request, reply and nonce, by a reply key the build holds,
// verifies; whatever else comes in the header is a bad proof.
TEST_F(ReplyProofTest, OnlyOneProofOverThisExchangeByAHeldKeyVerifies) {
    const PackageSigner current = newSigner("current.pem");
    const PackageSigner next = newSigner("next.pem");
    const PackageSigner offline = newSigner("offline.pem");
    const std::vector<std::string> held = {current.publicKeyBase64()};
    // The keys held while one key takes over from another: a proof by next passes with this list
    // and fails with held alone.
    const std::vector<std::string> rotated = {current.publicKeyBase64(), next.publicKeyBase64()};
    const std::string proof = current.signReply(kRequest, kReply, kNonce);
    // Changes only the 64 digits after each label. The text is then signed with a held key, so the
    // letter case of the digests is the sole reason for the refusal.
    std::string upperCaseText = ReplyProof::text(kRequest, kReply, kNonce);
    for (const char* name : {"request=", "reply="}) {
        const std::size_t at = upperCaseText.find(name) + std::strlen(name);
        for (std::size_t i = at; i < at + 64; ++i) {
            upperCaseText[i] = char(std::toupper(static_cast<unsigned char>(upperCaseText[i])));
        }
    }
    std::string altered = proof;
    // Swaps one letter for another, so the proof keeps its length and alphabet but is sure to
    // differ from the original.
    altered[10] = altered[10] == 'A' ? 'B' : 'A';
    struct Case {
        const char* label;
        std::vector<std::string> proofs;
        std::vector<std::string> keys;
        FailureReason::Kind expected;
    };
    // Only an empty list counts as a missing proof; a header that is present but empty is a bad
    // one. More than one proof is refused even if each is good, so a valid proof cannot make up
    // for another beside it. The replay case signs a nonce that differs from kNonce in its first
    // character alone. The offline key is a proper key that is simply not in the list.
    const Case cases[] = {
        {"fresh", {proof}, held, FailureReason::None},
        {"by the next key, held beside",
         {next.signReply(kRequest, kReply, kNonce)},
         rotated,
         FailureReason::None},
        {"by the next key before it is held",
         {next.signReply(kRequest, kReply, kNonce)},
         held,
         FailureReason::ReplyProofBad},
        {"by the offline offer key",
         {offline.signReply(kRequest, kReply, kNonce)},
         held,
         FailureReason::ReplyProofBad},
        {"no proof", {}, held, FailureReason::ReplyProofMissing},
        {"another nonce (a replay)",
         {current.signReply(kRequest, kReply, "BAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8")},
         held,
         FailureReason::ReplyProofBad},
        {"another request",
         {current.signReply(kRequest + " ", kReply, kNonce)},
         held,
         FailureReason::ReplyProofBad},
        {"another reply body",
         {current.signReply(kRequest, kReply + " ", kNonce)},
         held,
         FailureReason::ReplyProofBad},
        {"digests in upper case",
         {current.sign(upperCaseText)},
         held,
         FailureReason::ReplyProofBad},
        {"altered", {altered}, held, FailureReason::ReplyProofBad},
        {"repeated", {proof, proof}, held, FailureReason::ReplyProofBad},
        {"beside a bad one", {altered, proof}, held, FailureReason::ReplyProofBad},
        {"empty", {""}, held, FailureReason::ReplyProofBad},
        {"a blank inside",
         {proof.substr(0, 20) + " " + proof.substr(20)},
         held,
         FailureReason::ReplyProofBad},
        {"without padding",
         {proof.substr(0, proof.size() - 2)},
         held,
         FailureReason::ReplyProofBad},
        {"huge", {std::string(96 * 1024, 'A')}, held, FailureReason::ReplyProofBad},
        {"no keys to verify with", {proof}, {}, FailureReason::ReplyProofBad},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplyProof::check(c.proofs, kRequest, kReply, kNonce, c.keys), c.expected)
            << c.label;
    }
    // Stands apart from the table because all cases there are checked with kNonce.
    EXPECT_EQ(ReplyProof::check({proof}, kRequest, kReply, "", held), FailureReason::ReplyProofBad)
        << "no nonce";
}

}  // namespace
