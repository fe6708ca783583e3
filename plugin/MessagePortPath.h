#pragma once

#include <sys/types.h>

#include <string>

namespace orv {

// Where the messaging client's port lives: a Unix-domain socket named after the port, in the
// user's runtime directory, or in /tmp with the user id appended when there is none.
class MessagePortPath {
  public:
    static constexpr const char* kPortName = "OrvLoginCheckPluginMessagePort";

    // xdgRuntimeDir may be null; an empty or relative value counts as unset.
    static std::string forEnvironment(const char* xdgRuntimeDir, uid_t uid);

    // The path for this process's environment and effective user id.
    static std::string current();
};

}  // namespace orv
