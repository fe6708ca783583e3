#pragma once

#include <string_view>

namespace orv {

// Why a call was refused or a request failed, one line on stderr each, when the environment has
// ORV_LOGIN_CHECK_LOG=1; nothing otherwise. Lines never carry the messaging client's values.
class DiagnosticLog {
  public:
    static constexpr const char* kVariable = "ORV_LOGIN_CHECK_LOG";

    // Read afresh on every call, so that a host can turn it on while the plug-in is loaded.
    static bool enabled();
    static void write(std::string_view line);
};

}  // namespace orv
