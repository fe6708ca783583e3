#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The origins whose pages may read the messaging client's values. Entries are compared exactly.
class AllowedOrigins {
  public:
    // Parses a semicolon-separated list; empty entries are skipped.
    explicit AllowedOrigins(std::string_view semicolonList);

    bool contains(std::string_view origin) const;
    const std::vector<std::string>& entries() const { return entries_; }

    // The list compiled into the plug-in from the build setting.
    static const AllowedOrigins& configured();

  private:
    std::vector<std::string> entries_;
};

}  // namespace orv
