#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orv::sim {

// Builds the JSON text of a check reply from single member values. "ErrCode" and "Flags" are
// always present (0 when not set); the other members only when set.
class CheckReplyBuilder {
  public:
    CheckReplyBuilder& errCode(std::int64_t value);
    CheckReplyBuilder& flags(std::int64_t value);
    CheckReplyBuilder& newVersion(const std::string& value);
    CheckReplyBuilder& downloadUrl(const std::string& value);
    CheckReplyBuilder& desp(const std::string& value);
    CheckReplyBuilder& size(std::int64_t value);
    CheckReplyBuilder& hash(const std::string& value);
    CheckReplyBuilder& file(const std::string& value);
    CheckReplyBuilder& sign(const std::string& value);

    std::string text() const;
    // The offer text (updater/versioncheck/OfferText.h) of the members set so far, with `version`
    // or `file` standing in for the reply's own when given (the text of another offer); nothing
    // when they make none.
    std::optional<std::string> offerText(const std::optional<std::string>& version = {},
                                         const std::optional<std::string>& file = {}) const;

  private:
    std::int64_t errCode_ = 0;
    std::int64_t flags_ = 0;
    std::optional<std::string> newVersion_;
    std::optional<std::string> downloadUrl_;
    std::optional<std::string> desp_;
    std::optional<std::int64_t> size_;
    std::optional<std::string> hash_;
    std::optional<std::string> file_;
    std::optional<std::string> sign_;
};

}  // namespace orv::sim
