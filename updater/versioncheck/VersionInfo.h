/*
 * Carries the result of a check between the steps that fill it and the code that reads it.
 * VersionReplyParser sets the reply fields, then VersionCheckOutcome derives hasNewVersion and
 * isConnectionError. The setters check nothing and do not touch other fields, so keeping the
 * fields consistent is up to the callers.
 */
#pragma once

#include <cstdint>
#include <string>

namespace orv {

// The result of one version check: what the update service said about the newest browser, or
// that the check failed. A plain value holder, copied to the controller when the check ends.
class VersionInfo {
  public:
    bool hasNewVersion() const { return hasNewVersion_; }
    void setHasNewVersion(bool value) { hasNewVersion_ = value; }

    const std::string& version() const { return version_; }
    // The setters for texts take their value by copy and move it in, so a temporary is moved
    // rather than copied.
    void setVersion(std::string value) { version_ = std::move(value); }

    const std::string& versionURL() const { return versionURL_; }
    void setVersionURL(std::string value) { versionURL_ = std::move(value); }

    bool isConnectionError() const { return isConnectionError_; }
    void setIsConnectionError(bool value) { isConnectionError_ = value; }

    const std::string& hash() const { return hash_; }
    void setHash(std::string value) { hash_ = std::move(value); }

    std::int32_t softID() const { return softID_; }
    void setSoftID(std::int32_t value) { softID_ = value; }

    const std::string& description() const { return description_; }
    void setDescription(std::string value) { description_ = std::move(value); }

    std::int32_t errCode() const { return errCode_; }
    void setErrCode(std::int32_t value) { errCode_ = value; }

    const std::string& sign() const { return sign_; }
    void setSign(std::string value) { sign_ = std::move(value); }

    std::int32_t installType() const { return installType_; }
    void setInstallType(std::int32_t value) { installType_ = value; }

    std::int32_t flag() const { return flag_; }
    void setFlag(std::int32_t value) { flag_ = value; }

    std::uint64_t size() const { return size_; }
    void setSize(std::uint64_t value) { size_ = value; }

    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string value) { fileName_ = std::move(value); }

    // Compares every field, so a field added later takes part in equality without a change here.
    bool operator==(const VersionInfo&) const = default;

  private:
    // Not tied to flag_: a later setFlag leaves it as it was.
    bool hasNewVersion_ = false;
    std::string version_;
    std::string versionURL_;
    // Covers more than the network: VersionCheckOutcome also sets it for a wrong status or a
    // malformed reply.
    bool isConnectionError_ = false;
    std::string hash_;
    std::int32_t softID_ = 0;
    std::string description_;
    // VersionCheckOutcome does not look at it, so a reply with a non-zero code can still pass
    // there.
    std::int32_t errCode_ = 0;
    std::string sign_;
    std::int32_t installType_ = 0;
    std::int32_t flag_ = 0;
    // 0 also when the reply has no "Size" or a null one.
    std::uint64_t size_ = 0;
    std::string fileName_;
};

}  // namespace orv
