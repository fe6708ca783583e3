#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "plugin/MessagePortPath.h"
#include "tests/plugin/DiagnosticLogCapture.h"
#include "tests/plugin/PluginHarness.h"
#include "tests/plugin/SimulatorProcess.h"
#include "tests/plugin/TemporaryRuntimeDir.h"
#include "tests/support/PrivateTmp.h"
#include "tests/support/SecondUser.h"

namespace orv {
namespace {

using namespace std::chrono_literals;
using TextFunction = char* (*)();
using IntegerFunction = int32_t (*)();

struct TextRequest {
    const char* function;
    int messageId;
};
struct IntegerRequest {
    const char* function;
    int messageId;
};

const std::vector<TextRequest> kTextRequests = {
    {"GetOrvNumber", 103}, {"GetNickName", 106}, {"GetGtKey", 108}, {"GetWebSt", 109}};
const std::vector<IntegerRequest> kIntegerRequests = {
    {"GetPVACount", 102}, {"GetFaceIndex", 105}, {"GetGender", 107}};

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Simulator arguments that give every message number the same reply bytes.
std::vector<std::string> everyNumberReplies(const std::string& bytes) {
    std::vector<std::string> args;
    for (int id : {102, 103, 105, 106, 107, 108, 109}) {
        args.insert(args.end(), {"--value-hex", std::to_string(id) + "=" + hex(bytes)});
    }
    return args;
}

class RequestFunctionsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(plugin_.error(), ""); }

    // Every function's result is empty: none for text, 0 for integers. With diagnostics on,
    // each request says once that it failed for `reason`; with them off nothing is written.
    void expectAllEmpty(const std::string& why, const std::string& reason) {
        for (const bool on : {true, false}) {
            DiagnosticLogCapture log(on);
            std::vector<std::string> expected;
            for (const auto& request : kTextRequests) {
                char* text = plugin_.function<TextFunction>(request.function)();
                EXPECT_EQ(text, nullptr) << request.function << ": " << why;
                std::free(text);
                expected.push_back(logLine(request.messageId, reason));
            }
            for (const auto& request : kIntegerRequests) {
                EXPECT_EQ(plugin_.function<IntegerFunction>(request.function)(), 0)
                    << request.function << ": " << why;
                expected.push_back(logLine(request.messageId, reason));
            }
            EXPECT_EQ(log.take(), on ? expected : std::vector<std::string>{}) << why;
        }
    }
    static std::string logLine(int messageId, const std::string& reason) {
        return "OrvLoginCheckPlugin: message " + std::to_string(messageId) + ": " + reason;
    }

    TemporaryRuntimeDir dir_;
    PluginHarness plugin_;
};

TEST_F(RequestFunctionsTest, EachFunctionAsksForItsOwnNumber) {
    SimulatorProcess simulator({"--value", "102=102", "--value", "103=t103", "--value", "105=105",
                                "--value", "106=t106", "--value", "107=107", "--value", "108=t108",
                                "--value", "109=t109"});
    ASSERT_TRUE(simulator.ready()) << simulator.output();
    std::vector<int> expected;
    for (const auto& request : kTextRequests) {
        char* text = plugin_.function<TextFunction>(request.function)();
        ASSERT_NE(text, nullptr) << request.function;
        std::string expectedText = "t";
        expectedText += std::to_string(request.messageId);
        EXPECT_STREQ(text, expectedText.c_str());
        std::free(text);
        expected.push_back(request.messageId);
    }
    for (const auto& request : kIntegerRequests) {
        EXPECT_EQ(plugin_.function<IntegerFunction>(request.function)(), request.messageId);
        expected.push_back(request.messageId);
    }
    EXPECT_EQ(simulator.stop(), expected);
}

struct ReplyCase {
    const char* what;
    std::string bytes;
    int32_t integer;
};

void PrintTo(const ReplyCase& c, std::ostream* out) {
    *out << c.what;
}

class ReplyDecodingTest : public RequestFunctionsTest,
                          public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyDecodingTest, TextIsTheWholeReplyPlusNulAndIntegersReadLikeAtoi) {
    const ReplyCase& c = GetParam();
    SimulatorProcess simulator(everyNumberReplies(c.bytes));
    ASSERT_TRUE(simulator.ready()) << simulator.output();
    for (const auto& request : kTextRequests) {
        char* text = plugin_.function<TextFunction>(request.function)();
        ASSERT_NE(text, nullptr) << request.function << ", " << c.what;
        EXPECT_EQ(std::memcmp(text, c.bytes.data(), c.bytes.size()), 0) << c.what;
        EXPECT_EQ(text[c.bytes.size()], '\0') << c.what;
        std::free(text);
    }
    for (const auto& request : kIntegerRequests) {
        EXPECT_EQ(plugin_.function<IntegerFunction>(request.function)(), c.integer)
            << request.function << ", " << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyDecodingTest,
                         ::testing::Values(ReplyCase{"no bytes", "", 0},
                                           ReplyCase{"no NUL", "987654321", 987654321},
                                           ReplyCase{"inner NUL",
                                                     std::string("12\0"
                                                                 "34",
                                                                 5),
                                                     12},
                                           ReplyCase{"space, digits, letters", " 42abc", 42},
                                           ReplyCase{"negative", "-3", -3},
                                           ReplyCase{"not a number", "abc", 0}));

TEST_F(RequestFunctionsTest, WithoutAClientEveryFunctionIsEmptyAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    expectAllEmpty("no socket", "no socket of this user at the port path");
    // None of the seven waited out a time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
}

struct MisbehaviourCase {
    const char* what;
    std::vector<std::string> args;
    const char* reason;
};

void PrintTo(const MisbehaviourCase& c, std::ostream* out) {
    *out << c.what;
}

class MisbehavingClientTest : public RequestFunctionsTest,
                              public ::testing::WithParamInterface<MisbehaviourCase> {};

TEST_P(MisbehavingClientTest, GivesTheEmptyResult) {
    std::vector<std::string> args = everyNumberReplies("12345");
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    SimulatorProcess simulator(args);
    ASSERT_TRUE(simulator.ready()) << simulator.output();
    expectAllEmpty(GetParam().what, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Clients, MisbehavingClientTest,
    ::testing::Values(
        MisbehaviourCase{"refuses connections", {"--refuse"}, "connection refused"},
        MisbehaviourCase{
            "announces more than it sends", {"--malformed", "short-body"}, "reply cut off"},
        MisbehaviourCase{"sends half a length", {"--malformed", "short-header"}, "reply cut off"},
        MisbehaviourCase{"closes without a reply", {"--malformed", "no-reply"}, "reply cut off"},
        MisbehaviourCase{"announces over 1 MiB", {"--malformed", "oversize"}, "reply too long"}));

struct HungClientCase {
    const char* what;
    std::vector<std::string> args;
    const char* reason;
};

void PrintTo(const HungClientCase& c, std::ostream* out) {
    *out << c.what;
}

class HungClientTest : public RequestFunctionsTest,
                       public ::testing::WithParamInterface<HungClientCase> {};

// A page that reads the login state calls 18 times. Against a client that never answers, the
// first call waits out its time-out; the rest answer empty at once, logged once, and the client
// is not asked again during the cool-down. A client at another port is asked at once.
TEST_P(HungClientTest, OneTimeOutThenEmptyAnswersAtOnce) {
    const HungClientCase& c = GetParam();
    SimulatorProcess simulator(c.args);
    ASSERT_TRUE(simulator.ready()) << simulator.output();
    DiagnosticLogCapture log(true);
    const auto start = std::chrono::steady_clock::now();
    for (int call = 0; call < 18; ++call) {
        char* text = plugin_.function<TextFunction>("GetOrvNumber")();
        EXPECT_EQ(text, nullptr) << c.what;
        std::free(text);
    }
    const auto held = std::chrono::steady_clock::now() - start;
    EXPECT_LT(held, 3s) << c.what;
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{logLine(103, c.reason),
                                        "OrvLoginCheckPlugin: the messaging client does not "
                                        "answer: requests answer empty for 10 s"}))
        << c.what;
    EXPECT_EQ(simulator.stop().size(), c.args.back() == "--no-accept" ? 0u : 1u) << c.what;

    TemporaryRuntimeDir elsewhere;
    SimulatorProcess answering({"--value", "103=answered"});
    ASSERT_TRUE(answering.ready()) << answering.output();
    char* text = plugin_.function<TextFunction>("GetOrvNumber")();
    ASSERT_NE(text, nullptr) << c.what;
    EXPECT_STREQ(text, "answered");
    std::free(text);
}

INSTANTIATE_TEST_SUITE_P(
    Clients, HungClientTest,
    ::testing::Values(HungClientCase{"never replies",
                                     {"--value", "103=123", "--stall-ms", "600000"},
                                     "no reply within the receive time-out"},
                      HungClientCase{"never accepts",
                                     {"--value", "103=123", "--no-accept"},
                                     "request not taken within the send time-out"}));

// A slow client that answers within the bounds is no hung one: every call gets its value.
TEST_F(RequestFunctionsTest, AClientThatAnswersJustInTimeIsAskedEveryTime) {
    SimulatorProcess simulator({"--value", "107=2", "--stall-ms", "800"});
    ASSERT_TRUE(simulator.ready()) << simulator.output();
    DiagnosticLogCapture log(true);
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(plugin_.function<IntegerFunction>("GetGender")(), 2) << call;
    }
    EXPECT_EQ(log.take(), std::vector<std::string>{});
    EXPECT_EQ(simulator.stop(), (std::vector<int>{107, 107, 107}));
}

TEST_F(RequestFunctionsTest, AServerOfAnotherUserIsNotAsked) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the simulator as another user";
    }
    SimulatorProcess simulator({"--value", "103=123", "--uid", "65534"});
    ASSERT_TRUE(simulator.ready()) << simulator.output();
    DiagnosticLogCapture log(true);
    char* text = plugin_.function<TextFunction>("GetOrvNumber")();
    EXPECT_EQ(text, nullptr);
    std::free(text);
    EXPECT_EQ(log.take(),
              std::vector<std::string>{logLine(103, "the port is served by another user")});
    EXPECT_EQ(simulator.stop(), std::vector<int>{}) << "the request was sent";
}

// Without a runtime folder the port lives in a private folder of the user under /tmp. Another
// user who took the bare path of earlier versions and made folders of the fallback's name first
// keeps neither the messaging client from serving nor the plug-in from asking.
TEST_F(RequestFunctionsTest, WithoutARuntimeDirThePortIsInAPrivateFolderNobodyCanTake) {
    if (test::sharedTmp()) {
        GTEST_SKIP() << test::kSharedTmpReason;
    }
    unsetenv("XDG_RUNTIME_DIR");
    const std::string prefix = "/tmp/OrvLoginCheck-" + std::to_string(geteuid()) + ".";
    if (test::secondUser()) {
        const std::string squat =
            "setpriv --reuid=nobody --regid=nogroup --clear-groups -- sh -c '"
            "touch /tmp/OrvLoginCheckPluginMessagePort-" +
            std::to_string(geteuid()) + " && mkdir -m 700 " + prefix + "0 && mkdir -m 777 " +
            prefix + "1 && ln -s " + prefix + "1 " + prefix + "2'";
        ASSERT_EQ(std::system(squat.c_str()), 0);
    } else {
        std::cout << "squatting skipped: " << test::kNoSecondUserReason << "\n";
    }
    for (const char* run : {"made", "kept"}) {
        SimulatorProcess simulator({"--value", "103=from-tmp"});
        ASSERT_TRUE(simulator.ready()) << run << ": " << simulator.output();
        EXPECT_EQ(MessagePortPath::current().rfind(prefix, 0), 0u) << run;
        char* text = plugin_.function<TextFunction>("GetOrvNumber")();
        ASSERT_NE(text, nullptr) << run;
        EXPECT_STREQ(text, "from-tmp") << run;
        std::free(text);
    }

    // A link at the socket path, even one of this user, is no socket.
    const std::string path = MessagePortPath::current();
    SimulatorProcess elsewhere({"--socket", dir_.socketPath(), "--value", "103=elsewhere"});
    ASSERT_TRUE(elsewhere.ready()) << elsewhere.output();
    ASSERT_EQ(symlink(dir_.socketPath().c_str(), path.c_str()), 0);
    char* text = plugin_.function<TextFunction>("GetOrvNumber")();
    unlink(path.c_str());
    EXPECT_EQ(text, nullptr);
    std::free(text);
    EXPECT_EQ(elsewhere.stop(), std::vector<int>{}) << "the linked socket was asked";
}

// Another user fills /tmp with 300,000 names of the fallback's prefix. The plug-in that found the
// client's folder before keeps it (re-checking it, not scanning again), and a lookup made during
// the flood gives up within its bound: no call comes near its 1 s + 1 s.
TEST_F(RequestFunctionsTest, AFloodOfNamesInTmpCostsTheCallsNoTime) {
    if (test::sharedTmp()) {
        GTEST_SKIP() << test::kSharedTmpReason;
    }
    const auto other = test::secondUser();
    if (!other) {
        GTEST_SKIP() << test::kNoSecondUserReason;
    }
    unsetenv("XDG_RUNTIME_DIR");
    SimulatorProcess simulator({"--value", "103=before-the-flood"});
    ASSERT_TRUE(simulator.ready()) << simulator.output();
    char* text = plugin_.function<TextFunction>("GetOrvNumber")();
    ASSERT_NE(text, nullptr);
    std::free(text);

    const std::string prefix = "OrvLoginCheck-" + std::to_string(geteuid()) + ".";
    const std::string flood = "setpriv --reuid=" + std::to_string(other->uid) +
                              " --regid=" + std::to_string(other->gid) +
                              " --clear-groups -- sh -c 'cd /tmp && seq -f \"" + prefix +
                              "%06.0f\" 1 300000 | timeout 300 xargs touch'";
    ASSERT_EQ(std::system(flood.c_str()), 0);

    // A page's 18 calls, each well within its bound.
    const auto start = std::chrono::steady_clock::now();
    for (int call = 0; call < 18; ++call) {
        const auto before = std::chrono::steady_clock::now();
        text = plugin_.function<TextFunction>("GetOrvNumber")();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << call;
        ASSERT_NE(text, nullptr) << call;
        EXPECT_STREQ(text, "before-the-flood");
        std::free(text);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);

    // The client goes: the call that finds no socket looks again, and gives up on the flood.
    simulator.stop();
    const auto before = std::chrono::steady_clock::now();
    text = plugin_.function<TextFunction>("GetOrvNumber")();
    EXPECT_EQ(text, nullptr);
    std::free(text);
    text = plugin_.function<TextFunction>("GetOrvNumber")();
    EXPECT_EQ(text, nullptr);
    std::free(text);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_EQ(MessagePortPath::current(), "");

    for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
        if (entry.is_regular_file() && entry.path().filename().string().rfind(prefix, 0) == 0) {
            std::filesystem::remove(entry.path());
        }
    }
}

}  // namespace
}  // namespace orv
