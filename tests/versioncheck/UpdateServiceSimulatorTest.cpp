// Runs the update-service simulator binary and checks the client against it.
#include "tests/support/ChildSignal.h"
#include "tools/update_service_simulator/UpdateServiceSimulator.h"
#include "updater/versioncheck/VersionCheckClient.h"
#include "updater/versioncheck/VersionCheckRequest.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json-c/json.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <vector>

// POSIX leaves the declaration of environ to the program. Simulator hands it to posix_spawn so
// that the child runs with this process's environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using orv::VersionCheckClient;
using orv::VersionInfo;

// The simulator as a child process; stopped with SIGTERM by stop() or the destructor.
class Simulator {
  public:
    // Starts the binary with its standard output on a pipe and blocks until the first line arrives
    // or the pipe closes. The line "port N" is the ready signal: "port 49152" makes port() 49152.
    // When the pipe, the spawn or the simulator's own start fails, port_ keeps its 0, so a test
    // has to check port() before it uses url().
    explicit Simulator(std::vector<std::string> args) {
        int out[2];
        if (::pipe(out) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child writes into the pipe as its standard output and drops its copy of the read
        // end, which leaves the test process as the pipe's one reader.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // By convention argv[0] is the program itself. The parameter is a copy, so the caller's
        // table of cases keeps its arguments as they were.
        args.insert(args.begin(), ORV_SIMULATOR_PATH);
        // posix_spawn wants writable pointers with a null at the end. They point into the strings
        // of args, so args must not change between this loop and the spawn.
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, ORV_SIMULATOR_PATH, &actions, nullptr, argv.data(), environ) != 0) {
            // After a failed spawn the value of pid_ is unspecified; -1 keeps stop() from
            // signalling or waiting for some other process.
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The parent's write end must be closed before this read. If it stayed open, fgets would
        // see no end of file when the child exits without printing, and the tests of bad arguments
        // would hang.
        stdout_ = ::fdopen(out[0], "r");
        char line[64] = {};
        if (stdout_ != nullptr && std::fgets(line, sizeof line, stdout_) != nullptr) {
            std::sscanf(line, "port %d", &port_);
        }
    }
    // The child is stopped and reaped before the pipe is closed, so it does not lose its reader
    // while it still runs. After an explicit stop() the call here does nothing.
    ~Simulator() {
        stop();
        if (stdout_ != nullptr) {
            std::fclose(stdout_);
        }
    }
    // Exit status after SIGTERM, or -1.
    int stop() {
        // Covers a spawn that failed and a second call. Without it, waitpid(-1) would wait for any
        // child of the test process.
        if (pid_ <= 0) {
            return -1;
        }
        orv::test::signalChild(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Once reaped, the process id can be given to another process, so it is forgotten before
        // the destructor calls stop() again.
        pid_ = -1;
        // A child killed by a signal has no exit status and yields -1. A result of 0 therefore
        // shows that the simulator caught SIGTERM and ended in order, not merely that it is gone.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  private:
    pid_t pid_ = -1;
    FILE* stdout_ = nullptr;
    int port_ = 0;
};

// Gives a test a folder of its own for keys, packages and replies, and runs checks with one fixed
// identity and installed version. The simulators read files that write() made before they were
// started.
class UpdateServiceSimulatorTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time apart. A folder
        // left behind by an earlier process with the same id is cleared first.
        dir_ = fs::temp_directory_path() /
               ("orv-vc-sim-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& contents) {
        const fs::path path = dir_ / name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a simulator or the signing tool opens the path. Binary mode keeps sizes, hashes and
        // signatures true to the given bytes.
        std::ofstream(path, std::ios::binary) << contents;
        return path.string();
    }
    // Runs one blocking check as installed version 2.1.1620.400, the version that offers in these
    // tests are older or newer than. Tests that rebuild the request body must use the same
    // version, number and uin as here. An empty key list switches the matching verification off:
    // without signingKeys an unsigned offer counts, without replyKeys a reply needs no proof.
    static VersionInfo check(const std::string& url, std::chrono::milliseconds idle = 5000ms,
                             std::vector<std::string> signingKeys = {},
                             std::chrono::milliseconds deadline = 30000ms,
                             std::vector<std::string> replyKeys = {}) {
        VersionCheckClient::Settings settings;
        settings.serviceUrl = url;
        settings.uin = "20480512";
        settings.transport.idleTimeout = idle;
        settings.transport.deadline = deadline;
        settings.signingKeys = std::move(signingKeys);
        settings.replyKeys = std::move(replyKeys);
        return VersionCheckClient(settings).checkVersion("2.1.1620.400", 100608);
    }

    fs::path dir_;
};

TEST_F(UpdateServiceSimulatorTest, PackageFillsTheReplyAndRequestsAreRecorded) {
    const std::string package = write("OrvBrowser-2.2.dmg", "hello\n");
    const std::string record = (dir_ / "requests.jsonl").string();
    // Size, hash, file name and download address are not given here: the simulator derives them
    // from the package file. Only the version and the notes come from options.
    Simulator sim({"--package", package, "--new-version", "2.2.1700.400", "--desp",
                   "http://127.0.0.1/notes", "--record", record});
    ASSERT_GT(sim.port(), 0);

    const VersionInfo r = check(sim.url());
    EXPECT_FALSE(r.isConnectionError());
    EXPECT_TRUE(r.hasNewVersion());
    EXPECT_EQ(r.version(), "2.2.1700.400");
    EXPECT_EQ(r.description(), "http://127.0.0.1/notes");
    // "hello\n" is five letters and a line feed, so 6 bytes; size and hash cover the file's exact
    // content.
    EXPECT_EQ(r.size(), 6u);
    EXPECT_EQ(r.hash(), "5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03");
    EXPECT_EQ(r.fileName(), "OrvBrowser-2.2.dmg");
    EXPECT_EQ(r.versionURL(), sim.url() + "/packages/OrvBrowser-2.2.dmg");

    // The process has ended before its record is read, so the record is complete and no further
    // line can appear during the checks below.
    EXPECT_EQ(sim.stop(), 0);
    std::ifstream in(record);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    json_object* entry = json_tokener_parse(line.c_str());
    ASSERT_NE(entry, nullptr) << line;
    json_object* body = nullptr;
    json_object* contentType = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(entry, "body", &body));
    ASSERT_TRUE(json_object_object_get_ex(entry, "content_type", &contentType));
    // The length is passed along so that the comparison covers the whole string and would not end
    // at a NUL byte.
    EXPECT_EQ(std::string(json_object_get_string(body), json_object_get_string_len(body)),
              orv::VersionCheckRequest::text(100608, "2.1.1620.400", "20480512"));
    EXPECT_STREQ(json_object_get_string(contentType), "text/plain");
    // body and contentType are borrowed from entry, so this one release frees them too and has to
    // come after their last use.
    json_object_put(entry);
    EXPECT_FALSE(std::getline(in, line)) << "one request, one line";
}

TEST_F(UpdateServiceSimulatorTest, ReplyFromFileOrFlags) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string version;
        bool hasNewVersion;
        std::int32_t errCode;
    };
    const std::string reply = write("reply.json", R"({"Flags": 1, "NewVer": "9.0", "ErrCode": 3})");
    // A non-zero error code does not fail the check: codes 3 and -2 come back in the record beside
    // a new version. Whether there is a new version follows the flags, not the version text: with
    // flags 0 the record still holds "2.5" but offers nothing.
    const Case cases[] = {
        {"reply file", {"--reply-file", reply}, "9.0", true, 3},
        {"flags", {"--flags", "1", "--new-version", "2.5", "--err-code", "-2"}, "2.5", true, -2},
        {"defaults", {}, "", false, 0},
        {"flags 0", {"--flags", "0", "--new-version", "2.5"}, "2.5", false, 0},
    };
    for (const Case& c : cases) {
        Simulator sim(c.args);
        ASSERT_GT(sim.port(), 0) << c.name;
        const VersionInfo r = check(sim.url());
        EXPECT_FALSE(r.isConnectionError()) << c.name;
        EXPECT_EQ(r.version(), c.version) << c.name;
        EXPECT_EQ(r.hasNewVersion(), c.hasNewVersion) << c.name;
        EXPECT_EQ(r.errCode(), c.errCode) << c.name;
        EXPECT_EQ(sim.stop(), 0) << c.name;
    }
}

TEST_F(UpdateServiceSimulatorTest, MisbehavingChecksFail) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    // The 404 case also sets flags to 1, so the status alone has to sink a reply that would
    // otherwise offer an update.
    const Case cases[] = {
        {"status 404", {"--check-status", "404", "--flags", "1"}},
        {"invalid UTF-8", {"--check-body-file", write("bad.txt", "{\"NewVer\": \"\xff\"}")}},
        {"not JSON", {"--check-body-file", write("html.txt", "<html></html>")}},
        {"empty", {"--check-body-file", write("empty.txt", "")}},
        {"redirect to file", {"--redirect", "file:///etc/passwd"}},
        {"stall", {"--check-stall", "60"}},
    };
    for (const Case& c : cases) {
        Simulator sim(c.args);
        ASSERT_GT(sim.port(), 0) << c.name;
        // The 500 ms idle limit is what ends the stalled case; the other cases fail on what the
        // client receives.
        EXPECT_TRUE(check(sim.url(), 500ms).isConnectionError()) << c.name;
        EXPECT_EQ(sim.stop(), 0) << c.name;  // a stalled reply does not keep it alive
    }
}

// A dripping reply is never idle for long: the check's deadline ends it (0.5 s here); given time,
// the same reply is read whole.
TEST_F(UpdateServiceSimulatorTest, ADrippingReplyFailsByTheDeadline) {
    Simulator sim({"--flags", "1", "--new-version", "3.0", "--check-drip", "40"});
    ASSERT_GT(sim.port(), 0);
    const auto start = std::chrono::steady_clock::now();
    // The idle limit is ten times the deadline, so a failure within 1500 ms can only come from the
    // deadline. The extra second leaves room for a slow machine and still stays far below the 5000
    // ms idle limit.
    EXPECT_TRUE(check(sim.url(), 5000ms, {}, 500ms).isConnectionError());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    // The same simulator, asked again with a longer deadline, shows that the dripped reply is well
    // formed and that only time ended the first check.
    const VersionInfo r = check(sim.url(), 5000ms, {}, 10000ms);
    EXPECT_FALSE(r.isConnectionError());
    EXPECT_EQ(r.version(), "3.0");
    EXPECT_EQ(sim.stop(), 0) << "a dripping reply does not keep it alive";
}

TEST_F(UpdateServiceSimulatorTest, ServesThePackageItAnnounces) {
    const std::string package = write("pkg.bin", std::string(100000, 'x'));
    Simulator sim({"--package", package});
    ASSERT_GT(sim.port(), 0);
    const VersionInfo r = check(sim.url());
    ASSERT_EQ(r.size(), 100000u);
    // Fetch the announced address with a second, plain GET through the transport's library.
    httplib::Client client("127.0.0.1", sim.port());
    // The path is the one announced for a package of this name: "/packages/" and the file name.
    const auto got = client.Get("/packages/pkg.bin");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body.size(), 100000u);
}

// Standard output of a shell command, without the last line break; nothing when it fails.
std::optional<std::string> output(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        // A line longer than 255 characters arrives in several pieces, which are joined here.
        text += buffer;
    }
    if (::pclose(pipe) != 0) {
        return std::nullopt;
    }
    // Without the line break a printed key or signature can be compared, or passed on as a
    // setting, as it is.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// The signing tool's key (or one made by openssl) signs the offer the simulator serves: the
// tool's "Sign" for the package, or for the same values given one by one, is the simulator's, and
// the check verifies it under the tool's public key.
TEST_F(UpdateServiceSimulatorTest, SignsTheOfferItServes) {
    const std::string package = write("pkg.bin", "signed package\n");
    const std::string signer = ORV_SIGNER_PATH;
    const std::string ownKey = (dir_ / "own.pem").string();
    const std::string opensslKey = (dir_ / "openssl.pem").string();
    ASSERT_TRUE(output(signer + " generate-key " + ownKey));
    ASSERT_TRUE(output("openssl genpkey -algorithm ed25519 -out " + opensslKey));
    EXPECT_FALSE(output(signer + " generate-key " + ownKey)) << "an existing key is kept";
    // The private key is for its owner alone: mode 0600, whatever the umask of the test process.
    EXPECT_EQ(fs::status(ownKey).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string notes = "http://127.0.0.1/notes";
    for (const std::string& key : {ownKey, opensslKey}) {
        const auto publicKey = output(signer + " public-key " + key);
        const auto toolSign =
            output(signer + " sign-package " + key + " " + package + " 2.2.1700.400 " + notes);
        ASSERT_TRUE(publicKey && toolSign) << key;
        Simulator sim({"--package", package, "--new-version", "2.2.1700.400", "--desp", notes,
                       "--signing-key", key});
        ASSERT_GT(sim.port(), 0);
        // The tool's public key is the only one the check holds, so a new version is reported only
        // if the simulator's signature verifies under it.
        const VersionInfo r = check(sim.url(), 5000ms, {*publicKey});
        EXPECT_TRUE(r.hasNewVersion()) << key;
        EXPECT_EQ(r.sign(), *toolSign) << "Ed25519 signs deterministically";
        // Size and hash are taken from the reply, the rest is given as literals. An equal
        // signature shows that the tool and the simulator sign the same text for the same offer.
        EXPECT_EQ(output(signer + " sign-offer " + key + " 2.2.1700.400 " +
                         std::to_string(r.size()) + " " + r.hash() + " pkg.bin " + notes),
                  *toolSign);
    }
    EXPECT_FALSE(output(signer + " sign-package " + package + " " + package + " 2.2 n"))
        << "not a key";
    // The shell runs the inner printf, so the last argument really contains a line feed between
    // "n" and "version=9".
    EXPECT_FALSE(output(signer + " sign-offer " + ownKey + " 2.2 1 " + std::string(64, 'a') +
                        " pkg.bin \"$(printf 'n\\nversion=9')\""))
        << "a control character makes no offer";
    EXPECT_FALSE(output(signer + " sign-offer " + ownKey + " 2.2 1 abc pkg.bin n"))
        << "not a digest";
    // The part of the command after the size, shared by the three limits: 9223372036854775807 is
    // the largest signed 64-bit number, the next one up no longer fits, and -1 is below the range.
    const std::string digest = " " + std::string(64, 'a') + " pkg.bin n";
    EXPECT_TRUE(output(signer + " sign-offer " + ownKey + " 2.2 9223372036854775807" + digest))
        << "the largest size";
    EXPECT_FALSE(output(signer + " sign-offer " + ownKey + " 2.2 9223372036854775808" + digest))
        << "a size the updater does not read";
    EXPECT_FALSE(output(signer + " sign-offer " + ownKey + " 2.2 -1" + digest)) << "not a size";
}

// The update channel against a hostile service, with the built-in keys given to the check: only
// an offer signed by one of them counts, and only when it is newer than the installed version.
TEST_F(UpdateServiceSimulatorTest, TheSignedChannelAgainstAHostileService) {
    const std::string package = write("pkg.bin", "package bytes\n");
    const std::string signer = ORV_SIGNER_PATH;
    const std::string current = (dir_ / "current.pem").string();
    const std::string next = (dir_ / "next.pem").string();
    ASSERT_TRUE(output(signer + " generate-key " + current));
    ASSERT_TRUE(output(signer + " generate-key " + next));
    const std::string currentKey = *output(signer + " public-key " + current);
    const std::string nextKey = *output(signer + " public-key " + next);
    // The first list is a build with one key, the second a build that already carries the next
    // one. An offer needs a signature by just one of the listed keys.
    const std::vector<std::string> shipped = {currentKey};
    const std::vector<std::string> rotated = {currentKey, nextKey};

    // An older release's offer, genuinely signed, saved to be replayed.
    const std::string oldReply = (dir_ / "old-reply.json").string();
    {
        // The simulator is stopped at the end of this block. What remains is the saved reply,
        // which a case below serves again through --reply-file.
        Simulator old({"--package", package, "--new-version", "2.1.1600.400", "--signing-key",
                       current, "--save-reply", oldReply});
        ASSERT_GT(old.port(), 0);
    }
    // Three outcomes in two flags of the record: Offer is a new version without an error, Failed
    // is a connection error without a new version, and NoOffer is neither.
    enum Outcome { Offer, NoOffer, Failed };
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::vector<std::string> keys;
        Outcome outcome;
    };
    const std::vector<std::string> offer = {"--package", package, "--new-version", "2.2.1700.400"};
    // Puts the four common arguments in front, so the first extra option sits at index
    // offer.size(), where the check of the size below looks for it.
    auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.begin(), offer.begin(), offer.end());
        return extra;
    };
    // A bad signature and an old version end differently. 2.1.1600.400 is below the installed
    // 2.1.1620.400, so with a valid signature it is a good reply without an update, while a
    // signature that does not fit the offer fails the check.
    const Case cases[] = {
        {"signed", with({"--signing-key", current}), shipped, Offer},
        {"signed by the next key, shipped beside", with({"--signing-key", next}), rotated, Offer},
        {"signed by a key not shipped", with({"--signing-key", next}), shipped, Failed},
        {"not signed", offer, shipped, Failed},
        {"signed wrongly", with({"--signing-key", current, "--sign-wrongly", "1"}), shipped,
         Failed},
        {"signed for another version",
         with({"--signing-key", current, "--signed-version", "2.1.1600.400"}), shipped, Failed},
        {"signed for another file", with({"--signing-key", current, "--signed-file", "old.pkg"}),
         shipped, Failed},
        {"older offer, signed",
         {"--package", package, "--new-version", "2.1.1600.400", "--signing-key", current},
         shipped,
         NoOffer},
        {"older offer replayed", {"--reply-file", oldReply}, shipped, NoOffer},
        {"no keys: the service is trusted", offer, {}, Offer},
        // Sizes are 64-bit: a genuine offer of 2 GiB or more verifies; a negative size, even
        // signed, is a malformed offer and switches no limit off.
        {"signed, 2 GiB", with({"--size", "2147483648", "--signing-key", current}), shipped, Offer},
        {"signed, 3 GiB", with({"--size", "3221225472", "--signing-key", current}), shipped, Offer},
        {"signed, size -1", with({"--size", "-1", "--signing-key", current}), shipped, Failed},
        {"no keys, size -1", with({"--size", "-1"}), {}, Failed},
    };
    for (const auto& c : cases) {
        Simulator sim(c.args);
        ASSERT_GT(sim.port(), 0) << c.label;
        const VersionInfo r = check(sim.url(), 5000ms, c.keys);
        EXPECT_EQ(r.isConnectionError(), c.outcome == Failed) << c.label;
        EXPECT_EQ(r.hasNewVersion(), c.outcome == Offer) << c.label;
        // In "signed, 2 GiB" args[4] is "--size" and args[5] is "2147483648", one more than a
        // signed 32-bit number holds, so a size cut to 32 bits would show here. The comparison of
        // lengths comes first because the plain offer has no args[4].
        if (c.outcome == Offer && c.args.size() > offer.size() &&
            c.args[offer.size()] == "--size") {
            EXPECT_EQ(std::to_string(r.size()), c.args[offer.size() + 1]) << c.label;
        }
    }
}

// The stand-in proves its replies with the reply key it is given, as the signing tool does for
// the same request, reply and nonce; asked to, it sends no proof, a stale one or one over another
// body, and the check fails.
TEST_F(UpdateServiceSimulatorTest, ProvesItsRepliesAsTheSignerDoes) {
    const std::string signer = ORV_SIGNER_PATH;
    const std::string replyKey = (dir_ / "reply.pem").string();
    ASSERT_TRUE(output(signer + " generate-key " + replyKey));
    const auto publicKey = output(signer + " public-key " + replyKey);
    ASSERT_TRUE(publicKey);
    const std::string package = write("pkg.bin", "package bytes\n");
    const std::vector<std::string> offer = {"--package", package, "--new-version", "2.2.1700.400"};
    struct Case {
        const char* label;
        std::vector<std::string> args;
        bool failed;
    };
    const Case cases[] = {
        {"no update, proved", {"--reply-key", replyKey}, false},
        {"offer, proved", {"--reply-key", replyKey, "--reply-proof", "fresh"}, false},
        {"no proof", {"--reply-key", replyKey, "--reply-proof", "none"}, true},
        {"stale proof", {"--reply-key", replyKey, "--reply-proof", "stale"}, true},
        {"proof over another body", {"--reply-key", replyKey, "--reply-proof", "other-body"}, true},
        {"no reply key", {}, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // Only the label "offer, proved" begins this way; the other cases answer with a reply that
        // offers nothing.
        if (std::string(c.label).starts_with("offer")) {
            args.insert(args.end(), offer.begin(), offer.end());
        }
        Simulator sim(args);
        ASSERT_GT(sim.port(), 0) << c.label;
        for (int i = 0; i < 2; ++i) {  // a stale proof is one of the check before, too
            // No signing keys are given, so a failed check here is due to the reply's proof and
            // not to the offer's signature.
            const VersionInfo r = check(sim.url(), 5000ms, {}, 30000ms, {*publicKey});
            EXPECT_EQ(r.isConnectionError(), c.failed) << c.label << " " << i;
        }
    }

    // As long as the nonces the client makes, 43 characters, but fixed, so that the tool can be
    // given the same one afterwards.
    const std::string nonce(43, 'x');
    const std::string request = orv::VersionCheckRequest::text(100608, "2.1.1620.400", "20480512");
    Simulator sim({"--reply-key", replyKey, "--flags", "0"});
    ASSERT_GT(sim.port(), 0);
    httplib::Client client("127.0.0.1", sim.port());
    const auto reply = client.Post("/?orvnonce=" + nonce, request, "text/plain");
    ASSERT_TRUE(reply);
    const std::string requestFile = write("request.json", request);
    const std::string replyFile = write("reply.json", reply->body);
    // The proof covers exact bytes, so the tool reads the posted request and the received body
    // from files written unchanged. Its output must equal the header the simulator sent.
    EXPECT_EQ(output(signer + " sign-reply " + replyKey + " " + requestFile + " " + replyFile +
                     " " + nonce),
              reply->get_header_value("X-Orv-Proof"))
        << "Ed25519 signs deterministically";
    EXPECT_FALSE(output(signer + " sign-reply " + replyKey + " " + requestFile + " " +
                        (dir_ / "missing").string() + " " + nonce));
}

// A stop that comes before the simulator serves, or just as it begins to, still ends it.
TEST_F(UpdateServiceSimulatorTest, AStopBeforeItServesStillEndsIt) {
    // Uses the simulator's class inside the test process, because the order of stop() and run()
    // cannot be steered through the binary.
    orv::sim::SimulatorOptions options;
    options.package = write("pkg.bin", "package bytes\n");
    options.newVersion = "2.2.1700.400";
    // One round stops before run() is called. The other seven let stop() race with run() on
    // another thread; the timing differs from round to round, so the race is tried repeatedly.
    for (const bool stopFirst : {true, false, false, false, false, false, false, false}) {
        orv::sim::UpdateServiceSimulator simulator(options);
        std::string error;
        ASSERT_TRUE(simulator.start(error)) << error;
        if (stopFirst) {
            simulator.stop();
        }
        // launch::async forces a thread of its own. A deferred call would not start by itself, and
        // wait_for would not report it as ready.
        auto served = std::async(std::launch::async, [&] { return simulator.run(); });
        if (!stopFirst) {
            simulator.stop();
        }
        // On failure the simulator's destructor stops the server that runs by then.
        ASSERT_EQ(served.wait_for(10s), std::future_status::ready) << stopFirst;
        EXPECT_TRUE(served.get());
    }
}

TEST_F(UpdateServiceSimulatorTest, RefusesToStartOnBadArguments) {
    // Covers unknown options, a missing value, values out of range (70000 is above the highest
    // port, 65535), words that are not accepted, and files that are missing, badly named or hold
    // no key.
    const std::vector<std::string> cases[] = {
        {"--no-such-option", "1"},
        {"--flags"},
        {"--port", "70000"},
        {"--check-stall", "-1"},
        {"--check-status", "abc"},
        {"--reply-file", (dir_ / "missing.json").string()},
        {"--package", (dir_ / "missing.dmg").string()},
        {"--package", write("name with blanks.dmg", "x")},
        {"--package", write("pkg.dmg", "x"), "--signing-key", write("key.pem", "no key")},
        {"--flags", "1", "--signing-key", write("key.pem", "no key")},
        {"--sign-wrongly", "yes"},
        {"--check-drip", "-5"},
        {"--flags", "0", "--reply-key", write("reply.pem", "no key")},
        {"--reply-proof", "old"},
    };
    for (const auto& args : cases) {
        Simulator sim(args);
        // A refused start prints no port line. The constructor then reads end of file as the child
        // exits, and the port stays 0.
        EXPECT_EQ(sim.port(), 0) << testing::PrintToString(args);
    }
}

}  // namespace
