#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

#include "plugin/MessageFrame.h"
#include "plugin/MessagePortPath.h"
#include "plugin/ReplyDecoder.h"

namespace orv {
namespace {

struct IntegerCase {
    std::string bytes;
    int32_t value;
};

void PrintTo(const IntegerCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.bytes);
}

class ReplyIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ReplyIntegerTest, ReadsLikeAtoiWithinTheReply) {
    EXPECT_EQ(ReplyDecoder::decodeInteger(GetParam().bytes), GetParam().value)
        << "reply \"" << GetParam().bytes << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyIntegerTest,
    ::testing::Values(IntegerCase{"", 0}, IntegerCase{"7", 7}, IntegerCase{" 42abc", 42},
                      IntegerCase{"-3", -3}, IntegerCase{"+15", 15}, IntegerCase{"\t\n\v\f\r 9", 9},
                      IntegerCase{"abc", 0}, IntegerCase{"- 3", 0}, IntegerCase{"--3", 0},
                      IntegerCase{"-", 0}, IntegerCase{"12 34", 12}, IntegerCase{"007", 7},
                      IntegerCase{std::string("12\0"
                                              "34",
                                              5),
                                  12},
                      IntegerCase{"2147483647", std::numeric_limits<int32_t>::max()},
                      IntegerCase{"-2147483648", std::numeric_limits<int32_t>::min()},
                      IntegerCase{"2147483648", std::numeric_limits<int32_t>::max()},
                      IntegerCase{"-99999999999999999999", std::numeric_limits<int32_t>::min()},
                      IntegerCase{"99999999999999999999999999",
                                  std::numeric_limits<int32_t>::max()}));

TEST(ReplyIntegerTest, StopsAtTheEndOfTheReplyEvenWhenDigitsFollowInMemory) {
    const char memory[] = "12345";
    EXPECT_EQ(ReplyDecoder::decodeInteger(std::string_view(memory, 2)), 12);
}

struct TextCase {
    std::string bytes;
    size_t visibleLength;  // up to the first NUL
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.bytes);
}

class ReplyTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReplyTextTest, CopiesTheWholeReplyAndAddsANul) {
    const TextCase& c = GetParam();
    char* text = ReplyDecoder::decodeText(c.bytes);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::memcmp(text, c.bytes.data(), c.bytes.size()), 0);
    EXPECT_EQ(text[c.bytes.size()], '\0');
    EXPECT_EQ(std::strlen(text), c.visibleLength);
    std::free(text);
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyTextTest,
                         ::testing::Values(TextCase{"", 0}, TextCase{"123456789", 9},
                                           TextCase{std::string("ab\0cd", 5), 2},
                                           TextCase{std::string("\0", 1), 0},
                                           TextCase{"\xe4\xb8\xad\xe6\x96\x87", 6}));

struct FrameCase {
    int32_t messageId;
    std::array<uint8_t, 8> bytes;
};

void PrintTo(const FrameCase& c, std::ostream* out) {
    *out << c.messageId;
}

class FrameRequestTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameRequestTest, IsBigEndianNumberThenZeroLength) {
    EXPECT_EQ(MessageFrame::encodeRequest(GetParam().messageId), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Numbers, FrameRequestTest,
                         ::testing::Values(FrameCase{103, {0, 0, 0, 103, 0, 0, 0, 0}},
                                           FrameCase{0x01020304, {1, 2, 3, 4, 0, 0, 0, 0}},
                                           FrameCase{-1, {0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}}));

TEST(FrameLengthTest, ReadsBigEndian) {
    EXPECT_EQ(MessageFrame::decodeLength({0, 0, 0, 9}), 9u);
    EXPECT_EQ(MessageFrame::decodeLength({0, 0x10, 0, 0}), 1024u * 1024u);
    EXPECT_EQ(MessageFrame::decodeLength({0xff, 0xff, 0xff, 0xfe}), 0xfffffffeu);
}

struct PathCase {
    const char* xdgRuntimeDir;
    uid_t uid;
    std::string path;
};

void PrintTo(const PathCase& c, std::ostream* out) {
    *out << (c.xdgRuntimeDir ? c.xdgRuntimeDir : "unset") << " uid " << c.uid;
}

class MessagePortPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(MessagePortPathTest, UsesTheRuntimeDirOrTmpWithTheUserId) {
    EXPECT_EQ(MessagePortPath::forEnvironment(GetParam().xdgRuntimeDir, GetParam().uid),
              GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, MessagePortPathTest,
    ::testing::Values(
        PathCase{"/run/user/1000", 1000, "/run/user/1000/OrvLoginCheckPluginMessagePort"},
        PathCase{"/run/user/1000/", 1000, "/run/user/1000/OrvLoginCheckPluginMessagePort"},
        PathCase{nullptr, 1000, "/tmp/OrvLoginCheckPluginMessagePort-1000"},
        PathCase{"", 0, "/tmp/OrvLoginCheckPluginMessagePort-0"},
        PathCase{"relative/dir", 42, "/tmp/OrvLoginCheckPluginMessagePort-42"}));

}  // namespace
}  // namespace orv
