#pragma once

#include <optional>
#include <string>

namespace orv {

// The launch rule: exactly one argument, containing at least one ".". The accepted argument is the
// installed browser version, taken as it stands.
class LaunchArgument {
  public:
    static std::optional<std::string> acceptedVersion(int argc, const char* const* argv);
};

}  // namespace orv
