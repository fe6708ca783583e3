/*
 * Manages the data file and the validator file of an interrupted download, both named after a hash
 * of the download's identity. prepare() has to succeed first: it checks the folder, takes the lock
 * and clears away the files of other downloads. saveValidator() decides whether a later attempt
 * can resume, since resumableLength() reports zero when no validator is stored.
 */
#include "updater/services/PartialDownload.h"

#include "updater/services/LogCategories.h"
#include "updater/services/PackageVerdict.h"
#include "updater/services/PrivateFolder.h"

#include <openssl/evp.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDataSuffix = ".part";
constexpr const char* kValidatorSuffix = ".validator";
constexpr std::size_t kLongestValidator = 1024;

// Hashing gives a name of fixed length that is valid in a path whatever characters the identity
// holds.
std::string keyOf(const std::string& identity) {
    PackageSignature::Digest digest{};
    EVP_Digest(identity.data(), identity.size(), digest.data(), nullptr, EVP_sha256(), nullptr);
    return PackageVerdict::hex(digest).substr(0, 32);
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

PartialDownload::PartialDownload(std::string folder, const std::string& identity)
    : folder_(std::move(folder)),
      key_(keyOf(identity)),
      dataPath_(folder_ + "/" + key_ + kDataSuffix),
      validatorPath_(folder_ + "/" + key_ + kValidatorSuffix) {}

PartialDownload::Preparation PartialDownload::prepare() {
    // Another user who can write there could swap the partial file for one of their own.
    const PrivateFolder::Status folder = PrivateFolder::prepare(folder_);
    if (folder != PrivateFolder::Status::Ready) {
        qCInfo(downloadLog, "cache folder %s not used: %s", folder_.c_str(),
               PrivateFolder::describe(folder));
        return Preparation::NoFolder;
    }
    // The lock comes before the clean-up below, which would otherwise delete files that another
    // download is still writing.
    switch (lock_.tryLock(folder_)) {
        case FileLock::Result::Locked:
            break;
        case FileLock::Result::Busy:
            return Preparation::Busy;  // another download writes here
        case FileLock::Result::Failed:
            return Preparation::NoFolder;
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        const std::string name = entry.path().filename().string();
        const bool partial = endsWith(name, kDataSuffix) || endsWith(name, kValidatorSuffix);
        // rfind() from position 0 can match only at the start, so this tests for the key as a
        // prefix. A file that cannot be removed does not fail the preparation.
        if (partial && name.rfind(key_, 0) != 0) {
            fs::remove(entry.path(), error);
        }
    }
    return Preparation::Ready;
}

std::uint64_t PartialDownload::resumableLength(std::uint64_t limit) const {
    struct stat info {};
    // lstat() does not follow a link, so a link in place of the data file counts as nothing to
    // resume.
    if (validator().empty() || ::lstat(dataPath_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    const auto length = std::uint64_t(info.st_size);
    // A limit of 0 means no upper bound. With a limit of 1000, 999 bytes are resumed, but 1000
    // give 0 and the download starts over.
    return limit == 0 || length < limit ? length : 0;
}

std::string PartialDownload::validator() const {
    std::ifstream file(validatorPath_, std::ios::binary);
    std::string value;
    std::getline(file, value);
    // A missing file and an overlong line both come out as no validator.
    return value.size() <= kLongestValidator ? value : std::string();
}

void PartialDownload::saveValidator(const std::string& etag,
                                    const std::string& lastModified) const {
    // A weak ETag cannot guard a range.
    const bool strong = !etag.empty() && etag.front() == '"';
    // A weak tag such as W/"abc" does not begin with a quote, so the modification date takes its
    // place.
    const std::string& value = strong ? etag : lastModified;
    // validator() reads back a single line, so a value with a line break is refused. Removing the
    // old file keeps an earlier response's validator from being paired with newer data.
    if (value.empty() || value.size() > kLongestValidator ||
        value.find_first_of("\r\n") != std::string::npos) {
        ::unlink(validatorPath_.c_str());
        return;
    }
    std::ofstream(validatorPath_, std::ios::binary | std::ios::trunc) << value << '\n';
}

void PartialDownload::remove() const {
    ::unlink(dataPath_.c_str());
    ::unlink(validatorPath_.c_str());
}

}  // namespace orv
