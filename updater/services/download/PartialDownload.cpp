#include "updater/services/download/PartialDownload.h"

#include "updater/services/digest/DigestCheckpoint.h"
#include "updater/services/files/PrivateFolder.h"
#include "updater/services/signature/PackageVerdict.h"
#include "updater/services/tasks/LogCategories.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace orv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDataSuffix = ".part";
constexpr const char* kValidatorSuffix = ".validator";
constexpr const char* kDigestSuffix = ".sha256";
// The lock that keeps a second download out of the folder while one runs; there only meanwhile.
constexpr const char* kLockName = "download.lock";
constexpr std::size_t kLongestDigestState = 256;
constexpr std::size_t kLongestValidator = 1024;

std::string keyOf(const std::string& identity) {
    PackageSignature::Digest digest{};
    EVP_Digest(identity.data(), identity.size(), digest.data(), nullptr, EVP_sha256(), nullptr);
    return PackageVerdict::hex(digest).substr(0, 32);
}

std::optional<DigestCheckpoint::FileStamp> stampOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return DigestCheckpoint::FileStamp{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino),
                                       std::uint64_t(info.st_size), info.st_mtim.tv_sec,
                                       info.st_mtim.tv_nsec};
}

bool isOwnFile(const struct stat& status) {
    return PrivateFolder::isOwnFile(status, ::geteuid(), ::getegid());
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
      validatorPath_(folder_ + "/" + key_ + kValidatorSuffix),
      digestPath_(folder_ + "/" + key_ + kDigestSuffix) {}

PartialDownload::Preparation PartialDownload::prepare() {
    // Another user who can write there could swap the partial file for one of their own.
    error_ = 0;
    const PrivateFolder::Status folder = PrivateFolder::prepare(folder_, &error_);
    if (folder != PrivateFolder::Status::Ready) {
        qCInfo(downloadLog, "cache folder %s not used: %s", folder_.c_str(),
               PrivateFolder::describe(folder));
        return Preparation::NoFolder;
    }
    // A lock on the folder itself could be held by anyone who opened it while it was readable.
    switch (lock_.tryLockPrivateFile(folder_ + "/" + kLockName, true)) {
        case FileLock::Result::Locked:
            break;
        case FileLock::Result::Busy:
            return Preparation::Busy;  // another download writes here
        case FileLock::Result::Failed:
            error_ = lock_.error();
            return Preparation::NoFolder;
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        const std::string name = entry.path().filename().string();
        const bool partial = endsWith(name, kDataSuffix) || endsWith(name, kValidatorSuffix) ||
                             endsWith(name, kDigestSuffix);
        if (partial && name.rfind(key_, 0) != 0) {
            fs::remove(entry.path(), error);
        }
    }
    // Data only this user could have written, and no one else can write now. The folder may have
    // been open to others (or reached through one they can change) while a file of this package
    // was planted or opened there: their bytes with a digest state claiming the genuine ones'
    // would pass the verdict, and a file they can still write could be changed after it.
    for (const std::string* path : {&dataPath_, &validatorPath_, &digestPath_}) {
        struct stat status {};
        if (::lstat(path->c_str(), &status) == 0 && !isOwnFile(status)) {
            qCInfo(downloadLog, "partial data %s not used: not this user's own file",
                   path->c_str());
            ::unlink(path->c_str());
        }
    }
    return Preparation::Ready;
}

std::uint64_t PartialDownload::resumableLength(std::uint64_t limit) const {
    struct stat info {};
    if (validator().empty() || ::lstat(dataPath_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    const auto length = std::uint64_t(info.st_size);
    return limit == 0 || length < limit ? length : 0;
}

std::string PartialDownload::validator() const {
    std::ifstream file(validatorPath_, std::ios::binary);
    std::string value;
    std::getline(file, value);
    return value.size() <= kLongestValidator ? value : std::string();
}

void PartialDownload::saveValidator(const std::string& etag,
                                    const std::string& lastModified) const {
    // A weak ETag cannot guard a range.
    const bool strong = !etag.empty() && etag.front() == '"';
    const std::string& value = strong ? etag : lastModified;
    if (value.empty() || value.size() > kLongestValidator ||
        value.find_first_of("\r\n") != std::string::npos) {
        ::unlink(validatorPath_.c_str());
        return;
    }
    std::ofstream(validatorPath_, std::ios::binary | std::ios::trunc) << value << '\n';
}

void PartialDownload::saveDigestState(const ResumableSha256::State& state) const {
    const auto stamp = stampOf(dataPath_);
    if (!stamp) {
        return;
    }
    // Written beside and renamed over, so that a reader finds the old state or the new one.
    std::string path = folder_ + "/" + key_ + ".XXXXXX" + kDigestSuffix;
    const int fd = ::mkostemps(path.data(), int(std::strlen(kDigestSuffix)), O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const std::string bytes = DigestCheckpoint::encode(*stamp, state);
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    if (::close(fd) != 0 || !written || std::rename(path.c_str(), digestPath_.c_str()) != 0) {
        ::unlink(path.c_str());
    }
}

std::optional<ResumableSha256::State> PartialDownload::takeDigestState() const {
    // Only a regular file of this user alone is read (a FIFO there must not block), and only as
    // much as a state takes and a little more, so that a longer file is refused rather than read
    // whole.
    std::string bytes(kLongestDigestState, '\0');
    const int fd = ::open(digestPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat info {};
    ssize_t n = -1;
    if (fd >= 0 && ::fstat(fd, &info) == 0 && isOwnFile(info)) {
        n = ::read(fd, bytes.data(), bytes.size());
    }
    if (fd >= 0) {
        ::close(fd);
    }
    bytes.resize(n > 0 ? std::size_t(n) : 0);
    ::unlink(digestPath_.c_str());
    const auto stamp = stampOf(dataPath_);
    return stamp ? DigestCheckpoint::decode(bytes, *stamp) : std::nullopt;
}

void PartialDownload::remove() const {
    ::unlink(dataPath_.c_str());
    ::unlink(validatorPath_.c_str());
    ::unlink(digestPath_.c_str());
}

}  // namespace orv
