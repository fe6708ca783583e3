// The download server's suggested file name (Content-Disposition header and address): whatever it
// says, the stored name stays inside the download folder and is never empty, "." or "..".
// Input: the header value, a line break, then the address.

#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "fuzz/ReferenceUtf8.h"
#include "updater/services/download/PackageFileName.h"

namespace {

using orv::PackageFileName;

void checkSafe(const std::string& name) {
    ORV_FUZZ_CHECK(!name.empty() && name != "." && name != "..");
    ORV_FUZZ_CHECK(name.front() != '.');
    ORV_FUZZ_CHECK(name.size() <= PackageFileName::kMaxLength);
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        ORV_FUZZ_CHECK(c != '/' && c != '\\' && byte >= 0x20 && byte != 0x7F);
    }
    ORV_FUZZ_CHECK(orv::fuzz::isUtf8(name));

    const std::filesystem::path folder("/home/user/Downloads");
    const std::filesystem::path stored = (folder / name).lexically_normal();
    ORV_FUZZ_CHECK(stored.parent_path() == folder);
    ORV_FUZZ_CHECK(stored.filename() == name);

    ORV_FUZZ_CHECK(PackageFileName::safe(name) == name);

    // The name taken when folders stand in the way stays as safe.
    const std::string numbered = PackageFileName::numbered(name, 2);
    ORV_FUZZ_CHECK(numbered.front() != '.' && numbered.find('/') == std::string::npos);
    ORV_FUZZ_CHECK((folder / numbered).lexically_normal().parent_path() == folder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto lineEnd = input.find('\n');
    const std::string header = input.substr(0, lineEnd);
    const std::string url =
        lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);

    checkSafe(PackageFileName::safe(input));
    checkSafe(PackageFileName::safe(PackageFileName::suggested(header, url)));
    return 0;
}
