/*
 * Points XDG_RUNTIME_DIR at a new directory under /tmp; destruction puts back the old value, or
 * unsets the variable, and deletes the directory.
 */
#include "tests/plugin/TemporaryRuntimeDir.h"

#include <cstdlib>
#include <filesystem>

#include "plugin/MessagePortPath.h"

namespace orv {

TemporaryRuntimeDir::TemporaryRuntimeDir() {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
        previous_ = old;
    }
    char pattern[] = "/tmp/orv-plugin-test-XXXXXX";
    // mkdtemp replaces the X's in place; if it fails, path_ stays empty and nothing is deleted
    // later.
    if (mkdtemp(pattern) != nullptr) {
        path_ = pattern;
        setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
}

TemporaryRuntimeDir::~TemporaryRuntimeDir() {
    if (previous_) {
        setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

std::string TemporaryRuntimeDir::socketPath() const {
    return path_ + "/" + MessagePortPath::kPortName;
}

}  // namespace orv
