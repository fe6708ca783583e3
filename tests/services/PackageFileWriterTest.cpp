#include "updater/services/download/PackageFileName.h"
#include "updater/services/download/PackageFileWriter.h"

#include "tests/services/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace orv {
namespace {

namespace fs = std::filesystem;

// The first names taken by the user's own files: the package takes the next one, and when every
// numbered name is taken it stays where it was and nothing of the user's changes. Only an earlier
// copy at the name itself is replaced, and only when asked to.
TEST(PackageFileWriter, PublishNumberedTakesTheFirstFreeNameUpToTheLast) {
    using Publication = PackageFileWriter::Publication;
    using Existing = PackageFileWriter::Existing;
    struct Case {
        Existing existing;
        int taken;  // "pkg.bin" and its numbered names up to this number hold files
        Publication::Outcome outcome;
        std::string stored;  // empty: none
    };
    const Case cases[] = {
        {Existing::Keep, 0, Publication::Published, "pkg.bin"},
        {Existing::Keep, 1, Publication::Published, "pkg (2).bin"},
        {Existing::Keep, PackageFileWriter::kMaxNameNumber - 1, Publication::Published,
         "pkg (100).bin"},
        {Existing::Keep, PackageFileWriter::kMaxNameNumber, Publication::Failed, ""},
        {Existing::Replace, 0, Publication::Published, "pkg.bin"},
        {Existing::Replace, PackageFileWriter::kMaxNameNumber, Publication::Published, "pkg.bin"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const fs::path folder = dir.path() / "downloads";
        fs::create_directories(folder);
        for (int number = 1; number <= c.taken; ++number) {
            std::ofstream(folder / PackageFileName::numbered("pkg.bin", number)) << "mine";
        }
        const std::string partial = (dir.path() / "partial").string();
        PackageFileWriter writer;
        ASSERT_TRUE(writer.open(partial, 0));
        ASSERT_TRUE(writer.write("package", 7));
        ASSERT_TRUE(writer.close());

        const auto [publication, path] = PackageFileWriter::publishNumbered(
            partial, writer.identity(), folder.string(), "pkg.bin", c.existing);
        EXPECT_EQ(publication.outcome, c.outcome) << c.taken;
        EXPECT_EQ(publication.error, 0) << c.taken;
        EXPECT_EQ(path, c.stored.empty() ? "" : (folder / c.stored).string()) << c.taken;
        EXPECT_EQ(fs::exists(partial), c.stored.empty()) << c.taken;
        for (int number = 1; number <= c.taken; ++number) {
            const std::string name = PackageFileName::numbered("pkg.bin", number);
            EXPECT_EQ(test::readFile(folder / name), name == c.stored ? "package" : "mine")
                << c.taken << " " << name;
        }
    }
}

}  // namespace
}  // namespace orv
