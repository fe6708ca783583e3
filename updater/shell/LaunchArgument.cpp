/*
 * Takes the launch argument as a version only when it stands alone and contains a dot: "1.2"
 * passes, "12" does not.
 */
#include "updater/shell/LaunchArgument.h"

#include <cstring>

namespace orv {

std::optional<std::string> LaunchArgument::acceptedVersion(int argc, const char* const* argv) {
    if (argc != 2 || argv == nullptr || argv[1] == nullptr) {
        return std::nullopt;
    }
    if (std::strchr(argv[1], '.') == nullptr) {
        return std::nullopt;
    }
    return std::string(argv[1]);
}

}  // namespace orv
