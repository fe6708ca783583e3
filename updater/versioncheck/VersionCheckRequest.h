#pragma once

#include <cstdint>
#include <string>

namespace orv {

// The body of the version-check request: a JSON object of eight members printed by json-c's
// default (spaced) printing.
class VersionCheckRequest {
  public:
    static constexpr const char* kGuid = "6602808224beecfa6185201182bedffd";
    static constexpr std::int32_t kCmd = 1;
    static constexpr std::int32_t kSoftID = 2;
    static constexpr std::int32_t kLanguage = 2052;
    static constexpr std::int32_t kTriggerMode = 1;

    static std::string text(std::int32_t osVersionNumber, const std::string& localVersion,
                            const std::string& uin);
};

}  // namespace orv
