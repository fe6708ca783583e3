#include "updater/versioncheck/OfferVerification.h"

#include "tools/package_signer/PackageSigner.h"
#include "updater/versioncheck/OfferText.h"
#include "updater/versioncheck/VersionCheckOutcome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;
using orv::FailureReason;
using orv::OfferText;
using orv::OfferVerification;
using orv::VersionInfo;
using orv::sim::PackageSigner;
using Verdict = OfferVerification::Verdict;

constexpr const char* kInstalled = "2.1.1620.400";

PackageSigner newSigner(const fs::path& folder, const char* name) {
    const fs::path path = folder / name;
    EXPECT_TRUE(PackageSigner::generate(path.string()));
    return *PackageSigner::load(path.string());
}

VersionInfo offer() {
    VersionInfo record;
    record.setFlag(1);
    record.setHasNewVersion(true);
    record.setVersion("2.2.1700.400");
    record.setSize(31457280);
    record.setHash("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    record.setFileName("OrvBrowser-2.2.1700.400.pkg");
    record.setDescription("https://orvbrowser.example/notes/2.2");
    record.setVersionURL("https://dl.orvbrowser.example/OrvBrowser-2.2.1700.400.pkg");
    return record;
}

VersionInfo signedBy(const PackageSigner& signer, VersionInfo record) {
    record.setSign(signer.sign(*OfferText::of(record)));
    return record;
}

class OfferVerificationTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/orv-offer-XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(OfferVerificationTest, AnOfferMustBeSignedByOneOfTheKeysAndBeNewer) {
    const PackageSigner current = newSigner(folder_, "current.pem");
    const PackageSigner next = newSigner(folder_, "next.pem");
    const PackageSigner stranger = newSigner(folder_, "stranger.pem");
    const std::vector<std::string> shipped = {current.publicKeyBase64()};
    const std::vector<std::string> rotated = {current.publicKeyBase64(), next.publicKeyBase64()};
    using Change = std::function<void(VersionInfo&)>;
    struct Case {
        const char* label;
        const PackageSigner* signer;  // none: no "Sign"
        Change afterSigning;
        std::vector<std::string> keys;
        Verdict verdict;
        FailureReason::Kind failure;
    };
    const Case cases[] = {
        {"signed", &current, {}, shipped, Verdict::Verified, FailureReason::None},
        {"the next key, shipped beside the current one",
         &next,
         {},
         rotated,
         Verdict::Verified,
         FailureReason::None},
        {"the next key before it is shipped",
         &next,
         {},
         shipped,
         Verdict::Rejected,
         FailureReason::BadSignature},
        {"a stranger's key",
         &stranger,
         {},
         rotated,
         Verdict::Rejected,
         FailureReason::BadSignature},
        {"not signed", nullptr, {}, shipped, Verdict::Rejected, FailureReason::UnsignedOffer},
        {"signature altered", &current,
         [](VersionInfo& r) {
             std::string sign = r.sign();
             sign[5] = sign[5] == 'A' ? 'B' : 'A';
             r.setSign(sign);
         },
         shipped, Verdict::Rejected, FailureReason::BadSignature},
        {"signature not base64", &current, [](VersionInfo& r) { r.setSign("!" + r.sign()); },
         shipped, Verdict::Rejected, FailureReason::BadSignature},
        // Mix-and-match: a valid signature of another offer.
        {"another version", &current, [](VersionInfo& r) { r.setVersion("2.2.1705.120"); }, shipped,
         Verdict::Rejected, FailureReason::BadSignature},
        {"another size", &current, [](VersionInfo& r) { r.setSize(31457281); }, shipped,
         Verdict::Rejected, FailureReason::BadSignature},
        {"another digest", &current, [](VersionInfo& r) { r.setHash(std::string(64, 'e')); },
         shipped, Verdict::Rejected, FailureReason::BadSignature},
        {"another file name", &current, [](VersionInfo& r) { r.setFileName("Orv-2.2.pkg"); },
         shipped, Verdict::Rejected, FailureReason::BadSignature},
        {"other release notes", &current,
         [](VersionInfo& r) { r.setDescription("https://evil.example/"); }, shipped,
         Verdict::Rejected, FailureReason::BadSignature},
        {"a control byte in a value", &current,
         [](VersionInfo& r) { r.setDescription(r.description() + "\n"); }, shipped,
         Verdict::Rejected, FailureReason::UnverifiableOffer},
        // What the signature does not cover.
        {"the digest in upper case", &current,
         [](VersionInfo& r) {
             std::string hash = r.hash();
             for (char& c : hash) {
                 c = char(std::toupper(static_cast<unsigned char>(c)));
             }
             r.setHash(hash);
         },
         shipped, Verdict::Verified, FailureReason::None},
        {"another mirror", &current,
         [](VersionInfo& r) { r.setVersionURL("https://mirror.example/p.pkg"); }, shipped,
         Verdict::Verified, FailureReason::None},
        // Without keys the service is trusted.
        {"no keys, not signed", nullptr, {}, {}, Verdict::Trusted, FailureReason::None},
        {"no keys, another version",
         &current,
         [](VersionInfo& r) { r.setVersion("1.0"); },
         {},
         Verdict::Trusted,
         FailureReason::None},
        {"no offer to verify", nullptr,
         [](VersionInfo& r) {
             r.setFlag(0);
             r.setHasNewVersion(false);
         },
         shipped, Verdict::Trusted, FailureReason::None},
    };
    for (const auto& c : cases) {
        VersionInfo record = c.signer != nullptr ? signedBy(*c.signer, offer()) : offer();
        if (c.afterSigning) {
            c.afterSigning(record);
        }
        const auto outcome = OfferVerification::check(record, c.keys, kInstalled);
        EXPECT_EQ(outcome.verdict, c.verdict) << c.label;
        EXPECT_EQ(outcome.failure.kind(), c.failure) << c.label;
        if (c.verdict == Verdict::Rejected) {
            EXPECT_EQ(outcome.record, orv::VersionCheckOutcome::failure()) << c.label;
        } else {
            EXPECT_EQ(outcome.record, record) << c.label;
        }
    }
}

// A line forged inside a value cannot be signed into a verifying offer, even when the signer signs
// whatever text it is given.
TEST_F(OfferVerificationTest, ASignatureOverAForgedLineDoesNotVerify) {
    const PackageSigner signer = newSigner(folder_, "key.pem");
    VersionInfo record = offer();
    record.setVersion("2.2.1700.400\nversion=9.9.9.9");
    record.setSign(signer.sign(
        "orv-update-offer-v1\nversion=2.2.1700.400\nversion=9.9.9.9\nsize=31457280\nsha256=" +
        record.hash() + "\nfile=" + record.fileName() + "\nnotes=" + record.description() + "\n"));
    const auto outcome = OfferVerification::check(record, {signer.publicKeyBase64()}, kInstalled);
    EXPECT_EQ(outcome.verdict, Verdict::Rejected);
    EXPECT_EQ(outcome.failure.kind(), FailureReason::UnverifiableOffer);
}

// A JSON escape can put a NUL byte into a text value of the reply: the value keeps it and what
// follows, so it is never taken for the signed value it starts with.
TEST_F(OfferVerificationTest, AnEscapedNulInAReplyValueIsNoSignedValue) {
    const PackageSigner signer = newSigner(folder_, "key.pem");
    const VersionInfo signedOffer = signedBy(signer, offer());
    const auto reply = [&](const std::string& withNul) {
        std::string text = "{\"Flags\":1,\"Size\":" + std::to_string(signedOffer.size());
        const std::pair<const char*, std::string> members[] = {
            {"NewVer", signedOffer.version()}, {"Hash", signedOffer.hash()},
            {"File", signedOffer.fileName()},  {"Desp", signedOffer.description()},
            {"Sign", signedOffer.sign()},      {"DownloadUrl", signedOffer.versionURL()}};
        for (const auto& [key, value] : members) {
            text += std::string(",\"") + key + "\":\"" + value +
                    (key == withNul ? "\\u0000.tail" : "") + "\"";
        }
        return text + "}";
    };
    struct Case {
        std::string member;  // empty: none holds a NUL
        Verdict verdict;
        FailureReason::Kind failure;
    };
    const Case cases[] = {
        {"", Verdict::Verified, FailureReason::None},
        {"NewVer", Verdict::Rejected, FailureReason::UnverifiableOffer},
        {"Hash", Verdict::Rejected, FailureReason::UnverifiableOffer},
        {"File", Verdict::Rejected, FailureReason::UnverifiableOffer},
        {"Desp", Verdict::Rejected, FailureReason::UnverifiableOffer},
        {"Sign", Verdict::Rejected, FailureReason::BadSignature},
    };
    for (const Case& c : cases) {
        FailureReason reason;
        const VersionInfo record =
            orv::VersionCheckOutcome::record(false, true, 200, reply(c.member), &reason);
        ASSERT_FALSE(reason) << c.member;
        const auto outcome =
            OfferVerification::check(record, {signer.publicKeyBase64()}, kInstalled);
        EXPECT_EQ(outcome.verdict, c.verdict) << c.member;
        EXPECT_EQ(outcome.failure.kind(), c.failure) << c.member;
    }
}

// Rollback: a genuinely signed offer of the installed or an older version, replayed, offers
// nothing; neither does one whose version cannot be compared.
TEST_F(OfferVerificationTest, ASignedOfferThatIsNotNewerIsNoOffer) {
    const PackageSigner signer = newSigner(folder_, "key.pem");
    for (const char* version :
         {"2.1.1620.400", "2.1.1600.400", "1.0", "2.1.1620.400.0", "2.2-beta", ""}) {
        VersionInfo record = offer();
        record.setVersion(version);
        record = signedBy(signer, record);
        const auto outcome =
            OfferVerification::check(record, {signer.publicKeyBase64()}, kInstalled);
        EXPECT_EQ(outcome.verdict, Verdict::NotNewer) << version;
        EXPECT_FALSE(outcome.record.hasNewVersion()) << version;
        EXPECT_FALSE(outcome.record.isConnectionError()) << version;
        EXPECT_EQ(outcome.record.version(), version);
    }
}

TEST(OfferVerificationKeys, ACommaSeparatedList) {
    using Keys = std::vector<std::string>;
    EXPECT_EQ(OfferVerification::keyList(""), Keys{});
    EXPECT_EQ(OfferVerification::keyList("A="), Keys{"A="});
    EXPECT_EQ(OfferVerification::keyList("A=,B="), (Keys{"A=", "B="}));
    EXPECT_EQ(OfferVerification::keyList(" A= , B= ,"), (Keys{"A=", "B="}));
    EXPECT_EQ(OfferVerification::keyList(",,"), Keys{});
}

}  // namespace
