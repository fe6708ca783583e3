/*
 * Fixes the text form of a reply nonce, 32 bytes written as 43 characters of base64url without
 * padding, and checks that repeated draws have this form and differ from one another.
 */
#include "updater/versioncheck/ReplyNonce.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using orv::ReplyNonce;

TEST(ReplyNonce, Base64UrlWithoutPadding) {
    ReplyNonce::Bytes bytes{};
    EXPECT_EQ(ReplyNonce::encode(bytes), std::string(43, 'A'));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(i);
    }
    EXPECT_EQ(ReplyNonce::encode(bytes), "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8");
    bytes.fill(0xFF);
    // 256 bits fill 42 characters of six bits and leave four over: 1111, filled up with 00, is
    // 111100, or 60, which is '8'.
    EXPECT_EQ(ReplyNonce::encode(bytes), std::string(42, '_') + "8");
    bytes.fill(0xFB);
    // Three bytes of 0xFB split into 62, 63, 47 and 59. The first two are where base64url has '-'
    // and '_' in place of '+' and '/'.
    EXPECT_EQ(ReplyNonce::encode(bytes).substr(0, 4), "-_v7");
}

TEST(ReplyNonce, EachDrawIsNew) {
    std::set<std::string> drawn;
    for (int i = 0; i < 100; ++i) {
        const auto nonce = ReplyNonce::draw();
        ASSERT_TRUE(nonce);
        EXPECT_EQ(nonce->size(), 43u);
        EXPECT_EQ(nonce->find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos)
            << *nonce;
        drawn.insert(*nonce);
    }
    EXPECT_EQ(drawn.size(), 100u);
}

}  // namespace
