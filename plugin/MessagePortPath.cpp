#include "plugin/MessagePortPath.h"

#include <unistd.h>

#include <cstdlib>

namespace orv {

std::string MessagePortPath::forEnvironment(const char* xdgRuntimeDir, uid_t uid) {
    if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] == '/') {
        std::string path(xdgRuntimeDir);
        if (path.back() != '/') {
            path += '/';
        }
        return path + kPortName;
    }
    return std::string("/tmp/") + kPortName + "-" + std::to_string(uid);
}

std::string MessagePortPath::current() {
    return forEnvironment(std::getenv("XDG_RUNTIME_DIR"), geteuid());
}

}  // namespace orv
