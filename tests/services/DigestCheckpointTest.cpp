/*
 * Checks that a SHA-256 calculation can be saved part-way and taken up again, in three layers.
 * ResumableSha256 gives out and restores its state, DigestCheckpoint encodes that state together
 * with a stamp of the file it belongs to, and PartialDownload stores it beside the partial data.
 * The upper layers must refuse a state whenever the data file or the saved state has changed,
 * since a digest continued from the wrong state would be wrong.
 */
#include "updater/services/digest/DigestCheckpoint.h"
#include "updater/services/digest/ResumableSha256.h"
#include "updater/services/download/PartialDownload.h"

#include "tests/services/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace orv {
namespace {

// Gives the same bytes for the same size on each call, so a test can build its data twice instead
// of keeping it.
std::string bytes(std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = char((i * 2654435761u) >> 11);
    }
    return out;
}

// The library's one-shot digest, the yardstick for the digests calculated in parts.
PackageSignature::Digest sha256(const std::string& data) {
    PackageSignature::Digest digest{};
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
    return digest;
}

// Whatever the split, a digest taken out after the first part and put back into a fresh object
// ends as the digest of the whole; the state leaves out the bytes of an unfinished block.
TEST(ResumableSha256, StateTakenAndRestoredGivesTheWholeDigest) {
    const std::string data = bytes(5000);
    // The splits lie on and around the 64-byte block edges. For 65 the state covers 64 bytes, for
    // 4095 it covers 4032, and for 63 it covers none.
    for (const std::size_t split : {0, 1, 63, 64, 65, 128, 4095, 4999}) {
        ResumableSha256 first;
        first.update(data.data(), split);
        const auto state = first.state();
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(state->length, split / 64 * 64) << split;
        ResumableSha256 second;
        ASSERT_TRUE(second.restore(*state));
        EXPECT_EQ(second.length(), state->length);
        // Feeding resumes at the state's length, not at the split: the bytes between them are not
        // in the state and must be given again.
        second.update(data.data() + state->length, data.size() - state->length);
        EXPECT_EQ(second.final(), sha256(data)) << split;
        EXPECT_FALSE(second.state().has_value()) << "no state after the digest is final";
    }
}

TEST(ResumableSha256, StateOfAnUnfinishedBlockIsRefused) {
    ResumableSha256 sha;
    sha.update("abc", 3);
    ResumableSha256::State state;
    // 100 is not a multiple of 64, so no state can have been taken there.
    state.length = 100;
    state.words.fill(7);
    EXPECT_FALSE(sha.restore(state));
    // The refused restore also drops the "abc" fed before it. The digest below is therefore that
    // of one "abc", not of "abcabc".
    EXPECT_EQ(sha.length(), 0u);
    sha.update("abc", 3);
    EXPECT_EQ(sha.final(), sha256("abc"));
}

// Holds a state taken after 1000 bytes, which covers 15 whole blocks or 960 bytes, and a stamp
// that gives the file the same size of 1000.
class DigestCheckpointTest : public testing::Test {
  protected:
    void SetUp() override {
        ResumableSha256 sha;
        sha.update(data_.data(), data_.size());
        state_ = *sha.state();
    }
    const std::string data_ = bytes(1000);
    const DigestCheckpoint::FileStamp stamp_{5, 77, 1000, 1700000000, 123456789};
    ResumableSha256::State state_;
};

TEST_F(DigestCheckpointTest, StateOfTheSameFileIsTaken) {
    const auto state = DigestCheckpoint::decode(DigestCheckpoint::encode(stamp_, state_), stamp_);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(*state, state_);
    EXPECT_EQ(state->length, 960u);
}

// Any other file, or the same file changed since, refuses the state.
TEST_F(DigestCheckpointTest, StateOfAnotherFileIsRefused) {
    const std::string saved = DigestCheckpoint::encode(stamp_, state_);
    const auto other = [this](auto change) {
        // Each stamp differs from the saved one in a single field, so every field has to be
        // compared for all the rows to be refused. A size of 999 would still hold the 960 digested
        // bytes and is refused all the same.
        DigestCheckpoint::FileStamp stamp = stamp_;
        change(stamp);
        return stamp;
    };
    const DigestCheckpoint::FileStamp others[] = {
        other([](auto& s) { s.device += 1; }),
        other([](auto& s) { s.inode += 1; }),
        other([](auto& s) { s.size += 1; }),
        other([](auto& s) { s.size -= 1; }),
        other([](auto& s) { s.modifiedSeconds += 1; }),
        other([](auto& s) { s.modifiedNanoseconds += 1; }),
    };
    for (const auto& stamp : others) {
        EXPECT_FALSE(DigestCheckpoint::decode(saved, stamp).has_value())
            << stamp.device << " " << stamp.inode << " " << stamp.size << " "
            << stamp.modifiedSeconds << " " << stamp.modifiedNanoseconds;
    }
}

// A changed byte anywhere, a short or a long file, or a length the file cannot hold is refused.
TEST_F(DigestCheckpointTest, DamagedOrImpossibleStateIsRefused) {
    const std::string saved = DigestCheckpoint::encode(stamp_, state_);
    for (std::size_t at = 0; at < saved.size(); ++at) {
        std::string damaged = saved;
        // Flipping one bit always gives a different byte, so no position is tested with unchanged
        // data.
        damaged[at] = char(damaged[at] ^ 0x20);
        EXPECT_FALSE(DigestCheckpoint::decode(damaged, stamp_).has_value()) << at;
    }
    for (std::size_t size = 0; size < saved.size(); ++size) {
        EXPECT_FALSE(DigestCheckpoint::decode(saved.substr(0, size), stamp_).has_value()) << size;
    }
    EXPECT_FALSE(DigestCheckpoint::decode(saved + '\0', stamp_).has_value());
    // 1024 is a multiple of 64 but lies past the 1000 bytes of the file. Both states are encoded
    // afresh, so it is their length that has to be refused, not damage to the encoding.
    for (const std::uint64_t length : {std::uint64_t(100), std::uint64_t(1024)}) {
        ResumableSha256::State state = state_;
        state.length = length;  // not whole blocks; past the file's end
        EXPECT_FALSE(
            DigestCheckpoint::decode(DigestCheckpoint::encode(stamp_, state), stamp_).has_value())
            << length;
    }
}

// The saved state comes back once, and only while the partial file is the one it was taken of.
TEST(PartialDownloadDigestState, TakenOnceAndOnlyForTheUnchangedFile) {
    struct Case {
        const char* label;
        void (*change)(const std::string& data, const std::string& state);
        bool taken;
    };
    const Case cases[] = {
        {"unchanged", [](const std::string&, const std::string&) {}, true},
        {"appended to",
         [](const std::string& data, const std::string&) {
             std::ofstream(data, std::ios::binary | std::ios::app) << "more";
         },
         false},
        {"replaced by a copy",
         [](const std::string& data, const std::string&) {
             // The copy has the same name and bytes but is another file, which the inode tells
             // apart.
             std::ofstream(data + ".copy", std::ios::binary) << test::readFile(data);
             std::filesystem::rename(data + ".copy", data);
         },
         false},
        {"touched",
         [](const std::string& data, const std::string&) {
             struct stat info {};
             ::stat(data.c_str(), &info);
             // The contents and access time stay as they were; the modification time moves on by
             // one second.
             const struct timespec times[2] = {info.st_atim,
                                               {info.st_mtim.tv_sec + 1, info.st_mtim.tv_nsec}};
             ::utimensat(AT_FDCWD, data.c_str(), times, 0);
         },
         false},
        {"state cut short",
         [](const std::string&, const std::string& state) { ::truncate(state.c_str(), 50); },
         false},
        {"state is a folder",
         [](const std::string&, const std::string& state) {
             ::unlink(state.c_str());
             ::mkdir(state.c_str(), 0700);
         },
         false},
        {"state is a pipe",
         [](const std::string&, const std::string& state) {
             ::unlink(state.c_str());
             ::mkfifo(state.c_str(), 0600);
         },
         false},
    };
    // The pipe row has no writer, so a plain blocking open for reading would hang here instead of
    // failing.
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string folder = (dir.path() / "cache").string();
        PartialDownload partial(folder, "package");
        ASSERT_EQ(partial.prepare(), PartialDownload::Preparation::Ready);
        // The temporary stream closes at the end of this statement, so the data is on file before
        // the state is saved for it.
        std::ofstream(partial.dataPath(), std::ios::binary) << bytes(3000);
        ResumableSha256 sha;
        sha.update(bytes(3000).data(), 3000);
        partial.saveDigestState(*sha.state());
        // The data and its state beside the folder's lock, nothing left over.
        auto names = test::listDir(folder);
        std::erase(names, std::string("download.lock"));
        ASSERT_EQ(names.size(), 2u) << c.label;
        // Relies on listDir giving the data file first and its state second once the lock's name
        // is removed.
        const std::string statePath = folder + "/" + names[1];
        c.change(partial.dataPath(), statePath);
        const auto taken = partial.takeDigestState();
        EXPECT_EQ(taken.has_value(), c.taken) << c.label;
        if (taken) {
            EXPECT_EQ(*taken, *sha.state()) << c.label;
        }
        // This holds for the refused rows too: a state that was turned down is not offered again.
        EXPECT_FALSE(partial.takeDigestState().has_value()) << c.label << ": taken twice";
    }
}

}  // namespace
}  // namespace orv
