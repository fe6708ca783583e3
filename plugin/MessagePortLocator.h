#pragma once

#include <sys/types.h>

#include <string>

namespace orv {

// The plug-in's side of MessagePortPath: the runtime folder is checked at every use; the private
// folder under /tmp is looked up once and then only re-checked (still a private folder of the
// user) at every use, until forget() says that connecting through it failed.
class MessagePortLocator {
  public:
    explicit MessagePortLocator(std::string tmp = "/tmp");

    // The socket path for this environment; empty when the port cannot exist.
    std::string socketPath(const char* xdgRuntimeDir, uid_t uid);
    // Connecting through the last path failed: the next use looks again.
    void forget();

  private:
    std::string tmp_;
    uid_t uid_ = 0;
    std::string folder_;  // the private folder under tmp_ found for uid_; empty until then
};

}  // namespace orv
