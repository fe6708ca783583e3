#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orv {

// Writes a package to a temporary file in its folder and moves it over the destination only
// when complete, so an existing file of that name survives every failed attempt.
class PackageFileWriter {
  public:
    PackageFileWriter() = default;
    PackageFileWriter(const PackageFileWriter&) = delete;
    PackageFileWriter& operator=(const PackageFileWriter&) = delete;
    ~PackageFileWriter();  // discards an uncommitted file

    // Creates the temporary file for `folder`/`fileName` (fileName must be a safe base name).
    bool open(const std::string& folder, const std::string& fileName);
    bool isOpen() const { return fd_ >= 0; }
    // Empties the temporary file again (a new response restarts the body).
    bool restart();
    bool write(const char* data, std::size_t size);
    // Flushes, closes and renames the temporary file to the destination.
    bool commit();
    // Closes and removes the temporary file. Safe to call at any time.
    void discard();

    const std::string& destination() const { return destination_; }
    const std::string& temporaryPath() const { return temporaryPath_; }

  private:
    static constexpr std::size_t kBufferSize = 1 << 20;
    bool flush();

    int fd_ = -1;
    std::string destination_;
    std::string temporaryPath_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

}  // namespace orv
