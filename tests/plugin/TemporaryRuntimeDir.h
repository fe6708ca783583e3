#pragma once

#include <optional>
#include <string>

namespace orv {

// A fresh directory set as XDG_RUNTIME_DIR for the lifetime of the object, so that the plug-in
// and the simulator meet at a socket of their own.
class TemporaryRuntimeDir {
  public:
    TemporaryRuntimeDir();
    ~TemporaryRuntimeDir();
    TemporaryRuntimeDir(const TemporaryRuntimeDir&) = delete;
    TemporaryRuntimeDir& operator=(const TemporaryRuntimeDir&) = delete;

    const std::string& path() const { return path_; }
    std::string socketPath() const;

  private:
    std::string path_;
    std::optional<std::string> previous_;
};

}  // namespace orv
