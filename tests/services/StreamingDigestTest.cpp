#include "updater/services/digest/ResumableSha256.h"
#include "updater/services/digest/StreamingDigest.h"
#include "updater/services/download/PackageFileWriter.h"

#include "tests/services/TestSupport.h"

#include <gtest/gtest.h>

#include <openssl/sha.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t MiB = 1 << 20;

std::vector<char> bytes(std::size_t size, unsigned seed) {
    std::vector<char> out(size);
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = char((i * 2654435761u + seed) >> 13);
    }
    return out;
}

PackageSignature::Digest sha256(const std::vector<char>& data) {
    PackageSignature::Digest digest{};
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
    return digest;
}

// Writes `data` from `from` on in pieces of `chunk` bytes, as a transfer hands them over.
void writeFrom(PackageFileWriter& writer, const std::vector<char>& data, std::size_t from,
               std::size_t chunk) {
    for (std::size_t at = from; at < data.size(); at += chunk) {
        ASSERT_TRUE(writer.write(data.data() + at, std::min(chunk, data.size() - at)));
    }
}

struct DigestCase {
    const char* name;
    std::size_t kept;   // bytes in the file before the digest starts (a resumed download)
    std::size_t total;  // bytes of the whole file
    std::size_t chunk;  // bytes per write
    bool restarted;     // the kept bytes and 8 MiB more belong to another body, then the file is
                        // cut and written anew
    bool fallsBehind;   // more comes than the digest queues while it reads back the kept bytes
};

class StreamingDigestCase : public testing::TestWithParam<DigestCase> {};

// The digest covers the file's bytes in order, whichever way each block reaches it: from the
// writer's memory, read back when the digest falls behind, or read back as kept bytes.
TEST_P(StreamingDigestCase, DigestIsThatOfTheWholeFile) {
    const DigestCase& c = GetParam();
    test::TempDir dir;
    const std::string path = (dir.path() / "partial").string();
    const std::vector<char> earlier = bytes(c.kept + (c.restarted ? 8 * MiB : 0), 7);
    const std::vector<char> data = bytes(c.total, c.restarted ? 11 : 7);
    {
        PackageFileWriter first;
        ASSERT_TRUE(first.open(path, 0));
        writeFrom(first, std::vector<char>(earlier.begin(), earlier.begin() + long(c.kept)), 0,
                  MiB);
        ASSERT_TRUE(first.close());
    }
    StreamingDigest digest;
    PackageFileWriter writer;
    writer.setBlockWritten([&](std::uint64_t offset, std::vector<char>& block, std::size_t size) {
        digest.written(offset, block, size);
    });
    // The digest waits at its first read back until what the case names has been written.
    std::atomic<bool> held{c.restarted || c.fallsBehind};
    digest.setBeforeReadBack([&held] {
        while (held.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(writer.open(path, c.kept));
    ASSERT_TRUE(digest.start(path, c.kept));
    std::size_t from = c.kept;
    if (c.restarted) {
        // Blocks of the earlier body wait in the queue when the restart comes: the digest is
        // still reading back the kept bytes.
        writeFrom(writer, earlier, c.kept, c.chunk);
        held = false;
        ASSERT_TRUE(writer.restart());
        ASSERT_TRUE(digest.start(path, 0));
        EXPECT_GT(digest.droppedAtStart(), 0u);
        from = 0;
    }
    writeFrom(writer, data, from, c.chunk);
    held = false;
    ASSERT_TRUE(writer.close());
    const auto result = digest.finish(writer.written());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, sha256(data));
    EXPECT_EQ(digest.hashed(), c.total);
    if (c.fallsBehind) {
        EXPECT_GT(digest.readBack(), c.kept);
    } else if (!c.restarted) {
        EXPECT_GE(digest.readBack(), c.kept);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, StreamingDigestCase,
    testing::Values(DigestCase{"Empty", 0, 0, 1, false, false},
                    DigestCase{"SmallerThanABlock", 0, 3000, 1, false, false},
                    DigestCase{"ManyBlocks", 0, 5 * MiB + 123, 64 * 1024, false, false},
                    DigestCase{"Resumed", 3 * MiB + 7, 9 * MiB, 100000, false, false},
                    // Reading back the kept bytes keeps the digest busy while far more blocks
                    // than it queues come: most of the new bytes are read back too.
                    DigestCase{"FallsBehind", 64 * MiB, 80 * MiB, MiB, false, true},
                    DigestCase{"Restarted", 32 * MiB, 3 * MiB + 1, 300000, true, false}),
    [](const testing::TestParamInfo<DigestCase>& info) { return std::string(info.param.name); });

// A digest continuing from a saved state reads back only the kept bytes after it: those before
// are spoiled on disk here and still the digest is that of the original bytes. A state covering
// more than the file holds is not used, and then every byte is read back.
TEST(StreamingDigest, ContinuesFromASavedStateWithoutReadingTheKeptBytesAgain) {
    struct Case {
        std::size_t kept;       // bytes in the file when the digest starts
        std::size_t stateOver;  // bytes the state was taken of
        bool usable;
    };
    const Case cases[] = {
        {3 * MiB + 7, 3 * MiB + 7, true},  // a kept length that is not whole blocks
        {2 * MiB, 2 * MiB, true},
        {MiB + 100, 64, true},
        {MiB, MiB + 64, false},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string path = (dir.path() / "partial").string();
        const std::vector<char> data = bytes(4 * MiB + 33, 5);
        ResumableSha256 earlier;
        earlier.update(data.data(), c.stateOver);
        const ResumableSha256::State state = *earlier.state();
        ASSERT_EQ(state.length, c.stateOver / 64 * 64);
        {
            std::vector<char> onDisk(data.begin(), data.begin() + long(c.kept));
            if (c.usable) {
                std::fill(onDisk.begin(), onDisk.begin() + long(state.length), 'X');
            }
            PackageFileWriter first;
            ASSERT_TRUE(first.open(path, 0));
            ASSERT_TRUE(first.write(onDisk.data(), onDisk.size()));
            ASSERT_TRUE(first.close());
        }
        StreamingDigest digest;
        PackageFileWriter writer;
        writer.setBlockWritten([&](std::uint64_t offset, std::vector<char>& block,
                                   std::size_t size) { digest.written(offset, block, size); });
        ASSERT_TRUE(writer.open(path, c.kept));
        ASSERT_TRUE(digest.start(path, c.kept, state));
        ASSERT_TRUE(test::processEventsUntil([&] { return digest.hashed() == c.kept; }));
        EXPECT_EQ(digest.readBack(), c.usable ? c.kept - state.length : c.kept) << c.kept;
        writeFrom(writer, data, c.kept, 100000);
        ASSERT_TRUE(writer.close());
        const auto result = digest.finish(writer.written());
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, sha256(data)) << c.kept;
    }
}

// Stopping first hashes the file to the given length and hands out the state of its whole
// blocks; a cancelled digest stops where it is; none after the digest was final.
TEST(StreamingDigest, StopsWithTheStateOfTheBytesHashed) {
    test::TempDir dir;
    const std::string path = (dir.path() / "partial").string();
    const std::vector<char> data = bytes(MiB + 100, 9);
    {
        PackageFileWriter writer;
        ASSERT_TRUE(writer.open(path, 0));
        ASSERT_TRUE(writer.write(data.data(), data.size()));
        ASSERT_TRUE(writer.close());
    }
    StreamingDigest stopped;
    EXPECT_FALSE(stopped.stop(data.size()).has_value()) << "never started";
    // Nothing was there to hash before the stop.
    ASSERT_TRUE(stopped.start(path, 0));
    const auto state = stopped.stop(data.size());
    ASSERT_TRUE(state.has_value());
    ResumableSha256 expected;
    expected.update(data.data(), data.size());
    EXPECT_EQ(*state, *expected.state());
    EXPECT_EQ(state->length, MiB + 64);

    StreamingDigest cancelled;
    cancelled.setBeforeReadBack([&cancelled] { cancelled.cancel(); });
    ASSERT_TRUE(cancelled.start(path, data.size()));
    const auto part = cancelled.stop(data.size());
    ASSERT_TRUE(part.has_value());
    EXPECT_LT(part->length, state->length);

    StreamingDigest finished;
    ASSERT_TRUE(finished.start(path, data.size()));
    ASSERT_TRUE(finished.finish(data.size()).has_value());
    EXPECT_FALSE(finished.stop(data.size()).has_value());
}

// A writer that keeps gaining on the digest lowers its thread's priority once, so that the digest
// has a core; a digest that keeps up leaves the writer's priority alone. Either way the digest is
// that of the file.
TEST(StreamingDigest, AWriterGainingOnTheDigestYieldsItsCore) {
    for (const bool digestKeepsUp : {true, false}) {
        test::TempDir dir;
        const std::string path = (dir.path() / "partial").string();
        const std::vector<char> data = bytes(2 * StreamingDigest::kGainWindow + MiB, 13);
        StreamingDigest digest;
        // The digest first reads back a kept MiB; held there, it hashes nothing while the writer
        // goes on, however fast either is.
        {
            PackageFileWriter first;
            ASSERT_TRUE(first.open(path, 0));
            ASSERT_TRUE(first.write(data.data(), MiB));
            ASSERT_TRUE(first.close());
        }
        std::atomic<bool> held{!digestKeepsUp};
        digest.setBeforeReadBack([&held] {
            while (held.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        int niceBefore = 0;
        int niceAfter = 0;
        bool written = false;
        // A thread of its own: the raised nice value stays with the thread that wrote.
        std::thread writerThread([&] {
            PackageFileWriter writer;
            writer.setBlockWritten([&](std::uint64_t offset, std::vector<char>& block,
                                       std::size_t size) { digest.written(offset, block, size); });
            if (!writer.open(path, MiB) || !digest.start(path, MiB)) {
                return;
            }
            niceBefore = ::getpriority(PRIO_PROCESS, ::gettid());
            for (std::size_t at = MiB; at < data.size(); at += MiB) {
                if (!writer.write(data.data() + at, std::min(MiB, data.size() - at))) {
                    return;
                }
                // Keeping up: the digest has hashed what is in the file before more comes.
                while (digestKeepsUp && digest.hashed() < writer.written()) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
            niceAfter = ::getpriority(PRIO_PROCESS, ::gettid());
            held = false;
            written = writer.close();
        });
        writerThread.join();
        ASSERT_TRUE(written);
        EXPECT_EQ(niceAfter - niceBefore,
                  digestKeepsUp ? 0 : std::min(StreamingDigest::kWriterYield, 19 - niceBefore))
            << "digest keeps up: " << digestKeepsUp;
        const auto result = digest.finish(data.size());
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, sha256(data));
    }
}

TEST(StreamingDigest, NoDigestForBytesTheFileDoesNotHoldOrAfterCancel) {
    test::TempDir dir;
    const std::string path = (dir.path() / "partial").string();
    const std::vector<char> data = bytes(MiB + 5, 3);
    {
        StreamingDigest digest;
        PackageFileWriter writer;
        writer.setBlockWritten([&](std::uint64_t offset, std::vector<char>& block,
                                   std::size_t size) { digest.written(offset, block, size); });
        ASSERT_TRUE(writer.open(path, 0));
        ASSERT_TRUE(digest.start(path, 0));
        writeFrom(writer, data, 0, 4096);
        ASSERT_TRUE(writer.close());
        EXPECT_FALSE(digest.finish(data.size() + 1).has_value());
    }
    StreamingDigest digest;
    ASSERT_TRUE(digest.start(path, data.size()));
    digest.cancel();
    EXPECT_FALSE(digest.finish(data.size()).has_value());
    EXPECT_FALSE(digest.start(path, data.size()));
}

// A file the digest cannot read says why; a file that is only short has no errno to tell.
TEST(StreamingDigest, KeepsTheErrnoOfTheCallThatFailed) {
    test::TempDir dir;
    const fs::path shortFile = dir.path() / "short";
    const fs::path folder = dir.path() / "folder";
    std::ofstream(shortFile) << "12345";
    fs::create_directory(folder);
    struct Case {
        fs::path path;
        int error;
    };
    const Case cases[] = {
        {dir.path() / "missing", ENOENT},
        {folder, EISDIR},
        {shortFile, 0},
    };
    for (const Case& c : cases) {
        StreamingDigest digest;
        ASSERT_TRUE(digest.start(c.path.string(), 10));
        EXPECT_FALSE(digest.finish(10).has_value()) << c.path;
        EXPECT_EQ(digest.error(), c.error) << c.path;
    }
}

}  // namespace
}  // namespace orv
