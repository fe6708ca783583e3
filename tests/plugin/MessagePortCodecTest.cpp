#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>

#include "plugin/MessageFrame.h"
#include "plugin/MessagePortLocator.h"
#include "plugin/MessagePortPath.h"
#include "plugin/ReplyDecoder.h"
#include "tests/support/SecondUser.h"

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

// A fresh folder standing in for /tmp (or a runtime folder), removed with the object.
class ScratchFolder {
  public:
    ScratchFolder() {
        char pattern[] = "/tmp/orv-port-path-XXXXXX";
        path_ = mkdtemp(pattern) != nullptr ? pattern : "";
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

TEST(MessagePortPathTest, APrivateRuntimeFolderHoldsTheSocket) {
    const uid_t uid = geteuid();
    ScratchFolder runtime;
    ScratchFolder tmp;
    const std::string socket = runtime / MessagePortPath::kPortName;
    EXPECT_EQ(MessagePortPath::forEnvironment(runtime.path().c_str(), uid, tmp.path()), socket);
    EXPECT_EQ(MessagePortPath::forEnvironment((runtime.path() + "/").c_str(), uid, tmp.path()),
              socket);
    // Unset, empty, relative, another user's, or open to others: not a runtime folder, and
    // there is no private folder under tmp yet.
    ASSERT_EQ(chmod(runtime.path().c_str(), 0770), 0);
    for (const char* value :
         {static_cast<const char*>(nullptr), "", "relative/dir", runtime.path().c_str()}) {
        EXPECT_EQ(MessagePortPath::forEnvironment(value, uid, tmp.path()), "")
            << (value ? value : "unset");
    }
    ASSERT_EQ(chmod(runtime.path().c_str(), 0700), 0);
    EXPECT_EQ(MessagePortPath::forEnvironment(runtime.path().c_str(), uid + 1, tmp.path()), "");
}

TEST(MessagePortPathTest, OnlyAPrivateFolderOfTheUserUnderTmpCounts) {
    const uid_t uid = geteuid();
    ScratchFolder tmp;
    const std::string prefix = tmp / ("OrvLoginCheck-" + std::to_string(uid) + ".");
    const std::string chosen = prefix + "c";
    ASSERT_EQ(mkdir((prefix + "a").c_str(), 0755), 0);  // others may read it
    ASSERT_EQ(mkdir((prefix + "b").c_str(), 0770), 0);  // the group may change it
    ASSERT_EQ(chmod((prefix + "b").c_str(), 0770), 0);
    ASSERT_EQ(mkdir(chosen.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((prefix + "d").c_str(), 0700), 0);  // private too, but later in order
    ASSERT_EQ(symlink(chosen.c_str(), (prefix + "0").c_str()), 0);  // a link
    std::ofstream(prefix + "1") << "a file";
    ASSERT_EQ(mkdir((tmp / ("OrvLoginCheck-" + std::to_string(uid) + "0.a")).c_str(), 0700), 0);
    if (const auto other = test::secondUser()) {
        ASSERT_EQ(mkdir((prefix + "2").c_str(), 0700), 0);
        ASSERT_EQ(chown((prefix + "2").c_str(), other->uid, other->gid), 0);
    }
    const std::string socket = chosen + "/" + MessagePortPath::kPortName;
    EXPECT_EQ(MessagePortPath::forEnvironment(nullptr, uid, tmp.path()), socket);
    EXPECT_EQ(MessagePortPath::prepare(nullptr, uid, tmp.path()), socket) << "none is made";
}

TEST(MessagePortPathTest, TheServerMakesAPrivateFolderOnceAndTheClientFindsIt) {
    const uid_t uid = geteuid();
    ScratchFolder tmp;
    const std::string made = MessagePortPath::prepare(nullptr, uid, tmp.path());
    ASSERT_NE(made, "");
    const std::string folder = made.substr(0, made.rfind('/'));
    struct stat status {};
    ASSERT_EQ(lstat(folder.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(folder.rfind(tmp / ("OrvLoginCheck-" + std::to_string(uid) + "."), 0), 0u);
    EXPECT_EQ(MessagePortPath::forEnvironment("", uid, tmp.path()), made);
    EXPECT_EQ(MessagePortPath::prepare(nullptr, uid, tmp.path()), made);
    std::size_t folders = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tmp.path())) {
        ++folders;
    }
    EXPECT_EQ(folders, 1u);
}

// A flood of names of the prefix (anyone can make them) makes the lookup give up rather than
// examine each one; below the bound the user's folder is still found.
TEST(MessagePortPathTest, TheScanOfTmpIsBounded) {
    const uid_t uid = geteuid();
    ScratchFolder tmp;
    const std::string prefix = tmp / ("OrvLoginCheck-" + std::to_string(uid) + ".");
    ASSERT_EQ(mkdir((prefix + "zz-private").c_str(), 0700), 0);
    for (size_t i = 1; i < MessagePortPath::kMaxCandidates; ++i) {
        std::ofstream(prefix + std::to_string(i));
    }
    const std::string socket = prefix + "zz-private/" + MessagePortPath::kPortName;
    EXPECT_EQ(MessagePortPath::forEnvironment(nullptr, uid, tmp.path()), socket);
    std::ofstream(prefix + "0");
    EXPECT_EQ(MessagePortPath::forEnvironment(nullptr, uid, tmp.path()), "");
    EXPECT_EQ(MessagePortPath::prepare(nullptr, uid, tmp.path()), "");
}

// The plug-in looks the folder up once, re-checks it at every use, and looks again when it no
// longer counts or when connecting through it failed.
TEST(MessagePortLocatorTest, FindsTheFolderOnceAndRechecksItAtEveryUse) {
    const uid_t uid = geteuid();
    ScratchFolder tmp;
    ScratchFolder runtime;
    const std::string prefix = tmp / ("OrvLoginCheck-" + std::to_string(uid) + ".");
    ASSERT_EQ(mkdir((prefix + "b").c_str(), 0700), 0);
    MessagePortLocator locator(tmp.path());
    const std::string inB = prefix + "b/" + MessagePortPath::kPortName;
    EXPECT_EQ(locator.socketPath(nullptr, uid), inB);

    ASSERT_EQ(mkdir((prefix + "a").c_str(), 0700), 0);  // first in order, but the lookup is done
    EXPECT_EQ(locator.socketPath(nullptr, uid), inB);
    EXPECT_EQ(locator.socketPath(runtime.path().c_str(), uid), runtime / MessagePortPath::kPortName)
        << "a runtime folder comes first";
    locator.forget();
    const std::string inA = prefix + "a/" + MessagePortPath::kPortName;
    EXPECT_EQ(locator.socketPath(nullptr, uid), inA);

    ASSERT_EQ(chmod((prefix + "a").c_str(), 0711), 0);  // no longer private
    EXPECT_EQ(locator.socketPath(nullptr, uid), inB);
    ASSERT_EQ(rmdir((prefix + "b").c_str()), 0);
    EXPECT_EQ(locator.socketPath(nullptr, uid), "");
    EXPECT_EQ(locator.socketPath(nullptr, uid + 1), "") << "another user's lookup is its own";
}

}  // namespace
}  // namespace orv
